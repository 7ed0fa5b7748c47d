#pragma once

#include "dsp/maths/Clamp.h"
#include "dsp/EngineModel.h"

#include <algorithm>

// The constants and the per-engine formulas of the "99:1" and "ALL IN" engines (HighRatioEngine).
namespace HighRatioTuning
{
constexpr float minimumTimeMs = 0.05f;             // shorter release times act as this
constexpr float fullReductionShareDb = 12.0f;     // previous reduction that counts fully in knee and release
constexpr float smallestMeanSquare = 0.00000001f; // -80 dB: keeps the square root defined
constexpr float smallestRms = 0.0001f;            // -80 dBFS: keeps the crest factor finite

// The constants of one engine. Where the two engines' formulas differ in shape, not only in their
// numbers, each engine has a function of its own below the table.
struct EngineTuning
{
    // One-pole times of the states, in seconds.
    double driveRiseSeconds, transientDecaySeconds, pushRiseSeconds, pushFallSeconds;

    // The crest share: the crest factor (peak over RMS) less 1, times this; full at 4 or 3.5.
    float crestScale;

    // The drive target: a weight on the overshoot over its range in dB, plus a weight on the
    // previous reduction over its range in dB.
    float driveOvershootWeight, driveOvershootRangeDb, driveReductionWeight, driveReductionRangeDb;

    // The drive falls over this time plus this much per unit of drive, in seconds: the more drive
    // there is, the slower it goes.
    double driveFallSeconds, driveFallSecondsPerDrive;

    // The transient amount: weights on the detector's rise, the crest share and the attack share.
    float transientRiseWeight, transientCrestWeight, transientAttackWeight;

    // The transient hold eases the target reduction by reliefDb times the hold, of which
    // reliefAtRest acts even without crest; the push adds pushDb times the push, of which
    // pushAtRest acts even without drive.
    float reliefDb, reliefAtRest, pushDb, pushAtRest;

    // A transient above holdTransient or a target above holdReductionDb arms the hold, for
    // holdSeconds plus holdSecondsPerDrive per unit of drive.
    float holdTransient, holdReductionDb;
    double holdSeconds, holdSecondsPerDrive;

    // The slow and fast release times as factors of the engine's release time: a factor at rest,
    // plus this much per unit of drive and (slow only) of the previous reduction's share.
    float slowReleaseFactor, slowReleasePerDrive, slowReleasePerReduction;
    float fastReleaseFactor, fastReleasePerDrive;

    // While the hold runs, the release coefficient is at least this.
    float holdReleaseFloor;
};

constexpr EngineTuning ninetyNineTuning {
    0.010, 0.0012, 0.0018, 0.006, // state times
    0.25f,                        // crest
    0.6f, 14.0f, 0.25f, 14.0f,    // drive target
    0.010, 0.020,                 // drive fall
    4.2f, 0.45f, 0.25f,           // transient
    1.6f, 0.5f, 1.3f, 0.4f,       // relief and push
    0.18f, 4.0f, 0.006, 0.012,    // hold
    0.95f, 0.55f, 0.25f,          // slow release
    0.42f, 0.18f,                 // fast release
    0.985f,                       // release floor
};

constexpr EngineTuning allInTuning {
    0.012, 0.0008, 0.0012, 0.0045,
    1.0f / 3.5f,
    0.68f, 16.0f, 0.32f, 18.0f,
    0.012, 0.028,
    6.5f, 0.72f, 0.18f,
    3.0f, 0.35f, 2.8f, 0.45f,
    0.24f, 5.0f, 0.010, 0.030,
    1.0f, 0.8f, 0.5f,
    0.3f, 0.3f,
    0.995f,
};

// The knee narrows as the drive and the overshoot build: 5.6 dB at rest, never under 1.5 dB, and
// never wider than the engine's widest.
inline float ninetyNineKneeDb (float drive, float overshootDb)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::ninetyNine).widestKneeDb;
    return std::min (std::max (5.6f - 2.8f * drive - 1.2f * overshootDb / 18.0f, 1.5f), widestKneeDb);
}

// The knee narrows from the engine's widest with the previous reduction's share and the drive,
// to 0.85 dB.
inline float allInKneeDb (float drive, float reductionShare)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::allIn).widestKneeDb;
    return std::max (0.0f, std::min (widestKneeDb - 2.15f * reductionShare, 6.0f - 4.5f * drive));
}

// Slower attack settings add to a transient, fully from 30 ms.
inline float ninetyNineAttackShare (float attackMs)
{
    return clamp01 (attackMs / 30.0f);
}

// Faster attack settings add to a transient, from 25 ms down.
inline float allInAttackShare (float attackMs)
{
    return clamp01 (1.0f - attackMs / 25.0f);
}

inline float ninetyNinePushTarget (float drive, float overshootDb, float transient)
{
    return clamp01 (0.4f * drive + 0.45f * overshootDb / 18.0f + 0.3f * transient);
}

inline float allInPushTarget (float drive, float transient)
{
    return clamp01 (0.45f * drive + transient);
}

// How far the release leans from the fast time to the slow one.
inline float ninetyNineReleaseBlend (float drive, float reductionShare)
{
    return clamp01 (0.28f + 0.45f * drive + 0.2f * reductionShare);
}

inline float allInReleaseBlend (float drive, float reductionShare)
{
    return clamp01 (0.65f * drive + 0.35f * reductionShare);
}
} // namespace HighRatioTuning
