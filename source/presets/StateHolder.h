#pragma once

#include <juce_data_structures/juce_data_structures.h>

// What the preset browser needs of the plug-in's state: a copy of the whole state document, a way
// to replace it, and the parameters' defaults. The processor holds the state; the browser never
// needs more of it. Message thread.
class StateHolder
{
public:
    virtual ~StateHolder() = default;

    // Every parameter's value and the preset identity, as a document.
    virtual juce::ValueTree copyState() = 0;

    // Replaces the whole state with a document's tree. Returns false, changing nothing, when the
    // tree is not a state tree.
    virtual bool applyState (juce::ValueTree newState) = 0;

    // Sets every parameter to its default, in host order, telling the host as a preset load does.
    virtual void resetParametersToDefaults() = 0;
};
