#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

// Stereo programme for the benchmarks: the built-in demo and full-scale noise, or audio files named
// on the command line as --material=NAME=PATH (the benchmark script generates a drum loop, a music
// piece, a dense loud master made from it, and noise).
class BenchMaterial
{
public:
    std::string name;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> audio;

    static BenchMaterial demo (double sampleRate);

    // Ten seconds of independent, uniform white noise at full scale in each channel, from a fixed
    // seed: with makeup it keeps the limiter's full interpolation busy on every window.
    static BenchMaterial noise (double sampleRate);

    // Reads a WAV, AIFF or FLAC file as two channels (a mono file feeds both); throws
    // std::runtime_error when it cannot be read.
    static BenchMaterial fromFile (const std::string& name, const std::string& path);

    // Pulls every --material=NAME=PATH out of argv (so that the benchmark library does not see
    // them) and reads the files; the demo and the noise when there are none.
    static std::vector<BenchMaterial> fromArguments (int& argc, char** argv);
};
