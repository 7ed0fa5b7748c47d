#pragma once

// The constants of the colour stage: its shaper (the per-engine ones are in EngineModel.h), the
// soft clip, the harmonic layer of "harm" and the fixed filters. Read by the engine and by the
// plain reference engine alike.
namespace ColourConstants
{
// The stage runs at twice the base rate; its filters are designed for at least lowestRateHz.
inline constexpr double oversampling = 2.0;
inline constexpr double lowestRateHz = 100.0;

// The shaper's one-pole low-pass, in Hz at the oversampled rate: what lies above it is the shaped
// signal's edge.
inline constexpr double lowpassHz = 1900.0;

// The shaper's drive reads four features, each 0 to 1: the gain reduction's depth over
// reductionDepthRangeDb, its movement between oversampled samples over reductionMovementRangeDb,
// the attack's slowness over attackSlownessRangeMs, and the input level times inputLevelGain.
inline constexpr float reductionDepthRangeDb = 24.0f;
inline constexpr float reductionMovementRangeDb = 6.0f;
inline constexpr float attackSlownessRangeMs = 35.0f;
inline constexpr float inputLevelGain = 1.35f;

// The input drive grows by this per unit of reduction depth.
inline constexpr float inputDrivePerDepth = 0.55f;

// The tanh branch's bias is this much of the engine's bias base.
inline constexpr float biasScale = 0.016f;

// The driven tanh's gain grows by drivenTanhGain times the input drive and the engine's drive
// boost; the plain tanh it is heard against runs at plainTanhGain.
inline constexpr float drivenTanhGain = 0.3f;
inline constexpr float plainTanhGain = 0.95f;

// The edge (the shaped signal above the low-pass) is mixed in at edgeMixPerEdge times the engine's
// edge weight, plus edgeMix.
inline constexpr float edgeMixPerEdge = 0.16f;
inline constexpr float edgeMix = 0.18f;

// The soft clip: the input times softClipGain, limited to +-softClipLimit, less softClipCubic
// times its cube, so its output stays within +-1.1668 whatever comes in.
inline constexpr float softClipGain = 0.92f;
inline constexpr float softClipLimit = 1.4f;
inline constexpr float softClipCubic = 0.085f;

// "harm" (0 to 1 here) adds a soft tanh layer, tanh(tanhLayerGain x) / tanhLayerGain, at
// tanhLayerShare of harm, and the harmonic generator's output at harmonicLayerShare of harm.
inline constexpr double tanhLayerGain = 1.2;
inline constexpr double tanhLayerShare = 1.0 / 8.0;
inline constexpr double harmonicLayerShare = 1.0 / 32.0;

// The harmonic generator: a tanh at harmonicDrive times its band-limited input, biased by
// harmonicAsymmetry so that it makes even harmonics too.
inline constexpr double harmonicDrive = 1.8;
inline constexpr double harmonicAsymmetry = 0.035;

// The tilt of "harm": a broad bell at tiltBellHz and a shelf at tiltShelfHz, both +tiltGainDb. The
// shelf's corner stays below tiltShelfShareOfRate of the rate and above lowestTiltShelfHz.
inline constexpr double tiltGainDb = 6.0;
inline constexpr double tiltBellHz = 10.0;
inline constexpr double tiltBellQ = 0.15;
inline constexpr double tiltShelfHz = 10000.0;
inline constexpr double tiltShelfShareOfRate = 0.4;
inline constexpr double lowestTiltShelfHz = 2.0;

// A corner of the harmonic generator's band-passes: this frequency, held below a share of the rate.
struct BandCorner
{
    double hz, shareOfRate;
};

// 180 Hz to 1.8 kHz before the tanh, 100 Hz to 3.5 kHz after it (lower at rates under 36 kHz).
inline constexpr BandCorner highPassInCorner { 180.0, 0.1 };
inline constexpr BandCorner lowPassInCorner { 1800.0, 0.2 };
inline constexpr BandCorner highPassOutCorner { 100.0, 0.05 };
inline constexpr BandCorner lowPassOutCorner { 3500.0, 0.3 };
} // namespace ColourConstants
