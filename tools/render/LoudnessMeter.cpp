#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
// Frames interleaved per call into the library; any length works, this bounds the scratch buffer.
constexpr int chunkFrames = 4096;

// The library's true-peak interpolator gives out the points between two samples only 5 samples
// later at 4x oversampling and 11 later at 2x; 32 silent frames after the stream let the last
// ones out at every rate.
constexpr int interpolatorFlushFrames = 32;

constexpr int measuredModes = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

void check (int result, const char* what)
{
    if (result != EBUR128_SUCCESS)
        throw std::runtime_error (std::string ("the loudness meter failed to ") + what);
}
} // namespace

LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : state (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate), measuredModes)),
      numChannels (channels),
      channelPointers ((size_t) channels),
      interleaved ((size_t) (chunkFrames * channels))
{
    if (state == nullptr)
        throw std::runtime_error ("the loudness meter cannot measure " + std::to_string (channels) + " channels at "
                                  + std::to_string (std::lround (sampleRate)) + " Hz");
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= numChannels);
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

void LoudnessMeter::letTheInterpolatorEmpty()
{
    std::fill (interleaved.begin(), interleaved.end(), 0.0f);
    check (ebur128_add_frames_float (state.get(), interleaved.data(), interpolatorFlushFrames), "take samples");
}

double LoudnessMeter::largestPeak (int (*peakOfChannel) (ebur128_state*, unsigned int, double*)) const
{
    double largest = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        double peak = 0.0;
        check (peakOfChannel (state.get(), (unsigned int) ch, &peak), "read a peak");
        largest = std::max (largest, peak);
    }
    return largest;
}

LoudnessMeter::Reading LoudnessMeter::finish()
{
    Reading reading {};
    check (ebur128_loudness_global (state.get(), &reading.integratedLufs), "integrate the loudness");
    check (ebur128_loudness_range (state.get(), &reading.loudnessRangeLu), "measure the loudness range");

    // The silence that empties the interpolator goes in only after the loudness has been read: it
    // would otherwise complete a 400 ms block that the stream itself never filled.
    letTheInterpolatorEmpty();
    reading.truePeak = largestPeak (ebur128_true_peak);
    reading.samplePeak = largestPeak (ebur128_sample_peak);
    return reading;
}

double LoudnessMeter::decibels (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
