#pragma once

#include "dsp/limiter/InterpolatorTable.h"

#include <algorithm>
#include <cmath>

// True peak as the limiter defines it, eight interpolated points between every two samples, written
// as plainly as it can be: each phase's 129 taps (the shared table) against the samples, in double.
// Shares nothing of the limiter's or the detector's arithmetic, so the tests hold them to it.
namespace PlainTruePeak
{
inline const InterpolatorTable& table()
{
    static const auto designed = designInterpolatorTable();
    return designed;
}

// The largest interpolated magnitude of the window whose newest sample is samples[newest], the
// newest sample meeting the first tap; samples before samples[0] are silence.
inline double ofWindow (const float* samples, int newest)
{
    double peak = 0.0;
    for (int phase = 0; phase < LimiterConstants::phases; ++phase)
    {
        double sum = 0.0;
        for (int tap = 0; tap < LimiterConstants::filterLength; ++tap)
        {
            const int i = newest - tap;
            sum += table()[(size_t) tap][(size_t) phase] * (i >= 0 ? (double) samples[i] : 0.0);
        }
        peak = std::max (peak, std::abs (sum));
    }
    return peak;
}

// The largest true peak of `numSamples` samples (interpolated or not). A window whose samples all
// stay at or below `below` over the largest sum of a phase's tap magnitudes cannot interpolate past
// `below`, and is not interpolated.
inline double ofSamples (const float* samples, int numSamples, double below)
{
    double largestTapSum = 0.0;
    for (int phase = 0; phase < LimiterConstants::phases; ++phase)
    {
        double tapSum = 0.0;
        for (const auto& taps : table())
            tapSum += std::abs (taps[(size_t) phase]);
        largestTapSum = std::max (largestTapSum, tapSum);
    }

    double peak = 0.0;
    int lastLoud = -LimiterConstants::filterLength;
    for (int n = 0; n < numSamples; ++n)
    {
        peak = std::max (peak, (double) std::abs (samples[n]));
        if (std::abs (samples[n]) * largestTapSum > below)
            lastLoud = n;
        if (n - lastLoud < LimiterConstants::filterLength)
            peak = std::max (peak, ofWindow (samples, n));
    }
    return peak;
}
} // namespace PlainTruePeak
