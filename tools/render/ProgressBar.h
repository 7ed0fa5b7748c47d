#pragma once

#include <juce_core/juce_core.h>

// A bar on stderr when stderr is a terminal, redrawn only when it has moved; nothing otherwise,
// so scripts reading the summary or the JSON never see it.
class ProgressBar
{
public:
    ProgressBar();

    // note: a few words after the percentage, such as "2 of 5 files"
    void show (double fraction, const juce::String& note = {});

private:
    bool enabled;
    int lastFilled = -1;
    juce::String lastNote;
};
