#pragma once

#include <juce_data_structures/juce_data_structures.h>

// State trees for the preset tests, made from the factory presets.
namespace PresetStates
{
// The PARAM child with this id, or an invalid tree.
juce::ValueTree parameterChild (juce::ValueTree& state, const juce::String& id);

// Factory preset `index` with one stored value replaced, as text or as a number.
juce::ValueTree factoryWith (int index, const juce::String& id, const juce::var& value);

// A user preset: the first factory preset at another threshold, so it is never hidden as a copy.
juce::ValueTree userPreset (float threshold);

// Factory preset 1, "Drum Room", as its file holds it.
juce::String drumRoomText();
} // namespace PresetStates
