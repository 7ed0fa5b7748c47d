#include "BatchPlan.h"

#include <filesystem>

namespace
{
// What the renderer reads, by file name (case does not matter).
const juce::StringArray audioExtensions { ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac" };

juce::File fromWorkingFolder (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String outputClash (const BatchPlan::Entry& entry, const std::vector<BatchPlan::Entry>& entries)
{
    // Every input counts, not only this entry's own: the file another worker is still reading
    // must not be replaced under it either.
    for (const auto& other : entries)
        if (BatchPlan::isSameFile (*entry.output, other.input))
            return "its output " + entry.output->getFullPathName() + " would overwrite the input "
                   + other.input.getFullPathName();

    // The first input to claim a name keeps it; a later one with the same name fails, rather than
    // the two racing for one file.
    for (const auto& earlier : entries)
    {
        if (&earlier == &entry)
            break;
        if (earlier.error.isEmpty() && earlier.output && *earlier.output == *entry.output)
            return "its output " + entry.output->getFullPathName() + " is already the output of "
                   + earlier.input.getFullPathName();
    }
    return {};
}
} // namespace

bool BatchPlan::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

bool BatchPlan::isBatch (const juce::StringArray& inputPaths)
{
    return inputPaths.size() > 1 || (inputPaths.size() == 1 && fromWorkingFolder (inputPaths[0]).isDirectory());
}

juce::Array<juce::File> BatchPlan::audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
        if (audioExtensions.contains (file.getFileExtension(), true))
            files.add (file);

    // In name order, so a batch reports and renders alike from one run to the next.
    files.sort();
    return files;
}

std::vector<BatchPlan::Entry> BatchPlan::make (const juce::StringArray& inputPaths,
                                               const std::optional<juce::File>& outputFolder)
{
    std::vector<Entry> entries;
    for (const auto& path : inputPaths)
    {
        const auto input = fromWorkingFolder (path);
        if (! input.isDirectory())
        {
            entries.push_back ({ input, {}, {} });
            continue;
        }

        const auto files = audioFilesIn (input);
        if (files.isEmpty())
            entries.push_back ({ input, {}, "no WAV, AIFF or FLAC files in the folder " + input.getFullPathName() });
        for (const auto& file : files)
            entries.push_back ({ file, {}, {} });
    }

    if (outputFolder)
    {
        for (auto& entry : entries)
            if (entry.error.isEmpty())
                entry.output = outputFolder->getChildFile (entry.input.getFileNameWithoutExtension() + ".wav");

        for (auto& entry : entries)
            if (entry.error.isEmpty())
                entry.error = outputClash (entry, entries);
    }
    return entries;
}
