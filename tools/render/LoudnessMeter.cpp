/*
 * Measures loudness, loudness range and peaks of a stream. process hands each block to the
 * true-peak meter and, chunk by chunk, to libebur128 as interleaved frames. finish reads the
 * library's results and the peaks, and turns any library error into std::runtime_error.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
// Frames interleaved per call into the library; any length works, this bounds the scratch buffer.
constexpr int chunkFrames = 4096;

constexpr int measuredModes = EBUR128_MODE_I | EBUR128_MODE_LRA;

void check (int result, const char* what)
{
    if (result != EBUR128_SUCCESS)
        throw std::runtime_error (std::string ("the loudness meter failed to ") + what);
}
} // namespace

// The library takes a whole number of hertz, so 44100.0 is passed as 44100.
LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : state (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate), measuredModes)),
      truePeakMeter (channels, sampleRate),
      numChannels (channels),
      channelPointers ((size_t) channels),
      interleaved ((size_t) (chunkFrames * channels))
{
    // ebur128_init gives null for a channel count or rate it refuses.
    if (state == nullptr)
        throw std::runtime_error ("the loudness meter cannot measure " + std::to_string (channels) + " channels at "
                                  + std::to_string (std::lround (sampleRate)) + " Hz");
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= numChannels);
    truePeakMeter.process (buffer, numSamples);
    // Chunks bound the scratch buffer: 10000 samples go in as 4096, 4096 and 1808 frames.
    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[(size_t) ch] = buffer.getReadPointer (ch, start);
        addFrames (std::min (chunkFrames, numSamples - start));
    }
}

void LoudnessMeter::addFrames (int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            interleaved[(size_t) (i * numChannels + ch)] = channelPointers[(size_t) ch][i];
    check (ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) numFrames), "take samples");
}

LoudnessMeter::Reading LoudnessMeter::finish()
{
    Reading reading {};
    check (ebur128_loudness_global (state.get(), &reading.integratedLufs), "integrate the loudness");
    check (ebur128_loudness_range (state.get(), &reading.loudnessRangeLu), "measure the loudness range");

    truePeakMeter.finish();
    reading.truePeak = truePeakMeter.getTruePeak();
    reading.samplePeak = truePeakMeter.getSamplePeak();
    return reading;
}

double LoudnessMeter::decibels (double linear)
{
    // An amplitude of 0.5 gives about -6.02 dB; zero or below gives -infinity rather than a log
    // error.
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
