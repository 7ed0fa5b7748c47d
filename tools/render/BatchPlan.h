#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Which files a batch renders and where each one goes. A folder gives its audio files (not those
// in its sub-folders); each input writes <output folder>/<its name>.wav. An entry that could not
// be written safely carries the reason instead, and the others go ahead.
class BatchPlan
{
public:
    struct Entry
    {
        juce::File input;
        std::optional<juce::File> output; // none: measure only
        juce::String error;               // not empty: not rendered
    };

    // Paths are taken from the working folder. outputFolder none: the batch writes nothing.
    static std::vector<Entry> make (const juce::StringArray& inputPaths, const std::optional<juce::File>& outputFolder);

    // More than one input, or a folder: a batch rather than a single render.
    static bool isBatch (const juce::StringArray& inputPaths);

    static bool isSameFile (const juce::File& a, const juce::File& b);

private:
    static juce::Array<juce::File> audioFilesIn (const juce::File& folder);
};
