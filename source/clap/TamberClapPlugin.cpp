#include "TamberClapPlugin.h"

#include "presets/PresetLoader.h"

#include <clap/factory/preset-discovery.h>

namespace
{
// Hosts give absolute paths; a relative one is taken from the working folder.
juce::File fileAt (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
}
} // namespace

bool TamberClapPlugin::supportsPresetLoad() const noexcept
{
    return true;
}

bool TamberClapPlugin::presetLoadFromLocation (uint32_t locationKind, const char* location,
                                               const char* loadKey) noexcept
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
    {
        if (location == nullptr)
            return juce::Result::fail ("no preset file was given");
        return PresetLoader::loadPresetFile (*this, fileAt (location));
    }

    return juce::Result::fail ("Tollovane loads presets from the plug-in or from a file, not from location kind "
                               + juce::String (locationKind));
}
