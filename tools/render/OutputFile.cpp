#include "OutputFile.h"

#include "RenderError.h"
#include "WavWriter.h"

#include <atomic>
#include <unistd.h>

namespace
{
// A hidden name beside the target that no other render uses: this process's id and a count
// shared by its threads. (JUCE's own temporary names come from a random generator that threads
// would share unguarded.)
juce::File partialFileBeside (const juce::File& target)
{
    static std::atomic<int> count { 0 };
    const auto prefix = "." + target.getFileName() + ".partial-" + juce::String ((int) getpid()) + "-";
    for (;;)
    {
        // A name left behind by an earlier process that had the same id is skipped, never reused.
        auto candidate = target.getSiblingFile (prefix + juce::String (count++));
        if (! candidate.exists())
            return candidate;
    }
}
} // namespace

OutputFile::OutputFile (const juce::File& target, RenderOptions::Format format, double sampleRate, int numChannels)
    : file (target), temporary (target, partialFileBeside (target))
{
    if (target.isDirectory())
        throw RenderError { "cannot write " + target.getFullPathName() + ": it is a folder" };

    std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        throw RenderError { "cannot write " + target.getFullPathName() + ": the folder is missing or not writable" };

    const int bits = format == RenderOptions::Format::float32 ? 32 : 24;
    writer = createWavWriter (stream, sampleRate, numChannels, bits);
    if (writer == nullptr)
        throw RenderError { "cannot write a WAV file at " + juce::String (sampleRate) + " Hz" };
}

void OutputFile::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    failed = failed || ! writer->writeFromAudioSampleBuffer (block, 0, numSamples);
}

void OutputFile::commit()
{
    writer.reset();
    if (failed || ! temporary.overwriteTargetFileWithTemporary())
        throw RenderError { "writing " + file.getFullPathName() + " failed (disk full?)" };
}
