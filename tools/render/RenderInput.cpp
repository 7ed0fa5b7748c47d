/*
 * Opens what a render reads. openFile checks a file's format, channels and rate before keeping its
 * reader, and wraps that reader in a source. builtInDemo renders the demo signal and loops it to
 * the length asked for, keeping the default name, 48 kHz rate and two channels.
 */
#include "RenderInput.h"

#include "DemoSignal.h"
#include "LoopedAudioSource.h"
#include "RenderError.h"

namespace
{
// Below this a rate can only come from a broken header.
constexpr double lowestPlausibleRate = 1000.0;
// The highest rate the processor is tested at.
constexpr double highestSupportedRate = 384000.0;

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    if (! file.existsAsFile())
        throw RenderError { "input file not found: " + file.getFullPathName() };

    juce::AudioFormatManager formats;
    // WAV is registered as the default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderError { "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file" };
    // Only one or two channels pass; RenderInput carries no wider layouts.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError { "cannot process " + juce::String (reader->numChannels) + " channels: "
                            "Tollovane takes mono or stereo files" };
    // A rate of 800 Hz or a negative length is treated as a broken header rather than as audio.
    if (reader->sampleRate < lowestPlausibleRate || reader->lengthInSamples < 0)
        throw RenderError { "cannot process " + file.getFullPathName() + ": its header is broken" };
    if (reader->sampleRate > highestSupportedRate)
        throw RenderError { "cannot process " + file.getFullPathName() + ": its rate of "
                            + juce::String ((juce::int64) reader->sampleRate) + " Hz is above the 384 kHz Tollovane takes" };
    return reader;
}
} // namespace

std::unique_ptr<RenderInput> RenderInput::openFile (const juce::File& file)
{
    std::unique_ptr<RenderInput> input (new RenderInput());
    input->reader = openReader (file);
    input->name = file.getFullPathName();
    input->sampleRate = input->reader->sampleRate;
    input->numChannels = (int) input->reader->numChannels;
    // The source does not own the reader. reader is declared before source, so it is destroyed
    // after the source that reads it.
    input->source = std::make_unique<juce::AudioFormatReaderSource> (input->reader.get(), false);
    return input;
}

std::unique_ptr<RenderInput> RenderInput::builtInDemo (double seconds)
{
    std::unique_ptr<RenderInput> input (new RenderInput());
    input->demo = DemoSignal::render (demoSampleRate);
    // With 2.5 seconds the length is 120000 samples at 48 kHz; zero or a negative value keeps the
    // demo's own length.
    const auto length = seconds > 0.0 ? (juce::int64) (seconds * demoSampleRate) : (juce::int64) input->demo.getNumSamples();
    input->source = std::make_unique<LoopedAudioSource> (input->demo, length);
    return input;
}
