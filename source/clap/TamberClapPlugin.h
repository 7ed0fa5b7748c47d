#pragma once

#include "TamberPlugin.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

// The processor as the CLAP creates it: the plug-in's processor with the CLAP's preset-load
// extension, through which a host's preset browser loads what the preset discovery showed it
// (ClapPresetProvider): a factory preset by its name, or a preset file by its path, each as the
// editor's preset menu loads it. The wrapper tells the host of a preset loaded; a preset that
// cannot be loaded is reported to the host with the reason and leaves the settings as they were.
class TamberClapPlugin final : public TamberPlugin, public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
public:
    bool supportsPresetLoad() const noexcept override;

    // Main thread, as the host loads presets.
    bool presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept override;

private:
    juce::Result loadPreset (uint32_t locationKind, const char* location, const char* loadKey);
};
