#include "TamberClapPlugin.h"

#include "presets/PresetLoader.h"

#include <clap/factory/preset-discovery.h>

bool TamberClapPlugin::supportsPresetLoad() const noexcept
{
    return true;
}

bool TamberClapPlugin::presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept
{
    const auto loaded = loadPreset (locationKind, location, loadKey);
    if (loaded.failed())
        reportPresetLoadError (locationKind, location, loadKey, 0, loaded.getErrorMessage());
    return loaded.wasOk();
}

juce::Result TamberClapPlugin::loadPreset (uint32_t locationKind, const char* location, const char* loadKey)
{
    // The factory presets live inside the plug-in, with their names as load keys; a preset file is
    // a location of its own and needs no key.
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        return PresetLoader::loadFactoryPreset (*this, juce::String::fromUTF8 (loadKey != nullptr ? loadKey : ""));

    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
        return location != nullptr ? PresetLoader::loadPresetFile (*this, juce::File::getCurrentWorkingDirectory().getChildFile (
                                                                             juce::String::fromUTF8 (location)))
                                   : juce::Result::fail ("no preset file was given");

    return juce::Result::fail ("Tollovane loads presets from the plug-in or from a file, not from location kind "
                               + juce::String (locationKind));
}
