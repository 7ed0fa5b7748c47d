#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// What a render reads: an audio file, or the built-in demo.
class RenderInput
{
public:
    static constexpr double demoSampleRate = 48000.0;

    // Throws RenderError when the file is missing, is not audio, or is not something Tollovane takes.
    static std::unique_ptr<RenderInput> openFile (const juce::File& file);

    // seconds 0: the demo's own length; longer repeats it.
    static std::unique_ptr<RenderInput> builtInDemo (double seconds);

    juce::PositionableAudioSource& getSource() { return *source; }
    const juce::String& getName() const { return name; }
    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return numChannels; }

private:
    RenderInput() = default;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    std::unique_ptr<juce::PositionableAudioSource> source;
    juce::String name = "built-in demo";
    double sampleRate = demoSampleRate;
    int numChannels = 2;
};
