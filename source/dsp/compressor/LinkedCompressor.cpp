#include "LinkedCompressor.h"

#include "CompressorConstants.h"
#include "dsp/maths/Clamp.h"
#include "dsp/maths/MathKernels.h"
#include "dsp/maths/SimdVector.h"
#include "StaticCurve.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace
{
using Kernels = MathKernels::Engine;
using namespace CompressorConstants;

// The envelope level under which the exact level is not needed sits this far (linear, 0.009 dB)
// under the widest knee's start.
constexpr double skipMargin = 0.999;

// The dB conversions for a float or for a vector (simd::Floats): the standard engine converts a
// stretch of samples a vector at a time, the others one sample at a time, and the kernels give a
// lane what they give a float. Choices are both sides computed, as std::max does them.

template <typename V>
TOLLOVANE_ALWAYS_INLINE V levelDbOf (V envelope)
{
    return simd::max (Kernels::gainToDecibels (simd::max (envelope, simd::broadcast<V> (envelopeFloor))),
                      simd::broadcast<V> (levelFloorDb));
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE V gainOfReduction (V reductionDb)
{
    return reductionDb < silencingReductionDb ? Kernels::decibelsToGain (-reductionDb) : simd::broadcast<V> (0.0f);
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE V appliedReductionDb (V gain)
{
    const V reduction = simd::max (simd::broadcast<V> (0.0f),
                                   -simd::max (Kernels::gainToDecibels (gain), simd::broadcast<V> (-deepestAppliedReductionDb)));
    return gain <= 0.0f ? simd::broadcast<V> (deepestAppliedReductionDb) : reduction;
}

// The standard engine's three conversions of a stretch, out[j] = f (in[j]) for j below length, a
// whole vector at a time (the arrays hold whole vectors). The doubles inside the kernels fill one
// register at AVX-512, two at AVX2 or four at SSE2; the results are the same, bit for bit.
enum class Conversion
{
    levelDb,           // of the envelope; below skipBelow the floor without a logarithm
    gainOfReduction,   // of the target reduction
    appliedReductionDb // of the smoothed gain
};

template <Conversion conversion>
TOLLOVANE_ALWAYS_INLINE void convertBody (const float* in, float* out, int length, float skipBelow)
{
    for (int j = 0; j < length; j += simd::lanes)
    {
        const auto x = simd::load (in + j);
        simd::Floats y;
        if constexpr (conversion == Conversion::levelDb)
            y = x < skipBelow ? simd::broadcast (levelFloorDb) : ::levelDbOf (x);
        else if constexpr (conversion == Conversion::gainOfReduction)
            y = ::gainOfReduction (x);
        else
            y = ::appliedReductionDb (x);
        simd::store (out + j, y);
    }
}
} // namespace

TOLLOVANE_ALWAYS_INLINE float LinkedCompressor::levelDbOf (float envelope)
{
    return ::levelDbOf (envelope);
}

TOLLOVANE_ALWAYS_INLINE float LinkedCompressor::gainOfReduction (float reductionDb)
{
    return ::gainOfReduction (reductionDb);
}

TOLLOVANE_ALWAYS_INLINE float LinkedCompressor::appliedReductionDb (float gain)
{
    return ::appliedReductionDb (gain);
}

void LinkedCompressor::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    rmsCoefficient = (float) std::exp (-1.0 / (rmsSeconds * sampleRate));
    cachedAttackMs = cachedReleaseMs = cachedSidechainHz = -1.0f;
    skipRatioMode.reset();
    highRatioEngine.prepare (sampleRate);
}

void LinkedCompressor::reset()
{
    highRatioEngine.reset();
}

float LinkedCompressor::coefficientForMs (float timeMs) const
{
    const double seconds = timeMs > minimumTimeMs ? timeMs * 0.001 : minimumTimeSeconds;
    return Kernels::onePole (seconds * sampleRate);
}

TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::updateCachedCoefficients (float engineAttackMs, float engineReleaseMs)
{
    // Exact comparisons: the exponential is only paid while a time is gliding.
    const float attackMs = std::max (engineAttackMs, minimumTimeMs);
    if (! exactlyEqual (attackMs, cachedAttackMs))
    {
        cachedAttackMs = attackMs;
        attackCoefficient = coefficientForMs (attackMs);
    }

    const float releaseMs = std::max (engineReleaseMs, minimumTimeMs);
    if (! exactlyEqual (releaseMs, cachedReleaseMs))
    {
        cachedReleaseMs = releaseMs;
        releaseCoefficient = coefficientForMs (releaseMs);
    }
}

void LinkedCompressor::updateSidechainCoefficient (float sidechainHz)
{
    if (! exactlyEqual (sidechainHz, cachedSidechainHz))
    {
        cachedSidechainHz = sidechainHz;
        sidechainLowpassCoefficient =
            (float) std::exp (-juce::MathConstants<double>::twoPi * std::max (sidechainHz, lowestSidechainHz) / sampleRate);
    }
}

float LinkedCompressor::envelopeSkipLevel (const Controls& controls, const Settings& settings, int numSamples)
{
    // Below the knee the curve gives 0 dB whatever the exact level, and no engine reads the level
    // anywhere else: an envelope that far down needs no logarithm. The line sits 0.009 dB under
    // the widest knee's start, far beyond any rounding. Worth one power per sub-block only while
    // the threshold holds still (a linear glide that ends where it starts never moved).
    const float threshold = controls.thresholdDb[0];
    if (! exactlyEqual (threshold, controls.thresholdDb[numSamples - 1]))
        return 0.0f;

    const auto mode = settings.ratioMode;
    if (! exactlyEqual (threshold, skipThresholdDb) || mode != skipRatioMode)
    {
        skipThresholdDb = threshold;
        skipRatioMode = mode;
        const float kneeDb = std::max (settings.model.widestKneeDb, 0.0f);
        const double kneeStartDb = (double) (threshold + settings.model.thresholdOffsetDb) - 0.5 * kneeDb;
        skipLevel = (float) (std::pow (10.0, kneeStartDb / 20.0) * skipMargin);
    }
    return skipLevel;
}

void LinkedCompressor::process (float* const* wet, float* const* gainReduction, int numChannels, int numSamples,
                                const Controls& controls, const Settings& settings, EngineChannelState* channels,
                                float* reductionPeaks)
{
    if (numSamples <= 0)
        return;

    const Block block { wet, gainReduction, numSamples, controls, settings, channels, reductionPeaks };
    const auto run = [&] (auto channelCount)
    {
        constexpr int c = decltype (channelCount)::value;
        switch (settings.ratioMode)
        {
            case RatioMode::standard:
                return processAtLevel<c, RatioMode::standard> (block);
            case RatioMode::ninetyNine:
                return processAtLevel<c, RatioMode::ninetyNine> (block);
            case RatioMode::allIn:
                return processAtLevel<c, RatioMode::allIn> (block);
        }
    };

    if (numChannels >= 2)
        run (std::integral_constant<int, 2> {});
    else
        run (std::integral_constant<int, 1> {});
}

template <int Channels, RatioMode Mode>
void LinkedCompressor::processAtLevel (const Block& block)
{
    simd::dispatch (simdLevel, [&] (auto) TOLLOVANE_ALWAYS_INLINE_LAMBDA { processWith<Channels, Mode> (block); });
}

template <int Channels, RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::processWith (const Block& block)
{
    // The linked state and the channels' detector states in registers for the sub-block.
    auto& linked = block.channels[0];
    LoopState<Channels> state { linked.envelope, linked.gain, linked.previousGainReductionDb, {}, {}, {} };
    for (int ch = 0; ch < Channels; ++ch)
    {
        state.meanSquare[(size_t) ch] = block.channels[ch].meanSquare;
        state.sidechainLowpass[(size_t) ch] = block.channels[ch].sidechainLowpass;
        state.reductionPeaks[(size_t) ch] = block.reductionPeaks[ch];
    }

    const float skipBelow = envelopeSkipLevel (block.controls, block.settings, block.numSamples);
    if constexpr (Mode == RatioMode::standard)
        processStandard<Channels> (block, state, skipBelow);
    else
        processHighRatio<Channels, Mode> (block, state, skipBelow);

    linked.envelope = state.envelope;
    linked.gain = state.gain;
    linked.previousGainReductionDb = state.previousReduction;
    for (int ch = 0; ch < Channels; ++ch)
    {
        block.channels[ch].meanSquare = state.meanSquare[(size_t) ch];
        block.channels[ch].sidechainLowpass = state.sidechainLowpass[(size_t) ch];
        block.reductionPeaks[ch] = state.reductionPeaks[(size_t) ch];
    }
}

// One sample of the detector and the envelope; in "ALL IN" x is taken after the gain.
template <int Channels, RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE LinkedCompressor::Detection LinkedCompressor::detectAndFollow (const Block& block,
                                                                                      LoopState<Channels>& state, int i)
{
    const auto& controls = block.controls;
    const auto& model = block.settings.model;
    updateCachedCoefficients (controls.attackMs[i] * model.attackScale, controls.releaseMs[i] * model.releaseScale);

    // The high-pass works on the rectified signal: it blends the level with its part above a
    // one-pole low-pass, growing to 35 % level plus 75 % excess at 300 Hz.
    const float sidechainHz = controls.sidechainHz[i];
    const bool sidechainActive = sidechainHz > sidechainOffHz;
    if (sidechainActive)
        updateSidechainCoefficient (sidechainHz);
    const float h = clamp01 (sidechainHz / fullSidechainHz);
    const float p = sidechainLowpassCoefficient;
    const float r = rmsCoefficient;

    Detection detection { 0.0f, 0.0f, 0.0f, 0.0f, attackCoefficient, 0.0f };
    for (int ch = 0; ch < Channels; ++ch)
    {
        float x = block.wet[ch][i];
        if constexpr (Mode == RatioMode::allIn)
            x *= state.gain;

        auto& meanSquare = state.meanSquare[(size_t) ch];
        auto& sidechainLowpass = state.sidechainLowpass[(size_t) ch];
        const float a = std::min (std::abs (x), detectorInputCeiling);
        float d = a;
        if (sidechainActive)
        {
            sidechainLowpass = p * sidechainLowpass + (1.0f - p) * a;
            d = std::max ((1.0f - sidechainLevelCut * h) * a + sidechainExcessShare * h * std::max (a - sidechainLowpass, 0.0f),
                          0.0f);
        }

        meanSquare = r * meanSquare + (1.0f - r) * d * d;
        if (block.settings.rmsDetector)
            d = std::sqrt (std::max (meanSquare, 0.0f));
        d *= model.detectorGain;

        detection.rectifiedPeak = std::max (detection.rectifiedPeak, a);
        detection.largestMeanSquare = std::max (detection.largestMeanSquare, meanSquare);
        detection.level = std::max (detection.level, d);
    }

    // Louder programme, longer release: 70 ms at silence, 970 ms at full scale, before scaling.
    detection.releaseCoefficient =
        block.settings.autoRelease
            ? coefficientForMs (std::max ((autoReleaseMs + autoReleaseMsPerLevel * detection.level) * model.releaseScale,
                                          minimumTimeMs))
            : releaseCoefficient;

    const float envelopeCoefficient = state.envelope < detection.level ? attackCoefficient : detection.releaseCoefficient;
    state.envelope += (1.0f - envelopeCoefficient) * (detection.level - state.envelope);
    detection.envelope = state.envelope;
    return detection;
}

// The gain moves toward its target: with the attack coefficient while it falls, the release
// coefficient while it rises.
TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::smoothGain (float& gain, float targetGain, float attack, float release)
{
    const float gainCoefficient = targetGain < gain ? attack : release;
    gain += (1.0f - gainCoefficient) * (targetGain - gain);
}

// The gain on sample i of every channel; the colour stage reads the reduction, the meters the
// applied reduction.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::applyGain (const Block& block, LoopState<Channels>& state, int i,
                                                          float gain, float appliedDb, float targetDb)
{
    const bool unity = block.settings.unsmoothedRatio <= unityRatio;
    const float colourReductionDb = unity ? 0.0f : std::max (appliedDb, targetDb);
    for (int ch = 0; ch < Channels; ++ch)
    {
        block.wet[ch][i] *= gain;
        block.gainReduction[ch][i] = colourReductionDb;
        state.reductionPeaks[(size_t) ch] = std::max (state.reductionPeaks[(size_t) ch], appliedDb);
    }
    state.previousReduction = colourReductionDb;
}

