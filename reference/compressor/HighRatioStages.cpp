/*
 * Per-sample side-chain shaping for the two high-ratio engines. process picks the tuning and
 * coefficients of allIn or ninetyNine and hands them to processWith. processWith updates drive,
 * transient hold, push, hold counter and previous detector, then returns a knee, a target
 * reduction and a release coefficient. The two engines share that state, so switching engine
 * carries on from where the other left off. prepare computes the fixed coefficients for both
 * engines from the sample rate and resets the state; the drive-dependent ones are recomputed each
 * sample.
 */
#include "HighRatioStages.h"

#include "SoftKneeCurve.h"
#include "dsp/EngineModel.h"
#include "dsp/compressor/CompressorConstants.h"
#include "dsp/compressor/HighRatioTuning.h"

#include <algorithm>
#include <cmath>

namespace reference
{
namespace
{
using namespace HighRatioTuning;

float clamp01 (float x)
{
    return std::clamp (x, 0.0f, 1.0f);
}

// The parts of the two engines that differ in shape: the knee, the attack's share of a transient
// and the push target.
float kneeDb (const NinetyNineTuning& t, float drive, float over, float)
{
    // The knee starts at its rest width and narrows with drive and overshoot, between the engine's
    // narrowest and widest knee; the fourth argument is unused.
    const float widest = EngineModel::forRatioMode (RatioMode::ninetyNine).widestKneeDb;
    return std::clamp (t.kneeAtRestDb - t.kneeNarrowingPerDrive * drive - t.kneeNarrowingPerOvershoot * over / t.overshootRangeDb,
                       t.narrowestKneeDb, widest);
}

float kneeDb (const AllInTuning& t, float drive, float, float reductionShare)
{
    const float widest = EngineModel::forRatioMode (RatioMode::allIn).widestKneeDb;
    // The knee narrows as the reduction share grows and is capped by a limit that shrinks with
    // drive; it is never below 0.
    return std::max (0.0f, std::min (widest - t.kneeNarrowingPerReduction * reductionShare,
                                     t.kneeDriveLimitDb - t.kneeDriveLimitPerDrive * drive));
}

float attackShare (const NinetyNineTuning& t, float attackMs)
{
    // Here a slower attack counts more; for allIn the share is 1 at 0 ms and 0 from
    // attackShareRangeMs upward.
    return clamp01 (attackMs / t.attackShareRangeMs);
}

float attackShare (const AllInTuning& t, float attackMs)
{
    return clamp01 (1.0f - attackMs / t.attackShareRangeMs);
}

float pushTarget (const NinetyNineTuning& t, float drive, float over, float transient)
{
    return clamp01 (t.pushPerDrive * drive + t.pushPerOvershoot * over / t.overshootRangeDb + t.pushPerTransient * transient);
}

float pushTarget (const AllInTuning& t, float drive, float, float transient)
{
    return clamp01 (t.pushPerDrive * drive + transient);
}
} // namespace

template <typename Kernels>
float HighRatioStages<Kernels>::coefficientOf (double seconds) const
{
    // The time is converted to samples before the kernel; the result is used below as the share of
    // the old value that is kept.
    return Kernels::onePole (seconds * sampleRate);
}

template <typename Kernels>
void HighRatioStages<Kernels>::prepare (double newSampleRate)
{
    // Flooring at 1 keeps every time-to-samples product positive.
    sampleRate = std::max (newSampleRate, 1.0);
    for (auto [coefficients, tuning] : { std::pair<Coefficients*, const EngineTuning*> { &ninetyNine, &HighRatioTuning::ninetyNine },
                                         std::pair<Coefficients*, const EngineTuning*> { &allIn, &HighRatioTuning::allIn } })
        *coefficients = { coefficientOf (tuning->driveRiseSeconds), coefficientOf (tuning->transientDecaySeconds),
                          coefficientOf (tuning->pushRiseSeconds), coefficientOf (tuning->pushFallSeconds) };
    reset();
}

template <typename Kernels>
void HighRatioStages<Kernels>::reset()
{
    drive = transientHold = push = holdCounter = previousDetector = 0.0f;
}

template <typename Kernels>
typename HighRatioStages<Kernels>::Output HighRatioStages<Kernels>::process (RatioMode engine, const Input& input)
{
    // Every mode other than allIn, unity and standard included, takes the ninetyNine tuning.
    if (engine == RatioMode::allIn)
        return processWith (HighRatioTuning::allIn, allIn, input);
    return processWith (HighRatioTuning::ninetyNine, ninetyNine, input);
}

template <typename Kernels>
template <typename Tuning>
typename HighRatioStages<Kernels>::Output HighRatioStages<Kernels>::processWith (const Tuning& t, const Coefficients& c,
                                                                                 const Input& in)
{
    // The overshoot is in dB above the threshold, and 0 below it.
    const float over = std::max (in.levelDb - in.thresholdDb, 0.0f);
    const float g = clamp01 (in.previousGainReductionDb / fullReductionShareDb);

    // 1. The crest factor.
    const float rms = std::max (std::sqrt (std::max (in.largestMeanSquare, smallestMeanSquare)), smallestRms);
    // The crest is 0 when peak equals RMS; a sine, with peak / RMS = sqrt(2), gives 0.414 *
    // crestScale before the clamp.
    const float crest = clamp01 ((in.rectifiedPeak / rms - 1.0f) * t.crestScale);

    // 2. The drive: rising at its own pace, falling the slower the more drive there is.
    const float driveTarget = clamp01 (t.driveOvershootWeight * over / t.driveOvershootRangeDb
                                       + t.driveReductionWeight * in.previousGainReductionDb / t.driveReductionRangeDb);
    const float driveCoefficient =
        driveTarget > drive ? c.driveRise
                            : coefficientOf (t.driveFallSeconds + t.driveFallSecondsPerDrive * std::max (drive, driveTarget));
    drive = drive + (1.0f - driveCoefficient) * (driveTarget - drive);

    // 3. The knee, and the static curve through it.
    const float knee = kneeDb (t, drive, over, g);
    const float staticReduction =
        in.smoothedRatio <= unityRatio ? 0.0f : staticReductionDb (in.levelDb, in.thresholdDb, knee, in.ratio);

    // 4. and 5. The transient and its hold.
    const float transient = clamp01 (t.transientRiseWeight * std::max (in.detector - previousDetector, 0.0f)
                                     + t.transientCrestWeight * crest + t.transientAttackWeight * attackShare (t, in.attackMs));
    // The hold jumps up to a new transient at once and decays geometrically otherwise.
    transientHold = std::max (transientHold * c.transientDecay, transient);

    // 6. The push.
    const float pushTargetNow = pushTarget (t, drive, over, transient);
    const float pushCoefficient = pushTargetNow > push ? c.pushRise : c.pushFall;
    push = push + (1.0f - pushCoefficient) * (pushTargetNow - push);

    // 7. The target reduction: eased by the hold, raised by the push.
    const float target = std::max (staticReduction - t.reliefDb * transientHold * (t.reliefAtRest + (1.0f - t.reliefAtRest) * crest)
                                       + t.pushDb * push * (t.pushAtRest + (1.0f - t.pushAtRest) * drive),
                                   0.0f);

    // 8. Arming the hold.
    if (transient > t.holdTransient || target > t.holdReductionDb)
        holdCounter = std::max (holdCounter, (float) (sampleRate * (t.holdSeconds + t.holdSecondsPerDrive * drive)));

    // 9. The release, blended between a fast and a slow time.
    const float slowMs = in.engineReleaseMs * (t.slowReleaseFactor + t.slowReleasePerDrive * drive + t.slowReleasePerReduction * g);
    const float fastMs = in.engineReleaseMs * (t.fastReleaseFactor + t.fastReleasePerDrive * drive);
    // Each time is floored at minimumTimeMs and converted from ms to samples.
    const float slow = Kernels::onePole (sampleRate * std::max (slowMs, CompressorConstants::minimumTimeMs) * 0.001);
    const float fast = Kernels::onePole (sampleRate * std::max (fastMs, CompressorConstants::minimumTimeMs) * 0.001);
    // A blend of 0 uses the fast coefficient, and 1 the slow one.
    const float blend = clamp01 (t.releaseBlendAtRest + t.releaseBlendPerDrive * drive + t.releaseBlendPerReduction * g);
    float release = fast + (slow - fast) * blend;

    // 10. Holding: while the reduction is about to fall, it falls no faster than the floor allows.
    if (holdCounter > 0.0f && in.previousGainReductionDb > target)
    {
        holdCounter -= 1.0f;
        // The counter runs down only while the reduction would fall; std::max picks the larger
        // coefficient.
        release = std::max (release, t.holdReleaseFloor);
    }

    // 11.
    previousDetector = in.detector;
    return { knee, target, release };
}

// Only these two kernel sets are instantiated; any other Kernels fails to link.
template class HighRatioStages<MathKernels::Library>;
template class HighRatioStages<MathKernels::Fast>;
} // namespace reference
