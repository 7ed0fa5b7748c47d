#pragma once

#include "StateHolder.h"

#include <juce_data_structures/juce_data_structures.h>

// Loads one preset into the state as the editor's preset menu does, with the identity the editor
// then shows: a factory preset under its name, or a preset file under the file's name as a user
// preset. The preset browser loads through it, and so does the CLAP when a host's preset browser
// asks it to. Every failure leaves the state as it was and says why. Message thread.
namespace PresetLoader
{
// The factory preset of that name, ignoring case as the renderer does.
juce::Result loadFactoryPreset (StateHolder& state, const juce::String& name);

// A ".tollovane" file, wherever it lies. The name stored in the file is ignored: a preset is called
// what its file is called.
juce::Result loadPresetFile (StateHolder& state, const juce::File& file);

// Applies a document with the identity written on it; fails when it is not a state document.
juce::Result applyWithIdentity (StateHolder& state, juce::ValueTree document, const juce::String& name,
                                const juce::String& kind);
} // namespace PresetLoader
