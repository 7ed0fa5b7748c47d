#pragma once

#include "RatioMode.h"

// The constants of one engine, chosen by the ratio step: standard ("1.5:1" to "20:1"), "99:1"
// and "ALL IN". Built once per sub-block.
struct EngineModel
{
    float thresholdOffsetDb;
    float attackScale;
    float releaseScale;
    float kneeDb;
    float colourAmount;
    float detectorGain;

    static EngineModel forRatioMode (RatioMode ratioMode);
};
