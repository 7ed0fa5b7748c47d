/*
 * Builds preset state trees for the preset tests by taking a factory preset's state and editing
 * one of its parameter children.
 */
#include "PresetStates.h"

#include "presets/TollovaneFactoryPresets.h"

namespace PresetStates
{
juce::ValueTree parameterChild (juce::ValueTree& state, const juce::String& id)
{
    for (auto child : state)
        if (child.getProperty ("id").toString() == id)
            return child;
    return {};
}

juce::ValueTree factoryWith (int index, const juce::String& id, const juce::var& value)
{
    auto state = TollovaneFactoryPresets::loadState (index);
    // The child handle shares its data with state, so setting its value changes the tree that is
    // returned.
    parameterChild (state, id).setProperty ("value", value, nullptr);
    return state;
}

juce::ValueTree userPreset (float threshold)
{
    return factoryWith (0, "threshold", threshold);
}

juce::String drumRoomText()
{
    return TollovaneFactoryPresets::loadState (1).toXmlString();
}
} // namespace PresetStates
