#pragma once

#include <algorithm>
#include <cmath>

// The scale of the six meter values, in dB: what the engine publishes, what the editor smooths
// and hands to the meter widget. Plain C++, so the engine and the editor share it; how much of a
// bar a value lights is the widget's (TamberMeter).
namespace MeterScale
{
// Levels in dBFS. Silence reads as the floor, since a dB value never reaches minus infinity.
inline constexpr float levelFloorDb = -60.0f;
inline constexpr float levelCeilingDb = 12.0f; // the loudest level published

// Gain reduction in positive dB.
inline constexpr float smallestShownReductionDb = 0.05f; // less cannot be seen and counts as none
inline constexpr float largestReductionDb = 36.0f;

// What the engine measured over one sub-block: peak levels in dBFS and gain reduction in dB,
// already on this scale.
struct Readings
{
    float inputLeftDb = levelFloorDb, inputRightDb = levelFloorDb;
    float outputLeftDb = levelFloorDb, outputRightDb = levelFloorDb;
    float reductionLeftDb = 0.0f, reductionRightDb = 0.0f;
};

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
