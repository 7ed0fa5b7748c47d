#pragma once

#include "CompressorConstants.h"
#include "HighRatioTuning.h"
#include "StaticCurve.h"
#include "dsp/EngineModel.h"
#include "dsp/RatioMode.h"
#include "dsp/maths/Clamp.h"
#include "dsp/maths/MathKernels.h"

#include <algorithm>
#include <cmath>

// The signal-dependent stages of the "99:1" and "ALL IN" engines. A drive state grows with how far
// and how long the signal sits above the threshold, a transient hold lets fast peaks through by
// easing the reduction for a moment, and a push adds reduction while the signal keeps hitting.
// The release is blended between a fast and a slow time and held back after transients and deep
// reduction. Both engines share the state, so switching between them carries it over.
//
// Kernels is the set of maths kernels it computes its per-sample coefficients with (MathKernels).
template <typename Kernels>
class BasicHighRatioEngine
{
public:
    struct Input
    {
        float rectifiedPeak;          // max |x| over the channels, before the sidechain filter
        float largestMeanSquare;      // of the channels' detector mean squares
        float detector;               // linked detector level after the detector gain
        float levelDb;                // envelope level
        float thresholdDb;            // effective threshold
        float smoothedRatio;          // as the ratio control glides
        float ratio;                  // effective ratio, at least 1
        float attackMs;               // smoothed attack setting, before engine scaling
        float engineReleaseMs;        // smoothed release times the engine's release scale
        float previousGainReductionDb;
    };

    struct Output
    {
        float kneeDb;
        float targetReductionDb;
        float releaseCoefficient;
    };

    void prepare (double sampleRate);
    void reset();

    // One sample of the engine: "ALL IN" for RatioMode::allIn, "99:1" otherwise.
    Output process (RatioMode engine, const Input& input);

    float getDrive() const { return drive; }
    float getTransientHold() const { return transientHold; }
    float getPush() const { return push; }
    float getHoldCounter() const { return holdCounter; }

private:
    // The one-pole coefficients of the states for one engine.
    struct StateCoefficients
    {
        float driveRise, transientDecay, pushRise, pushFall;
    };

    // exp(-1 / (t fs)) for a time t in seconds, and for one in ms.
    float onePole (double seconds) const;
    float onePoleOfMs (float milliseconds) const;
    StateCoefficients coefficientsFor (RatioMode engine) const;
    template <RatioMode engine>
    Output processAs (const Input& input);

    // The parts of the two engines' formulas that differ in shape.
    static float kneeDb (const HighRatioTuning::NinetyNineTuning& tuning, float drive, float overshootDb, float reductionShare);
    static float kneeDb (const HighRatioTuning::AllInTuning& tuning, float drive, float overshootDb, float reductionShare);
    static float attackShare (const HighRatioTuning::NinetyNineTuning& tuning, float attackMs);
    static float attackShare (const HighRatioTuning::AllInTuning& tuning, float attackMs);
    static float pushTarget (const HighRatioTuning::NinetyNineTuning& tuning, float drive, float overshootDb, float transient);
    static float pushTarget (const HighRatioTuning::AllInTuning& tuning, float drive, float overshootDb, float transient);

    double sampleRate = 44100.0;

    float ninetyNineDriveRise = 0.0f, ninetyNineTransientDecay = 0.0f, ninetyNinePushRise = 0.0f,
          ninetyNinePushFall = 0.0f;
    float allInDriveRise = 0.0f, allInTransientDecay = 0.0f, allInPushRise = 0.0f, allInPushFall = 0.0f;

    float drive = 0.0f;
    float transientHold = 0.0f;
    float push = 0.0f;
    float holdCounter = 0.0f; // samples, kept as float like the other states
    float previousDetector = 0.0f;
};

using HighRatioEngine = BasicHighRatioEngine<MathKernels::Engine>;

// The per-sample work, here so that it inlines into the compressor's loop: a call per sample would
// cost the loop its registers.
template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::onePole (double seconds) const
{
    return Kernels::onePole (seconds * sampleRate);
}

template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::onePoleOfMs (float milliseconds) const
{
    return Kernels::onePole (sampleRate * milliseconds * 0.001);
}

template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE typename BasicHighRatioEngine<Kernels>::StateCoefficients
    BasicHighRatioEngine<Kernels>::coefficientsFor (RatioMode engine) const
{
    if (engine == RatioMode::allIn)
        return { allInDriveRise, allInTransientDecay, allInPushRise, allInPushFall };
    return { ninetyNineDriveRise, ninetyNineTransientDecay, ninetyNinePushRise, ninetyNinePushFall };
}

template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE typename BasicHighRatioEngine<Kernels>::Output
    BasicHighRatioEngine<Kernels>::process (RatioMode engine, const Input& input)
{
    return engine == RatioMode::allIn ? processAs<RatioMode::allIn> (input) : processAs<RatioMode::ninetyNine> (input);
}

