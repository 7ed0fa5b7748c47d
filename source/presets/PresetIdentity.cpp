/*
 * Stamps the preset identity onto state trees: write sets the name and kind properties on a valid
 * tree, and factoryPreset loads a factory state and stamps it with its list name and the factory
 * kind.
 */
#include "PresetIdentity.h"

#include "TollovaneFactoryPresets.h"

namespace PresetIdentity
{
void write (juce::ValueTree& state, const juce::String& name, const juce::String& kind)
{
    if (! state.isValid())
        return;

    state.setProperty (nameProperty, name, nullptr);
    state.setProperty (kindProperty, kind, nullptr);
}

juce::ValueTree factoryPreset (int index)
{
    auto state = TollovaneFactoryPresets::loadState (index);
    if (state.isValid()) // which also means the index names a factory preset
        write (state, TollovaneFactoryPresets::names[index], factoryKind);
    return state;
}
} // namespace PresetIdentity
