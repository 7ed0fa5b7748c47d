#pragma once

#include "dsp/compressor/CompressorConstants.h"

#include <algorithm>

namespace reference
{
// The soft-knee static curve: the gain reduction in dB (positive) of a level against the threshold,
// for a knee width and an effective ratio above 1:1.
inline float staticReductionDb (float levelDb, float thresholdDb, float kneeDb, float ratio)
{
    const float slope = 1.0f - 1.0f / ratio;
    if (thresholdDb - kneeDb / 2.0f >= levelDb)
        return 0.0f;
    if (levelDb >= thresholdDb + kneeDb / 2.0f)
        return (levelDb - thresholdDb) * slope;
    const float intoKnee = levelDb - thresholdDb + kneeDb / 2.0f;
    return intoKnee * intoKnee / std::max (2.0f * kneeDb, CompressorConstants::smallestKneeDivisorDb) * slope;
}
} // namespace reference
