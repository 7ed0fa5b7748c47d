#pragma once

#include "RatioMode.h"

// The colour stage's shaper for one engine. The shaper drives an atan branch and a tanh branch
// with the input, blends them, then mixes in a driven tanh around the shaped signal's edge (what
// lies above its 1.9 kHz low-pass). "drive" is the shaper's drive, 0 to 1, made of the features
// below. A drive weight, or the byDrive of the slope, the bias or the drive boost, of exactly 0
// leaves its term out of the engine's formula.
struct ShaperCoefficients
{
    // drive = clamp01 (the weighted sum of the input level, the depth and the movement of the
    // gain reduction, and the attack's slowness)
    float driveByInputLevel, driveByReductionDepth, driveByReductionMovement, driveByAttackSlowness;

    // The atan branch's slope and the base of the tanh branch's bias, each base + byDrive * drive.
    float slopeBase, slopeByDrive;
    float biasBase, biasByDrive;

    // The tanh branch: its input gain, and its share in the blend with the atan branch.
    float tanhGain, tanhBlend;

    // The wet amount is the colour amount plus wetLift, unless wetFollowShare is set: then it is
    // wetShare of the colour, plus (wetFollowShare of the colour + wetFollowLift) as far as the
    // gain reduction goes (clamp01 of wetFollowByDepth * depth + wetFollowByMovement * movement).
    float wetLift;
    float wetShare, wetFollowShare, wetFollowLift, wetFollowByDepth, wetFollowByMovement;

    // The driven tanh: its extra drive, the edge's weight and the bite (the driven tanh's weight
    // over a plain one), each base + byDrive * drive.
    float driveBoostBase, driveBoostByDrive;
    float edgeBase, edgeByDrive;
    float biteBase, biteByDrive;
};

// Every constant of one engine, chosen by the ratio step: standard ("1:1" to "20:1"), "99:1" and
// "ALL IN". The forms of the 99:1 and ALL IN engines' own states live in HighRatioEngine.
struct EngineModel
{
    // The detector and the gain computer.
    float thresholdOffsetDb;
    float attackScale;
    float releaseScale;
    float detectorGain;
    // The standard engine's knee; 99:1 and ALL IN narrow theirs from this width as they work.
    float widestKneeDb;

    // The colour stage: how much colour the engine adds, and how it shapes it.
    float colourAmount;
    ShaperCoefficients shaper;

    // Automatic makeup's extra gain at high ratios, in dB, scaled by the ratio's slope.
    float autoMakeupBonusDb;

    static constexpr const EngineModel& forRatioMode (RatioMode ratioMode);
};

inline constexpr EngineModel engineModels[] = {
    // standard
    { 0.0f, 0.32f, 0.58f, 1.25f, 3.5f,
      0.34f,
      {
          0.18f, 0.22f, 0.0f, 0.0f,                 // drive
          1.35f, 0.0f, 1.0f, 0.0f,                  // slope, bias
          0.72f, 0.48f,                             // tanh branch
          0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,      // wet amount
          1.0f, 0.0f, 0.75f, 0.0f, 0.16f, 0.0f,     // driven tanh
      },
      0.0f },
    // "99:1"
    { 1.6f, 0.22f, 0.42f, 1.34f, 6.5f,
      0.40f,
      {
          0.14f, 0.4f, 0.18f, 0.22f,                // drive
          1.42f, 0.45f, 0.8f, 0.45f,                // slope, bias
          0.76f, 0.58f,                             // tanh branch
          0.0f, 0.55f, 0.45f, 0.05f, 0.85f, 0.15f,  // wet amount
          1.02f, 0.08f, 0.8f, 0.08f, 0.15f, 0.12f,  // driven tanh
      },
      0.45f },
    // "ALL IN"
    { 2.2f, 0.06f, 0.28f, 1.52f, 3.0f,
      0.64f,
      {
          0.34f, 0.46f, 0.32f, 0.0f,                // drive
          1.55f, 0.9f, 1.3f, 0.7f,                  // slope, bias
          0.82f, 0.78f,                             // tanh branch
          0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,      // wet amount
          1.28f, 0.18f, 1.08f, 0.22f, 0.28f, 0.2f,  // driven tanh
      },
      1.0f },
};

constexpr const EngineModel& EngineModel::forRatioMode (RatioMode ratioMode)
{
    return engineModels[engineIndex (ratioMode)];
}
