#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The nine factory presets as LV2 presets. Each holds the whole state the plug-in stores once its
// editor has loaded that preset from the preset menu: the preset's values and its identity, so a
// host that loads one leaves the plug-in exactly as the menu would, name shown in the editor included.
namespace Lv2FactoryPresets
{
struct Preset
{
    juce::String uri;
    juce::String label;
    // What the plug-in's getStateInformation writes; empty when the preset could not be loaded.
    juce::MemoryBlock state;
};

// In the order of the editor's preset menu.
std::vector<Preset> list (const juce::String& pluginUri);

// The state blob the plug-in writes after the editor loaded factory preset index (0 to 8); an
// empty block for any other index.
juce::MemoryBlock stateAfterLoading (int index);

// "Harmonics + Width" -> "harmonics-width": the part of a preset's URI that names it.
juce::String uriName (const juce::String& presetName);
} // namespace Lv2FactoryPresets
