#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV file written to a temporary file beside the target and moved into place by commit, so a
// failed render never leaves half a file or destroys an existing one. Throws RenderError.
class OutputFile
{
public:
    OutputFile (const juce::File& target, RenderOptions::Format format, double sampleRate, int numChannels);

    void write (const juce::AudioBuffer<float>& block, int numSamples);

    void commit();

private:
    juce::File file;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
};
