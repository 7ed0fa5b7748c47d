#include "Lv2FactoryPresets.h"

#include "PluginProcessor.h"
#include "presets/TollovaneFactoryPresets.h"

#include <iterator>

namespace
{
// The identity the editor's preset menu writes into the state together with a factory preset.
const juce::Identifier presetNameProperty { "tollovanePresetName" };
const juce::Identifier presetKindProperty { "tollovanePresetKind" };
const juce::String factoryKind { "factory" };
} // namespace

namespace Lv2FactoryPresets
{
juce::MemoryBlock stateAfterLoading (int index)
{
    auto state = TollovaneFactoryPresets::loadState (index);
    if (! state.isValid())
        return {};

    state.setProperty (presetNameProperty, TollovaneFactoryPresets::names[index], nullptr);
    state.setProperty (presetKindProperty, factoryKind, nullptr);

    TamberAudioProcessor processor;
    if (! processor.applyState (state))
        return {};

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::String uriName (const juce::String& presetName)
{
    juce::String name;
    bool pendingSeparator = false;

    for (const auto character : presetName.toLowerCase())
    {
        if (! juce::CharacterFunctions::isLetterOrDigit (character))
        {
            pendingSeparator = name.isNotEmpty();
            continue;
        }

        if (pendingSeparator)
            name << '-';

        name << juce::String::charToString (character);
        pendingSeparator = false;
    }

    return name;
}

std::vector<Preset> list (const juce::String& pluginUri)
{
    std::vector<Preset> presets;

    for (int i = 0; i < (int) std::size (TollovaneFactoryPresets::names); ++i)
    {
        const juce::String name (TollovaneFactoryPresets::names[i]);
        presets.push_back ({ pluginUri + ":preset-" + uriName (name), name, stateAfterLoading (i) });
    }

    return presets;
}
} // namespace Lv2FactoryPresets
