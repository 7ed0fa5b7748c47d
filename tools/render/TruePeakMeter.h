#pragma once

#include "dsp/maths/SimdLevel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The true peak of a stream by the ITU-R BS.1770 method: the largest magnitude of the signal
// oversampled 4x below 96 kHz and 2x below 192 kHz (not at all from there on) through a 49-tap
// Hann-windowed sinc, and never less than the sample peak. It repeats libebur128's true-peak
// interpolator number for number (the same coefficients, each output summed in double in the
// same order and rounded to float), so the readings are the library's, at a fraction of its cost:
// - the outputs of a stretch of samples are summed tap by tap across the stretch, in vectors of
//   the CPU's widest kind;
// - a stretch whose loudest sample could not lift any output above the peak found so far is not
//   interpolated at all: no output exceeds the window's largest sample times the sum of the
//   magnitudes of a phase's taps.
// It shares nothing with the plug-in's limiter, whose ceiling it checks.
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate, SimdLevel simdLevel = simd::detect());

    void process (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Lets the samples still inside the interpolator out; the meter takes no samples after this.
    void finish();

    // Linear, 1 is 0 dBTP; the largest over the channels.
    double getTruePeak() const { return truePeak; }
    double getSamplePeak() const { return samplePeak; }

    // One phase of the interpolator: its taps and how many input samples back each one reads.
    struct Phase
    {
        std::vector<double> coefficients;
        std::vector<int> delays;
    };

private:
    void processChannel (int channel, const float* samples, int numSamples);

    int numChannels;
    SimdLevel simdLevel;
    int historyLength = 0; // input samples the interpolator remembers
    std::vector<Phase> phases;
    double gainBound = 0.0; // the largest sum of tap magnitudes of a phase, with room for rounding

    // Per channel, the last historyLength input samples followed by room for a stretch.
    std::vector<std::vector<double>> signal;
    std::vector<double> sums;

    double truePeak = 0.0, samplePeak = 0.0;
};
