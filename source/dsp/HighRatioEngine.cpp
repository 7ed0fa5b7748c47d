#include "HighRatioEngine.h"

#include "Clamp.h"
#include "EngineModel.h"
#include "StaticCurve.h"

#include <algorithm>
#include <cmath>

namespace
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
float ninetyNineKneeDb (float drive, float overshootDb)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::ninetyNine).widestKneeDb;
    return std::min (std::max (5.6f - 2.8f * drive - 1.2f * overshootDb / 18.0f, 1.5f), widestKneeDb);
}

// The knee narrows from the engine's widest with the previous reduction's share and the drive,
// to 0.85 dB.
float allInKneeDb (float drive, float reductionShare)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::allIn).widestKneeDb;
    return std::max (0.0f, std::min (widestKneeDb - 2.15f * reductionShare, 6.0f - 4.5f * drive));
}

// Slower attack settings add to a transient, fully from 30 ms.
float ninetyNineAttackShare (float attackMs)
{
    return clamp01 (attackMs / 30.0f);
}

// Faster attack settings add to a transient, from 25 ms down.
float allInAttackShare (float attackMs)
{
    return clamp01 (1.0f - attackMs / 25.0f);
}

float ninetyNinePushTarget (float drive, float overshootDb, float transient)
{
    return clamp01 (0.4f * drive + 0.45f * overshootDb / 18.0f + 0.3f * transient);
}

float allInPushTarget (float drive, float transient)
{
    return clamp01 (0.45f * drive + transient);
}

// How far the release leans from the fast time to the slow one.
float ninetyNineReleaseBlend (float drive, float reductionShare)
{
    return clamp01 (0.28f + 0.45f * drive + 0.2f * reductionShare);
}

float allInReleaseBlend (float drive, float reductionShare)
{
    return clamp01 (0.65f * drive + 0.35f * reductionShare);
}
} // namespace

template <typename Kernels>
float BasicHighRatioEngine<Kernels>::onePole (double seconds) const
{
    return Kernels::exp (-1.0 / (seconds * sampleRate));
}

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    ninetyNineDriveRise = onePole (ninetyNineTuning.driveRiseSeconds);
    ninetyNineTransientDecay = onePole (ninetyNineTuning.transientDecaySeconds);
    ninetyNinePushRise = onePole (ninetyNineTuning.pushRiseSeconds);
    ninetyNinePushFall = onePole (ninetyNineTuning.pushFallSeconds);
    allInDriveRise = onePole (allInTuning.driveRiseSeconds);
    allInTransientDecay = onePole (allInTuning.transientDecaySeconds);
    allInPushRise = onePole (allInTuning.pushRiseSeconds);
    allInPushFall = onePole (allInTuning.pushFallSeconds);
    reset();
}

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::reset()
{
    drive = transientHold = push = holdCounter = previousDetector = 0.0f;
}

template <typename Kernels>
typename BasicHighRatioEngine<Kernels>::StateCoefficients
    BasicHighRatioEngine<Kernels>::coefficientsFor (RatioMode engine) const
{
    if (engine == RatioMode::allIn)
        return { allInDriveRise, allInTransientDecay, allInPushRise, allInPushFall };
    return { ninetyNineDriveRise, ninetyNineTransientDecay, ninetyNinePushRise, ninetyNinePushFall };
}

template <typename Kernels>
typename BasicHighRatioEngine<Kernels>::Output BasicHighRatioEngine<Kernels>::process (RatioMode engine,
                                                                                 const Input& input)
{
    return engine == RatioMode::allIn ? processAs<RatioMode::allIn> (input) : processAs<RatioMode::ninetyNine> (input);
}

