#pragma once

// The engine a ratio step selects: the soft-knee compressor from "1:1" to "20:1", and the two
// signal-dependent engines at "99:1" and "ALL IN". The values count the engines in that order.
enum class RatioMode
{
    standard = 0,
    ninetyNine = 1,
    allIn = 2
};

// Ratios up to this count as 1:1: the gain computer then reduces nothing and automatic makeup
// adds nothing.
inline constexpr float unityRatio = 1.0001f;

// The engine's row in a table of per-engine constants.
constexpr int engineIndex (RatioMode mode)
{
    return static_cast<int> (mode);
}