// The knee narrows as the drive and the overshoot build: 5.6 dB at rest, never under 1.5 dB, and
// never wider than the engine's widest.
template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::kneeDb (const HighRatioTuning::NinetyNineTuning& t, float drive,
                                                                   float overshootDb, float)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::ninetyNine).widestKneeDb;
    return std::min (std::max (t.kneeAtRestDb - t.kneeNarrowingPerDrive * drive
                                   - t.kneeNarrowingPerOvershoot * overshootDb / t.overshootRangeDb,
                               t.narrowestKneeDb),
                     widestKneeDb);
}

// The knee narrows from the engine's widest with the previous reduction's share and the drive, to
// 0.85 dB.
template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::kneeDb (const HighRatioTuning::AllInTuning& t, float drive,
                                                                   float, float reductionShare)
{
    constexpr float widestKneeDb = EngineModel::forRatioMode (RatioMode::allIn).widestKneeDb;
    return std::max (0.0f, std::min (widestKneeDb - t.kneeNarrowingPerReduction * reductionShare,
                                     t.kneeDriveLimitDb - t.kneeDriveLimitPerDrive * drive));
}

// Slower attack settings add to a transient, fully from 30 ms.
template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::attackShare (const HighRatioTuning::NinetyNineTuning& t,
                                                                        float attackMs)
{
    return clamp01 (attackMs / t.attackShareRangeMs);
}

// Faster attack settings add to a transient, from 25 ms down.
template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::attackShare (const HighRatioTuning::AllInTuning& t,
                                                                        float attackMs)
{
    return clamp01 (1.0f - attackMs / t.attackShareRangeMs);
}

template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::pushTarget (const HighRatioTuning::NinetyNineTuning& t,
                                                                       float drive, float overshootDb, float transient)
{
    return clamp01 (t.pushPerDrive * drive + t.pushPerOvershoot * overshootDb / t.overshootRangeDb
                    + t.pushPerTransient * transient);
}

template <typename Kernels>
TOLLOVANE_ALWAYS_INLINE float BasicHighRatioEngine<Kernels>::pushTarget (const HighRatioTuning::AllInTuning& t, float drive,
                                                                       float, float transient)
{
    return clamp01 (t.pushPerDrive * drive + transient);
}

// Built once per engine, so that its constants are known to the compiler.
template <typename Kernels>
template <RatioMode engine>
TOLLOVANE_ALWAYS_INLINE typename BasicHighRatioEngine<Kernels>::Output
    BasicHighRatioEngine<Kernels>::processAs (const Input& in)
{
    using namespace HighRatioTuning;
    constexpr bool isAllIn = engine == RatioMode::allIn;
    constexpr const auto& tuning = [] () -> const auto&
    {
        if constexpr (isAllIn)
            return HighRatioTuning::allIn;
        else
            return HighRatioTuning::ninetyNine;
    }();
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

    const float knee = kneeDb (tuning, drive, over, g);
    const float staticReduction =
        in.smoothedRatio <= unityRatio ? 0.0f : staticGainReductionDb (in.levelDb, in.thresholdDb, knee, in.ratio);

    // A rising detector, a high crest factor and the attack setting mark a transient.
    const float rise = std::max (in.detector - previousDetector, 0.0f);
    const float transient = clamp01 (tuning.transientRiseWeight * rise + tuning.transientCrestWeight * crest
                                     + tuning.transientAttackWeight * attackShare (tuning, in.attackMs));
    transientHold = std::max (transientHold * coefficients.transientDecay, transient);

    const float pushTargetNow = pushTarget (tuning, drive, over, transient);
    const float pushCoefficient = pushTargetNow > push ? coefficients.pushRise : coefficients.pushFall;
    push += (1.0f - pushCoefficient) * (pushTargetNow - push);

    const float relief = tuning.reliefDb * transientHold * (tuning.reliefAtRest + (1.0f - tuning.reliefAtRest) * crest);
    const float pushed = tuning.pushDb * push * (tuning.pushAtRest + (1.0f - tuning.pushAtRest) * drive);
    const float target = std::max (staticReduction - relief + pushed, 0.0f);

    if (transient > tuning.holdTransient || target > tuning.holdReductionDb)
        holdCounter = std::max (holdCounter, (float) (sampleRate * (tuning.holdSeconds + tuning.holdSecondsPerDrive * drive)));

    const float slowFactor = tuning.slowReleaseFactor + tuning.slowReleasePerDrive * drive + tuning.slowReleasePerReduction * g;
    const float fastFactor = tuning.fastReleaseFactor + tuning.fastReleasePerDrive * drive;
    const float blend =
        clamp01 (tuning.releaseBlendAtRest + tuning.releaseBlendPerDrive * drive + tuning.releaseBlendPerReduction * g);
    const float slow = onePoleOfMs (std::max (in.engineReleaseMs * slowFactor, CompressorConstants::minimumTimeMs));
    const float fast = onePoleOfMs (std::max (in.engineReleaseMs * fastFactor, CompressorConstants::minimumTimeMs));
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
