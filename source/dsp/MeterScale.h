#pragma once

#include "MeterReadings.h"

#include <algorithm>
#include <cmath>

// Values brought onto the meters' scale: peaks as levels, readings sanitised and combined.
namespace MeterScale
{
// A sample peak as a level in dBFS, from the floor up without a ceiling: what the host hears
// while the plug-in is bypassed is shown however hot it is.
inline float uncappedLevelOfPeak (float peak)
{
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), levelFloorDb) : levelFloorDb;
}

// A sample peak as a level on the scale, from the floor to the loudest level published.
inline float levelOfPeak (float peak)
{
    return std::min (uncappedLevelOfPeak (peak), levelCeilingDb);
}

// The louder of two readings, reading by reading: what a meter shows for a block of sub-blocks.
inline Readings loudest (const Readings& a, const Readings& b)
{
    return { std::max (a.inputLeftDb, b.inputLeftDb),         std::max (a.inputRightDb, b.inputRightDb),
             std::max (a.outputLeftDb, b.outputLeftDb),       std::max (a.outputRightDb, b.outputRightDb),
             std::max (a.reductionLeftDb, b.reductionLeftDb), std::max (a.reductionRightDb, b.reductionRightDb) };
}

// A level that is not a number would otherwise stick in a display for good: it reads as silence.
inline float sanitiseLevel (float levelDb)
{
    return std::isfinite (levelDb) ? levelDb : levelFloorDb;
}

// A reduction that is not finite or too small to see counts as none; the rest is capped.
inline float sanitiseReduction (float reductionDb)
{
    return std::isfinite (reductionDb) && reductionDb >= smallestShownReductionDb ? std::min (reductionDb, largestReductionDb)
                                                                                   : 0.0f;
}
} // namespace MeterScale
