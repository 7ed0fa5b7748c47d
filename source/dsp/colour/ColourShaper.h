#pragma once

#include "ColourChunk.h"
#include "ColourConstants.h"
#include "dsp/EngineModel.h"
#include "dsp/maths/FloatComparison.h"
#include "HarmonicGlue.h"
#include "dsp/maths/MathKernels.h"

// The colour stage's shaper over whole vectors of a chunk: the passes that need no previous
// output. They repeat the scalar expressions of the per-sample stage in the same order, so every
// float rounds as there. Always inlined into the stage's per-instruction-set kernels.
namespace ColourShaper
{
// What a chunk needs besides its arrays.
struct Settings
{
    float colourAmount;
    float lowpassCoefficient;
    float standardAtanOfSlope; // the standard engine's fixed atan(slope) and tanh(bias), from the
    float standardTanhOfBias;  // same kernels as a per-sample evaluation
};

using namespace ColourConstants;

// The standard engine drives its atan with a fixed slope and its tanh with a fixed bias.
inline constexpr float standardSlope = EngineModel::forRatioMode (RatioMode::standard).shaper.slopeBase;
inline constexpr float standardBias = biasScale * EngineModel::forRatioMode (RatioMode::standard).shaper.biasBase;

// The float functions of the shaper: the engine's kernels in float vectors, which cost half what
// double vectors of the same lanes would, and give what the kernel gives a float, lane by lane.
TOLLOVANE_ALWAYS_INLINE simd::Floats tanhOf (simd::Floats x)
{
    return MathKernels::Engine::tanh (x);
}

TOLLOVANE_ALWAYS_INLINE simd::Floats atanOf (simd::Floats x)
{
    return MathKernels::Engine::atan (x);
}

TOLLOVANE_ALWAYS_INLINE simd::Floats softClipOf (simd::Floats y)
{
    const auto finite = (y - y) == 0.0f;
    const simd::Floats clipped = simd::limit (-softClipLimit, softClipLimit, softClipGain * y);
    const simd::Floats result = clipped - softClipCubic * clipped * clipped * clipped;
    return finite ? result : simd::Floats {};
}

// base + byDrive * drive of the engine's shaper, or base alone where the value does not follow
// the drive.
template <RatioMode Mode, float ShaperCoefficients::*base, float ShaperCoefficients::*byDrive>
TOLLOVANE_ALWAYS_INLINE simd::Floats linearInDrive (simd::Floats drive)
{
    constexpr const ShaperCoefficients& engine = EngineModel::forRatioMode (Mode).shaper;
    if constexpr (! exactlyEqual (engine.*byDrive, 0.0f))
        return engine.*base + engine.*byDrive * drive;
    else
        return simd::broadcast (engine.*base);
}

// The shaper's drive and the shaper itself, up to its output before the low-pass.
template <RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void shape (const ColourChunk& chunk, ColourChunk::Channel& c, const Settings& settings,
                                    int length)
{
    constexpr const ShaperCoefficients& engine = EngineModel::forRatioMode (Mode).shaper;
    const float colourAmount = settings.colourAmount;

    for (int i = 0; i < length; i += simd::lanes)
    {
        const auto input = simd::load (c.input.data() + i);
        const auto reductionDb = simd::load (c.reductionDb.data() + i);

        const auto reductionDepth = simd::limit (0.0f, 1.0f, reductionDb / reductionDepthRangeDb);
        const auto attackSlowness = simd::limit (0.0f, 1.0f, simd::load (chunk.attackMs.data() + i) / attackSlownessRangeMs);
        const auto reductionMovement = simd::min (
            simd::abs (reductionDb - simd::load (c.previousReductionDb.data() + i)) / reductionMovementRangeDb,
            simd::broadcast (1.0f));
        const auto inputLevel = simd::limit (0.0f, 1.0f, inputLevelGain * simd::abs (input));

        auto driveSum = engine.driveByInputLevel * inputLevel + engine.driveByReductionDepth * reductionDepth;
        if constexpr (! exactlyEqual (engine.driveByReductionMovement, 0.0f))
            driveSum = driveSum + engine.driveByReductionMovement * reductionMovement;
        if constexpr (! exactlyEqual (engine.driveByAttackSlowness, 0.0f))
            driveSum = driveSum + engine.driveByAttackSlowness * attackSlowness;
        const auto drive = simd::limit (0.0f, 1.0f, driveSum);

        using S = ShaperCoefficients;
        const auto slope = linearInDrive<Mode, &S::slopeBase, &S::slopeByDrive> (drive);
        const auto biasBase = linearInDrive<Mode, &S::biasBase, &S::biasByDrive> (drive);

        simd::Floats wetAmount;
        if constexpr (! exactlyEqual (engine.wetFollowShare, 0.0f))
            wetAmount = engine.wetShare * colourAmount
                        + (engine.wetFollowShare * colourAmount + engine.wetFollowLift)
                              * simd::limit (0.0f, 1.0f,
                                             engine.wetFollowByDepth * reductionDepth
                                                 + engine.wetFollowByMovement * reductionMovement);
        else
            wetAmount = simd::broadcast (colourAmount + engine.wetLift);

        const auto inputDrive = 1.0f + inputDrivePerDepth * reductionDepth; // grows with the gain reduction

        const auto atanOfSlope = Mode == RatioMode::standard ? simd::broadcast (settings.standardAtanOfSlope)
                                                             : atanOf (slope);
        const auto atanBranch = atanOf (inputDrive * input * slope) / atanOfSlope;
        const auto bias = biasScale * biasBase;
        const auto tanhOfBias = Mode == RatioMode::standard ? simd::broadcast (settings.standardTanhOfBias)
                                                            : tanhOf (bias);
        const auto tanhBranch = tanhOf (inputDrive * input * engine.tanhGain + bias) - tanhOfBias;
        const auto shaped = atanBranch + engine.tanhBlend * (tanhBranch - atanBranch);

        simd::store (c.drive.data() + i, drive);
        simd::store (c.inputDrive.data() + i, inputDrive);
        simd::store (c.wetAmount.data() + i, wetAmount);
        simd::store (c.shaped.data() + i, shaped);
    }
}

// The wet mix of the shaper around its low-passed output, the soft clip, and the soft tanh layer
// of "harm" (in double from here on).
template <RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void mixAndClip (const ColourChunk& chunk, ColourChunk::Channel& c, int length)
{
    constexpr const ShaperCoefficients& engine = EngineModel::forRatioMode (Mode).shaper;

    for (int i = 0; i < length; i += simd::lanes)
    {
        const auto input = simd::load (c.input.data() + i);
        const auto drive = simd::load (c.drive.data() + i);
        const auto inputDrive = simd::load (c.inputDrive.data() + i);
        const auto shaped = simd::load (c.shaped.data() + i);
        const auto lowpassed = simd::load (c.lowpassed.data() + i);

        using S = ShaperCoefficients;
        const auto driveBoost = linearInDrive<Mode, &S::driveBoostBase, &S::driveBoostByDrive> (drive);
        const auto edge = engine.edgeByDrive * drive + engine.edgeBase;
        const auto drivenTanh = tanhOf ((drivenTanhGain * inputDrive * driveBoost + 1.0f) * shaped + edge * (shaped - lowpassed));
        const auto plainTanh = tanhOf (plainTanhGain * shaped);
        const auto mixed = input
                           + simd::load (c.wetAmount.data() + i)
                                 * ((engine.biteByDrive * drive + engine.biteBase) * (drivenTanh - plainTanh) + shaped
                                    + (edgeMixPerEdge * edge + edgeMix) * (shaped - lowpassed) - input);

        const auto clipped = simd::toDoubles (softClipOf (mixed));
        simd::store (c.clipped.data() + i, clipped);

        // With harm at 0 the layer adds exactly +0, which leaves the sample as it is (and -0 as +0).
        if (chunk.harmIsZero)
        {
            simd::store (c.withTanhLayer.data() + i, clipped + 0.0);
            continue;
        }
        const auto harm = simd::toDoubles (simd::load (chunk.harmonicAmount.data() + i));
        simd::store (c.withTanhLayer.data() + i,
                     clipped + (harm * tanhLayerShare)
                                   * (MathKernels::Engine::tanhInDouble (tanhLayerGain * clipped) / tanhLayerGain - clipped));
    }
}

// The products of the harmonic generator's tanh, in place of the band-limited samples of a channel.
TOLLOVANE_ALWAYS_INLINE void generateHarmonics (ColourChunk::Channel& c, const HarmonicGlue& glue, int length)
{
    for (int i = 0; i < length; i += simd::lanes)
    {
        const auto s = simd::load (c.harmonicBand.data() + i);
        simd::store (c.harmonicBand.data() + i, glue.distortionProducts (s, MathKernels::Engine::tanhInDouble (harmonicDrive * s)));
    }
}
} // namespace ColourShaper
