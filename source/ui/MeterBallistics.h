#pragma once

#include "dsp/MeterScale.h"

// How the meters move from one refresh tick to the next. The audio thread publishes raw values
// once per block; this smooths them for the eye: levels rise quickly and fall slowly, a rise in
// gain reduction shows at once and a fall decays by a fixed share of the gap per tick. Values
// that are not numbers never reach the display. Message thread only.
class MeterBallistics
{
public:
    // Moves what is shown one tick toward what was published. At unity ratio nothing is
    // compressed, whatever the engine published last, so no reduction is shown.
    const MeterScale::Readings& advance (const MeterScale::Readings& published, bool unityRatio);

    const MeterScale::Readings& shown() const { return shownLevels; }

private:
    // A fresh editor starts from silence and no reduction, and rises to the levels over its
    // first ticks.
    MeterScale::Readings shownLevels;
};
