#pragma once

#include "TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <memory>
#include <vector>

// Loudness and true peak of a stream by the EBU R128 / ITU-R BS.1770 method: the loudness and its
// range measured by libebur128, the true peak by TruePeakMeter, which reads what the library's own
// true-peak meter reads at a fraction of its cost. Meters of their own, so what the renderer
// reports never leans on the limiter it checks.
class LoudnessMeter
{
public:
    struct Reading
    {
        double integratedLufs;  // -inf when no block passes the gates (silence, or under 400 ms)
        double loudnessRangeLu; // 0 when the stream is too short or too steady to have a range
        double truePeak;        // linear, 1 is 0 dBTP; never below the sample peak
        double samplePeak;      // linear
    };

    // Throws std::runtime_error for a rate or channel count the library does not take.
    LoudnessMeter (int numChannels, double sampleRate);

    void process (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Reads the meter once the stream has ended; the meter takes no samples after this.
    Reading finish();

    static double decibels (double linear);

private:
    struct StateDeleter
    {
        void operator() (ebur128_state* meterState) const { ebur128_destroy (&meterState); }
    };

    void addFrames (int numFrames); // from channelPointers

    std::unique_ptr<ebur128_state, StateDeleter> state;
    TruePeakMeter truePeakMeter;
    int numChannels;
    std::vector<const float*> channelPointers;
    std::vector<float> interleaved; // one chunk of frames, as the library takes them
};
