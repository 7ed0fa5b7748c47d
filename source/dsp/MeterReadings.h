#pragma once

// The scale of the six meter values, in dB: what the engine publishes, what the editor smooths
// and hands to the meter widget; MeterScale.h brings values onto it. Plain C++, so the
// engine, the plain reference engine and the editor share it; how much of a bar a value lights is
// the widget's (TamberMeter).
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
} // namespace MeterScale