// Built once per engine, so that its constants are known to the compiler.
template <typename Kernels>
template <RatioMode engine>
typename BasicHighRatioEngine<Kernels>::Output BasicHighRatioEngine<Kernels>::processAs (const Input& in)
{
    constexpr bool isAllIn = engine == RatioMode::allIn;
    constexpr const EngineTuning& tuning = isAllIn ? allInTuning : ninetyNineTuning;
    const auto coefficients = coefficientsFor (engine);

    const float over = std::max (in.levelDb - in.thresholdDb, 0.0f);
    const float previousReduction = in.previousGainReductionDb;
    const float g = clamp01 (previousReduction / fullReductionShareDb);

    const float rms = std::max (std::sqrt (std::max (in.largestMeanSquare, smallestMeanSquare)), smallestRms);
    const float crest = clamp01 ((in.rectifiedPeak / rms - 1.0f) * tuning.crestScale);

    const float driveTarget = clamp01 (tuning.driveOvershootWeight * over / tuning.driveOvershootRangeDb
                                       + tuning.driveReductionWeight * previousReduction / tuning.driveReductionRangeDb);
    // Falling, the drive's time grows with the drive it falls from. That coefficient waits only on
    // the last sample's drive, so it is worked out whether or not the drive falls: the exponential
    // then runs beside the level's logarithm instead of after it, and there is no branch to guess.
    const float fallCoefficient = onePole (tuning.driveFallSeconds + tuning.driveFallSecondsPerDrive * drive);
    const float driveCoefficient = driveTarget <= drive ? fallCoefficient : coefficients.driveRise;
    drive += (1.0f - driveCoefficient) * (driveTarget - drive);

    const float knee = isAllIn ? allInKneeDb (drive, g) : ninetyNineKneeDb (drive, over);
    const float staticReduction =
        in.smoothedRatio <= unityRatio ? 0.0f : staticGainReductionDb (in.levelDb, in.thresholdDb, knee, in.ratio);

    // A rising detector, a high crest factor and the attack setting mark a transient.
    const float rise = std::max (in.detector - previousDetector, 0.0f);
    const float attackShare = isAllIn ? allInAttackShare (in.attackMs) : ninetyNineAttackShare (in.attackMs);
    const float transient = clamp01 (tuning.transientRiseWeight * rise + tuning.transientCrestWeight * crest
                                     + tuning.transientAttackWeight * attackShare);
    transientHold = std::max (transientHold * coefficients.transientDecay, transient);

    const float pushTarget = isAllIn ? allInPushTarget (drive, transient) : ninetyNinePushTarget (drive, over, transient);
    const float pushCoefficient = pushTarget > push ? coefficients.pushRise : coefficients.pushFall;
    push += (1.0f - pushCoefficient) * (pushTarget - push);

    const float relief = tuning.reliefDb * transientHold * (tuning.reliefAtRest + (1.0f - tuning.reliefAtRest) * crest);
    const float pushed = tuning.pushDb * push * (tuning.pushAtRest + (1.0f - tuning.pushAtRest) * drive);
    const float target = std::max (staticReduction - relief + pushed, 0.0f);

    if (transient > tuning.holdTransient || target > tuning.holdReductionDb)
        holdCounter = std::max (holdCounter, (float) (sampleRate * (tuning.holdSeconds + tuning.holdSecondsPerDrive * drive)));

    const float slowFactor = tuning.slowReleaseFactor + tuning.slowReleasePerDrive * drive + tuning.slowReleasePerReduction * g;
    const float fastFactor = tuning.fastReleaseFactor + tuning.fastReleasePerDrive * drive;
    const float blend = isAllIn ? allInReleaseBlend (drive, g) : ninetyNineReleaseBlend (drive, g);
    const float slow = onePole (std::max (in.engineReleaseMs * slowFactor, minimumTimeMs) * 0.001);
    const float fast = onePole (std::max (in.engineReleaseMs * fastFactor, minimumTimeMs) * 0.001);
    float release = fast + (slow - fast) * blend;

    // While the hold runs, the reduction may not fall faster than the floor allows.
    if (holdCounter > 0.0f && previousReduction > target)
    {
        holdCounter -= 1.0f;
        release = std::max (release, tuning.holdReleaseFloor);
    }

    previousDetector = in.detector;
    return { knee, target, release };
}

template class BasicHighRatioEngine<MathKernels::Library>;
template class BasicHighRatioEngine<MathKernels::Fast>;
