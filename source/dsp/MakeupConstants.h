#pragma once

// The constants of the makeup stage: manual makeup, and automatic makeup held below a ceiling by
// the peak protection. Read by the engine and by the plain reference engine alike.
namespace MakeupConstants
{
// Below this wet peak (linear, -80 dBFS) the peak hold and the protection freeze.
inline constexpr float silenceThreshold = 0.0001f;

// The held wet peak plus the automatic gain stays under this, in dBFS.
inline constexpr float protectionCeilingDb = -1.5f;

// The automatic target never exceeds this, in dB.
inline constexpr float largestAutomaticTargetDb = 14.0f;

// A gain in dB at or below this is silence; a level of silence reads as this.
inline constexpr float gainFloorDb = -100.0f;

// The automatic target assumes the programme peaks near 0 dBFS and wins back about a third of the
// theoretical reduction, more at high ratios: targetShare + targetShareAtHighRatio times the
// ratio's weight, which grows from 1:1 to full at 1 + ratioWeightRange.
inline constexpr float targetShare = 0.32f;
inline constexpr float targetShareAtHighRatio = 0.18f;
inline constexpr float ratioWeightRange = 19.0f;

// Time constants, in seconds: the wet peak is held this long, then decays over it; the automatic
// gain follows its target over autoMakeupSeconds; the protection attacks and releases over these.
inline constexpr double peakHoldSeconds = 0.3;
inline constexpr double autoMakeupSeconds = 0.14;
inline constexpr double protectionAttackSeconds = 0.015;
inline constexpr double protectionReleaseSeconds = 2.0;

// Switching between manual and automatic makeup crossfades over this, in seconds.
inline constexpr double switchSeconds = 0.001;
} // namespace MakeupConstants
