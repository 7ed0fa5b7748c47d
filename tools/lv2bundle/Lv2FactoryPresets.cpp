/*
 * Turns each factory preset into an LV2 entry. Each preset is loaded into a fresh processor, and
 * the state blob that processor then writes is kept. list walks the names table in order and pairs
 * each name with a URI built by uriName and with its blob. uriName lowercases the name and joins
 * its runs of letters and digits with single hyphens.
 */
#include "Lv2FactoryPresets.h"

#include "PluginProcessor.h"
#include "presets/PresetIdentity.h"
#include "presets/TollovaneFactoryPresets.h"

#include <iterator>

namespace Lv2FactoryPresets
{
juce::MemoryBlock stateAfterLoading (int index)
{
    // With the identity the editor's preset menu writes, so the editor names the preset.
    const auto state = PresetIdentity::factoryPreset (index);
    if (! state.isValid())
        return {};

    // A new processor is made for every preset, so nothing set by an earlier preset leaks into
    // this blob.
    TamberAudioProcessor processor;
    if (! processor.applyState (state))
        return {};

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// "Harmonics + Width" is lowercased first. Its letters are copied, and the run " + " sets
// pendingSeparator only once, so 'w' is preceded by a single hyphen: "harmonics-width". Separators
// before the first letter are dropped because name is still empty, and trailing separators are
// dropped because no letter follows them.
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
