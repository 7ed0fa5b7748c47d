#pragma once

// The constants of the engine's frame around its stages: the parameter smoothing, the mixer's
// delay, the width stage. Read by the engine and by the plain reference engine alike.
namespace PipelineConstants
{
inline constexpr int maxChannels = 2;

// Every smoothed parameter glides over this, in seconds.
inline constexpr double smoothingSeconds = 0.03;

// The dry signal's delay never exceeds this, in samples.
inline constexpr int maxMixerLatencySamples = 256;

// The width stage widens only the side signal above this, in Hz, so bass stays mono-compatible.
inline constexpr double sideLowpassHz = 160.0;

// The side gain above the low-pass at "wide" 100 % (+3.5 dB).
inline constexpr float widestWidth = 1.5f;
} // namespace PipelineConstants
