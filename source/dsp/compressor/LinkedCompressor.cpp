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
    return Kernels::exp (-1.0 / (seconds * sampleRate));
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
    auto* const* wet = block.wet;
    auto* const* gainReduction = block.gainReduction;
    const int numSamples = block.numSamples;
    const auto& controls = block.controls;
    const auto& settings = block.settings;
    auto* channels = block.channels;
    auto* reductionPeaks = block.reductionPeaks;
    const auto& model = settings.model;
    const bool unity = settings.unsmoothedRatio <= unityRatio;
    const float skipBelow = envelopeSkipLevel (controls, settings, numSamples);
    const float r = rmsCoefficient;

    // The linked state in registers for the sub-block; per-channel detector states likewise.
    auto& linked = channels[0];
    float envelope = linked.envelope, gain = linked.gain, previousReduction = linked.previousGainReductionDb;
    float meanSquare[(size_t) Channels], sidechainLowpass[(size_t) Channels], peaks[(size_t) Channels];
    for (int ch = 0; ch < Channels; ++ch)
    {
        meanSquare[ch] = channels[ch].meanSquare;
        sidechainLowpass[ch] = channels[ch].sidechainLowpass;
        peaks[ch] = reductionPeaks[ch];
    }

    // One sample of the detector and the envelope; in "ALL IN" x is taken after the gain.
    const auto detectAndFollow = [&] (int i, float linkedGain)
    {
        updateCachedCoefficients (controls.attackMs[i] * model.attackScale, controls.releaseMs[i] * model.releaseScale);

        // The high-pass works on the rectified signal: it blends the level with its part above a
        // one-pole low-pass, growing to 35 % level plus 75 % excess at 300 Hz.
        const float sidechainHz = controls.sidechainHz[i];
        const bool sidechainActive = sidechainHz > sidechainOffHz;
        if (sidechainActive)
            updateSidechainCoefficient (sidechainHz);
        const float h = clamp01 (sidechainHz / fullSidechainHz);
        const float p = sidechainLowpassCoefficient;

        Detection detection { 0.0f, 0.0f, 0.0f, 0.0f, attackCoefficient, 0.0f };
        for (int ch = 0; ch < Channels; ++ch)
        {
            float x = wet[ch][i];
            if constexpr (Mode == RatioMode::allIn)
                x *= linkedGain;

            const float a = std::min (std::abs (x), detectorInputCeiling);
            float d = a;
            if (sidechainActive)
            {
                sidechainLowpass[ch] = p * sidechainLowpass[ch] + (1.0f - p) * a;
                d = std::max ((1.0f - sidechainLevelCut * h) * a
                                  + sidechainExcessShare * h * std::max (a - sidechainLowpass[ch], 0.0f),
                              0.0f);
            }

            meanSquare[ch] = r * meanSquare[ch] + (1.0f - r) * d * d;
            if (settings.rmsDetector)
                d = std::sqrt (std::max (meanSquare[ch], 0.0f));
            d *= model.detectorGain;

            detection.rectifiedPeak = std::max (detection.rectifiedPeak, a);
            detection.largestMeanSquare = std::max (detection.largestMeanSquare, meanSquare[ch]);
            detection.level = std::max (detection.level, d);
        }

        // Louder programme, longer release: 70 ms at silence, 970 ms at full scale, before scaling.
        detection.releaseCoefficient =
            settings.autoRelease
                ? coefficientForMs (std::max ((autoReleaseMs + autoReleaseMsPerLevel * detection.level) * model.releaseScale,
                                              minimumTimeMs))
                : releaseCoefficient;

        const float envelopeCoefficient = envelope < detection.level ? attackCoefficient : detection.releaseCoefficient;
        envelope += (1.0f - envelopeCoefficient) * (detection.level - envelope);
        detection.envelope = envelope;
        return detection;
    };

    const auto standardReduction = [&] (int i, float levelDbValue)
    {
        return controls.ratio[i] <= unityRatio
                   ? 0.0f
                   : staticGainReductionDb (levelDbValue, controls.thresholdDb[i] + model.thresholdOffsetDb,
                                            std::max (model.widestKneeDb, 0.0f),
                                            std::max (controls.ratio[i], 1.0f));
    };

    const auto applyGain = [&] (int i, float applied, float reductionDb)
    {
        const float colourReduction = unity ? 0.0f : std::max (applied, reductionDb);
        for (int ch = 0; ch < Channels; ++ch)
        {
            wet[ch][i] *= gain;
            gainReduction[ch][i] = colourReduction;
            peaks[ch] = std::max (peaks[ch], applied);
        }
        previousReduction = colourReduction;
    };

    const auto smoothGain = [&] (float targetGain, float attack, float release)
    {
        const float gainCoefficient = targetGain < gain ? attack : release;
        gain += (1.0f - gainCoefficient) * (targetGain - gain);
    };

    if constexpr (Mode != RatioMode::standard)
    {
        // The "99:1" and "ALL IN" stages feed the reduction of each sample into the next: one
        // loop, every step waiting on the one before ("ALL IN" also detects after the gain).
        for (int i = 0; i < numSamples; ++i)
        {
            const auto detection = detectAndFollow (i, gain);
            const float levelDbValue = detection.envelope < skipBelow ? levelFloorDb : levelDb (detection.envelope);
            float reductionDb = 0.0f;
            if (unity)
            {
                gain = 1.0f;
            }
            else
            {
                const auto outcome = highRatioEngine.process (
                    Mode, { detection.rectifiedPeak, detection.largestMeanSquare, detection.level, levelDbValue,
                            controls.thresholdDb[i] + model.thresholdOffsetDb, controls.ratio[i],
                            std::max (controls.ratio[i], 1.0f), controls.attackMs[i],
                            controls.releaseMs[i] * model.releaseScale, previousReduction });
                reductionDb = outcome.targetReductionDb;
                smoothGain (exactlyEqual (reductionDb, 0.0f) ? 1.0f : gainOf (reductionDb), detection.attackCoefficient,
                            outcome.releaseCoefficient);
            }
            applyGain (i, unity ? 0.0f : appliedOf (gain), reductionDb);
        }
    }
    else
    {
        // In the standard engine nothing but the gain itself depends on the previous sample: the
        // detector and the envelope of a stretch of samples first, then their levels and target
        // gains, each logarithm and power independent of the others and taken a vector at a time,
        // then the gain, which only waits on itself, then the applied reduction, a vector at a
        // time again. Same kernels, same arithmetic per sample.
        static_assert (chunkLength % simd::lanes == 0);
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int length = std::min (chunkLength, numSamples - start);
            for (int j = 0; j < length; ++j)
                detections[(size_t) j] = detectAndFollow (start + j, gain);

            if (unity)
            {
                gain = 1.0f;
                for (int j = 0; j < length; ++j)
                    applyGain (start + j, 0.0f, 0.0f);
                continue;
            }

            // Each array holds one quantity after another, so the passes take no more memory than
            // before: the envelopes wait in gains, their levels in reductions.
            for (int j = 0; j < length; ++j)
                gains[(size_t) j] = detections[(size_t) j].envelope;
            convertBody<Conversion::levelDb> (gains.data(), reductions.data(), length, skipBelow);
            for (int j = 0; j < length; ++j)
                reductions[(size_t) j] = standardReduction (start + j, reductions[(size_t) j]);
            convertBody<Conversion::gainOfReduction> (reductions.data(), targetGains.data(), length, 0.0f);
            for (int j = 0; j < length; ++j)
            {
                smoothGain (targetGains[(size_t) j], detections[(size_t) j].attackCoefficient,
                            detections[(size_t) j].releaseCoefficient);
                gains[(size_t) j] = gain;
            }
            auto& appliedReductions = targetGains; // spent
            convertBody<Conversion::appliedReductionDb> (gains.data(), appliedReductions.data(), length, 0.0f);
            for (int j = 0; j < length; ++j)
            {
                gain = gains[(size_t) j];
                applyGain (start + j, appliedReductions[(size_t) j], reductions[(size_t) j]);
            }
        }
    }

    linked.envelope = envelope;
    linked.gain = gain;
    linked.previousGainReductionDb = previousReduction;
    for (int ch = 0; ch < Channels; ++ch)
    {
        channels[ch].meanSquare = meanSquare[ch];
        channels[ch].sidechainLowpass = sidechainLowpass[ch];
        reductionPeaks[ch] = peaks[ch];
    }
}
