#pragma once

// The constants of the true-peak lookahead limiter. Read by the engine and by the plain reference
// engine alike.
namespace LimiterConstants
{
// The inter-sample peak stays at or below this (linear, -1 dBFS)...
inline constexpr double ceiling = 0.8912509381337456;
// ...and no sample passes this hard clamp (linear, -0.5 dBFS).
inline constexpr float safetyCeiling = 0.94406086f;

// The interpolator: 129 taps, so it looks 64 samples back, in eighths of a sample.
inline constexpr int filterLength = 129;
inline constexpr int centreTap = filterLength / 2;
inline constexpr int phases = 8;

// The gain reaches a peak this far ahead, then holds and releases; in seconds.
inline constexpr double lookaheadSeconds = 0.0015;
inline constexpr double holdSeconds = 0.02;
inline constexpr double releaseSeconds = 0.15;

// The limiter fades in and out with automatic makeup over this, in seconds.
inline constexpr double switchSeconds = 0.001;
} // namespace LimiterConstants
