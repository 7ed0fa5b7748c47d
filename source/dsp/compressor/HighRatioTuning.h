#pragma once

// The constants of the "99:1" and "ALL IN" engines: one table per engine. Where the two engines'
// formulas differ in shape, not only in their numbers, each engine's table has a part of its own.
// Read by the engine (HighRatioEngine) and by the plain reference engine alike.
namespace HighRatioTuning
{
inline constexpr float fullReductionShareDb = 12.0f;       // previous reduction that counts fully in knee and release
inline constexpr float smallestMeanSquare = 0.00000001f;   // -80 dB: keeps the square root defined
inline constexpr float smallestRms = 0.0001f;              // -80 dBFS: keeps the crest factor finite

// What both engines' formulas share in shape.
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

    // The attack share grows over this range of attack times, in ms.
    float attackShareRangeMs;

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

    // How far the release leans from the fast time to the slow one: this at rest, plus this much
    // per unit of drive and of the previous reduction's share.
    float releaseBlendAtRest, releaseBlendPerDrive, releaseBlendPerReduction;

    // While the hold runs, the release coefficient is at least this.
    float holdReleaseFloor;
};

// "99:1": the knee narrows as the drive and the overshoot build, slower attack settings add to a
// transient, and the push follows the overshoot too.
struct NinetyNineTuning : EngineTuning
{
    // The knee: kneeAtRestDb, less kneeNarrowingPerDrive per unit of drive and
    // kneeNarrowingPerOvershoot per overshootRangeDb of overshoot, never under narrowestKneeDb
    // nor wider than the engine's widest (EngineModel).
    float kneeAtRestDb, kneeNarrowingPerDrive, kneeNarrowingPerOvershoot, overshootRangeDb, narrowestKneeDb;

    // The push target: weights on the drive, the overshoot over overshootRangeDb, and the transient.
    float pushPerDrive, pushPerOvershoot, pushPerTransient;
};

// "ALL IN": the knee narrows from the engine's widest with the previous reduction's share and is
// held under a limit that falls with the drive; faster attack settings add to a transient, and the
// transient adds to the push in full.
struct AllInTuning : EngineTuning
{
    // The knee: the engine's widest less kneeNarrowingPerReduction per unit of the previous
    // reduction's share, at most kneeDriveLimitDb less kneeDriveLimitPerDrive per unit of drive,
    // never under 0.
    float kneeNarrowingPerReduction, kneeDriveLimitDb, kneeDriveLimitPerDrive;

    // The push target: a weight on the drive, plus the transient.
    float pushPerDrive;
};

inline constexpr NinetyNineTuning ninetyNine {
    {
        0.010, 0.0012, 0.0018, 0.006, // state times
        0.25f,                        // crest
        0.6f, 14.0f, 0.25f, 14.0f,    // drive target
        0.010, 0.020,                 // drive fall
        4.2f, 0.45f, 0.25f,           // transient
        30.0f,                        // attack share
        1.6f, 0.5f, 1.3f, 0.4f,       // relief and push
        0.18f, 4.0f, 0.006, 0.012,    // hold
        0.95f, 0.55f, 0.25f,          // slow release
        0.42f, 0.18f,                 // fast release
        0.28f, 0.45f, 0.2f,           // release blend
        0.985f,                       // release floor
    },
    5.6f, 2.8f, 1.2f, 18.0f, 1.5f, // knee
    0.4f, 0.45f, 0.3f,             // push target
};

inline constexpr AllInTuning allIn {
    {
        0.012, 0.0008, 0.0012, 0.0045,
        1.0f / 3.5f,
        0.68f, 16.0f, 0.32f, 18.0f,
        0.012, 0.028,
        6.5f, 0.72f, 0.18f,
        25.0f,
        3.0f, 0.35f, 2.8f, 0.45f,
        0.24f, 5.0f, 0.010, 0.030,
        1.0f, 0.8f, 0.5f,
        0.3f, 0.3f,
        0.0f, 0.65f, 0.35f,
        0.995f,
    },
    2.15f, 6.0f, 4.5f, // knee
    0.45f,             // push target
};
} // namespace HighRatioTuning
