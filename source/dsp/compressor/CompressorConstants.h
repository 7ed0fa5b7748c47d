#pragma once

// The constants of the detector, gain computer and ballistics, shared by every engine. Read by the
// engine and by the plain reference engine alike.
namespace CompressorConstants
{
// The RMS detector's mean square follows the signal over this, in seconds.
inline constexpr double rmsSeconds = 0.010;

// Attack and release times below this act as this, in ms (and in seconds, exactly).
inline constexpr float minimumTimeMs = 0.05f;
inline constexpr double minimumTimeSeconds = 0.00005;

// The envelope is taken at least this (linear, -120 dB) before its level in dB...
inline constexpr float envelopeFloor = 0.000001f;
// ...and the level, in dB, is at least this.
inline constexpr float levelFloorDb = -60.0f;

// A finite but absurd input (a corrupt host buffer, a feedback loop upstream) would overflow the
// squared detector to infinity, which never decays. Bounding the detector input at +60 dBFS
// (linear), far above anything a mix carries, keeps it finite and lets it recover within about a
// second.
inline constexpr float detectorInputCeiling = 1000.0f;

// The sidechain high-pass works on the rectified signal: above sidechainOffHz it blends the level
// with its part above a one-pole low-pass at the chosen frequency (never below lowestSidechainHz);
// at fullSidechainHz the blend reaches sidechainLevelCut less level plus sidechainExcessShare of
// the excess.
inline constexpr float sidechainOffHz = 0.5f;
inline constexpr float lowestSidechainHz = 5.0f;
inline constexpr float fullSidechainHz = 300.0f;
inline constexpr float sidechainLevelCut = 0.65f;
inline constexpr float sidechainExcessShare = 0.75f;

// AUTO release: louder programme, longer release, in ms before the engine's release scale: this
// at silence, plus this per unit of the detector level (970 ms at full scale).
inline constexpr float autoReleaseMs = 70.0f;
inline constexpr float autoReleaseMsPerLevel = 900.0f;

// The soft knee's curve divides by twice the knee width, in dB, or by this if that is smaller.
inline constexpr float smallestKneeDivisorDb = 0.0001f;

// A target reduction of this or more, in dB, is a gain of 0 rather than an underflowing power.
inline constexpr float silencingReductionDb = 100.0f;

// The applied reduction, in dB, is read from the gain down to this depth (a gain of 0 reads as it).
inline constexpr float deepestAppliedReductionDb = 60.0f;
} // namespace CompressorConstants