// The "99:1" and "ALL IN" stages feed the reduction of each sample into the next: one loop, every
// step waiting on the one before ("ALL IN" also detects after the gain).
template <int Channels, RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::processHighRatio (const Block& block, LoopState<Channels>& state,
                                                                 float skipBelow)
{
    const auto& controls = block.controls;
    const auto& model = block.settings.model;
    const bool unity = block.settings.unsmoothedRatio <= unityRatio;

    for (int i = 0; i < block.numSamples; ++i)
    {
        const auto detection = detectAndFollow<Channels, Mode> (block, state, i);
        if (unity)
        {
            state.gain = 1.0f;
            applyGain (block, state, i, state.gain, 0.0f, 0.0f);
            continue;
        }

        const float levelDbValue = detection.envelope < skipBelow ? levelFloorDb : levelDb (detection.envelope);
        const auto outcome = highRatioEngine.process (
            Mode, { detection.rectifiedPeak, detection.largestMeanSquare, detection.level, levelDbValue,
                    controls.thresholdDb[i] + model.thresholdOffsetDb, controls.ratio[i], std::max (controls.ratio[i], 1.0f),
                    controls.attackMs[i], controls.releaseMs[i] * model.releaseScale, state.previousReduction });
        const float targetDb = outcome.targetReductionDb;
        smoothGain (state.gain, exactlyEqual (targetDb, 0.0f) ? 1.0f : gainOf (targetDb), detection.attackCoefficient,
                    outcome.releaseCoefficient);
        applyGain (block, state, i, state.gain, appliedOf (state.gain), targetDb);
    }
}

