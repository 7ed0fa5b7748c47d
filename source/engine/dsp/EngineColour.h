#pragma once

#include "RatioMode.h"

// The constants of the colour stage's shaper for one engine. The shaper blends an atan branch
// with a tanh branch, then mixes in a driven tanh around the shaped signal's edge (what lies above
// its 1.9 kHz low-pass); "drive" below is the shaper's drive, 0 to 1.
struct EngineColour
{
    float tanhGain;    // input gain of the tanh branch
    float tanhBlend;   // share of the tanh branch in the blend with the atan branch
    float edgeByDrive; // the edge's weight: edgeBase + edgeByDrive * drive
    float edgeBase;
    float biteBase;    // weight of the driven tanh over a plain one: biteBase + biteByDrive * drive
    float biteByDrive;

    static EngineColour forRatioMode (RatioMode ratioMode);
};
