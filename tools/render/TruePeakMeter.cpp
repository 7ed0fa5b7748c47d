#include "TruePeakMeter.h"

#include "dsp/maths/SimdVector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int taps = 49;
constexpr double almostZero = 0.000001; // smaller coefficients are left out
constexpr int stretchFrames = 64;       // outputs summed, or skipped, at a time

// As libebur128 chooses it, from the rate rounded to whole hertz.
int oversamplingFor (double sampleRate)
{
    const auto rate = std::lround (sampleRate);
    return rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
}

// Every output of a phase is a sum over its taps in tap order, rounded to float; summing the
// stretch one tap at a time keeps that order in each output. Returns the largest magnitude.
TOLLOVANE_ALWAYS_INLINE double largestOutput (const std::vector<TruePeakMeter::Phase>& phases, const double* history,
                                              int historyLength, double* sums, int numSamples)
{
    float largest = 0.0f;
    for (const auto& phase : phases)
    {
        std::fill (sums, sums + numSamples, 0.0);
        for (size_t t = 0; t < phase.coefficients.size(); ++t)
        {
            const double c = phase.coefficients[t];
            const double* delayed = history + historyLength - phase.delays[t];
            for (int i = 0; i < numSamples; ++i)
                sums[i] += delayed[i] * c;
        }
        for (int i = 0; i < numSamples; ++i)
            largest = std::max (largest, std::abs ((float) sums[i]));
    }
    return largest;
}

double interpolate (SimdLevel level, const std::vector<TruePeakMeter::Phase>& phases, const double* history,
                    int historyLength, double* sums, int numSamples)
{
    return simd::dispatch (level,
                           [&] (auto) TOLLOVANE_ALWAYS_INLINE_LAMBDA
                           { return largestOutput (phases, history, historyLength, sums, numSamples); });
}
} // namespace

TruePeakMeter::TruePeakMeter (int channels, double sampleRate, SimdLevel level)
    : numChannels (channels), simdLevel (level)
{
    const int factor = oversamplingFor (sampleRate);
    if (factor == 1)
        return;

    // A sinc at the original band edge under a Hann window; tap j of the 49 belongs to phase
    // j % factor and reads the input j / factor samples back. The expressions are the library's,
    // so every coefficient is the same double.
    constexpr double pi = juce::MathConstants<double>::pi;
    phases.resize ((size_t) factor);
    for (int j = 0; j < taps; ++j)
    {
        const double m = (double) j - (double) (taps - 1) / 2.0;
        double c = 1.0;
        if (std::fabs (m) > almostZero)
            c = std::sin (m * pi / factor) / (m * pi / factor);
        c *= 0.5 * (1 - std::cos (2 * pi * j / (taps - 1)));
        if (std::fabs (c) > almostZero)
        {
            auto& phase = phases[(size_t) (j % factor)];
            phase.coefficients.push_back (c);
            phase.delays.push_back (j / factor);
        }
    }

    // The rounding of a sum of a few dozen products, and of its float, stays far inside 1e-6.
    for (const auto& phase : phases)
    {
        double magnitudes = 0.0;
        for (const double c : phase.coefficients)
            magnitudes += std::fabs (c);
        gainBound = std::max (gainBound, magnitudes * (1.0 + 1.0e-6));
    }

    historyLength = (taps - 1) / factor;
    signal.assign ((size_t) numChannels, std::vector<double> ((size_t) (historyLength + stretchFrames), 0.0));
    sums.resize ((size_t) stretchFrames);
}

void TruePeakMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samplePeak = std::max (samplePeak, (double) std::abs (samples[i]));
        truePeak = std::max (truePeak, samplePeak);

        for (int start = 0; start < numSamples && ! phases.empty(); start += stretchFrames)
            processChannel (ch, samples + start, std::min (stretchFrames, numSamples - start));
    }
}

void TruePeakMeter::processChannel (int channel, const float* samples, int numSamples)
{
    auto& history = signal[(size_t) channel];
    std::copy (samples, samples + numSamples, history.begin() + historyLength);

    // Every output of the stretch reads only the samples of this window.
    double windowPeak = 0.0;
    for (int i = 0; i < historyLength + numSamples; ++i)
        windowPeak = std::max (windowPeak, std::abs (history[(size_t) i]));
    if (windowPeak * gainBound >= truePeak)
        truePeak = std::max (truePeak, interpolate (simdLevel, phases, history.data(), historyLength, sums.data(), numSamples));

    std::copy (history.begin() + numSamples, history.begin() + numSamples + historyLength, history.begin());
}

void TruePeakMeter::finish()
{
    // Enough silence for the last input sample to pass every tap.
    if (phases.empty())
        return;
    juce::AudioBuffer<float> silence (numChannels, historyLength);
    silence.clear();
    process (silence, historyLength);
}
