/*
 * Loads factory presets and preset files into a StateHolder; both paths end in applyState on a
 * document that already carries its identity, and every failure comes back as a juce::Result with
 * a message.
 */
#include "PresetLoader.h"

#include "PresetIdentity.h"
#include "StateDocument.h"
#include "TollovaneFactoryPresets.h"

namespace PresetLoader
{
juce::Result loadFactoryPreset (StateHolder& state, const juce::String& name)
{
    const int index = TollovaneFactoryPresets::findByName (name);
    if (index < 0)
        return juce::Result::fail ("Tollovane has no factory preset named \"" + name + "\"");

    // The stored name comes from the factory list entry at index, not from the name argument.
    if (! state.applyState (PresetIdentity::factoryPreset (index)))
        return juce::Result::fail ("the factory preset \"" + name + "\" could not be read");

    return juce::Result::ok();
}

juce::Result loadPresetFile (StateHolder& state, const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("preset file not found: " + file.getFullPathName());

    // The file may have changed since anyone listed it: reading it is the only check.
    const auto xml = StateDocument::parseFile (file);
    // A parse failure and an apply failure give the same message; the file's own name, not any
    // name inside it, becomes the identity.
    if (xml == nullptr
        || applyWithIdentity (state, juce::ValueTree::fromXml (*xml), file.getFileNameWithoutExtension(),
                              PresetIdentity::userKind)
               .failed())
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": not a Tollovane preset");

    return juce::Result::ok();
}

juce::Result applyWithIdentity (StateHolder& state, juce::ValueTree document, const juce::String& name,
                                const juce::String& kind)
{
    if (! document.isValid() || ! document.hasType (StateDocument::rootType))
        return juce::Result::fail ("not a state document");

    // The identity is written before applying, so a successful apply never leaves the state
    // without a name and kind.
    PresetIdentity::write (document, name, kind);
    if (! state.applyState (document))
        return juce::Result::fail ("the state did not take the document");
    return juce::Result::ok();
}
} // namespace PresetLoader