// In the standard engine nothing but the gain itself depends on the previous sample: the detector
// and the envelope of a stretch of samples first, then their levels and target gains, each
// logarithm and power independent of the others and taken a vector at a time, then the gain, which
// only waits on itself, then the applied reduction, a vector at a time again. Same kernels, same
// arithmetic per sample.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void LinkedCompressor::processStandard (const Block& block, LoopState<Channels>& state,
                                                                float skipBelow)
{
    static_assert (chunkLength % simd::lanes == 0);
    const auto& controls = block.controls;
    const auto& model = block.settings.model;
    const bool unity = block.settings.unsmoothedRatio <= unityRatio;
    const float kneeDb = std::max (model.widestKneeDb, 0.0f);

    for (int start = 0; start < block.numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, block.numSamples - start);
        for (int j = 0; j < length; ++j)
        {
            detections[(size_t) j] = detectAndFollow<Channels, RatioMode::standard> (block, state, start + j);
            envelopes[(size_t) j] = detections[(size_t) j].envelope;
        }

        if (unity)
        {
            state.gain = 1.0f;
            for (int j = 0; j < length; ++j)
                applyGain (block, state, start + j, state.gain, 0.0f, 0.0f);
            continue;
        }

        convertBody<Conversion::levelDb> (envelopes.data(), levelsDb.data(), length, skipBelow);
        for (int j = 0; j < length; ++j)
        {
            const int i = start + j;
            targetReductionsDb[(size_t) j] =
                controls.ratio[i] <= unityRatio
                    ? 0.0f
                    : staticGainReductionDb (levelsDb[(size_t) j], controls.thresholdDb[i] + model.thresholdOffsetDb, kneeDb,
                                             std::max (controls.ratio[i], 1.0f));
        }
        convertBody<Conversion::gainOfReduction> (targetReductionsDb.data(), targetGains.data(), length, 0.0f);
        for (int j = 0; j < length; ++j)
        {
            smoothGain (state.gain, targetGains[(size_t) j], detections[(size_t) j].attackCoefficient,
                        detections[(size_t) j].releaseCoefficient);
            gains[(size_t) j] = state.gain;
        }
        convertBody<Conversion::appliedReductionDb> (gains.data(), appliedReductionsDb.data(), length, 0.0f);
        for (int j = 0; j < length; ++j)
            applyGain (block, state, start + j, gains[(size_t) j], appliedReductionsDb[(size_t) j], targetReductionsDb[(size_t) j]);
    }
}
