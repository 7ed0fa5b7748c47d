/*
 * Colours the wet signal at twice the sample rate. The block is upsampled in place, and a
 * per-sample shaper runs on each oversampled channel. The result is then downsampled back into the
 * same block. The controls come in per base-rate sample: gain reduction per channel, harm and
 * attack. They are linearly interpolated onto the oversampled grid. Each channel keeps its own
 * state: the previous reduction that measures movement, a one-pole lowpass of the shaped signal, a
 * harmonic generator and two tilt biquads. prepare designs all of these at the oversampled rate
 * and must run before processing.
 */
#include "ColourStage.h"

#include "dsp/EngineModel.h"
#include "dsp/ParameterSnapshot.h"
#include "dsp/colour/ColourConstants.h"
#include "dsp/maths/FloatComparison.h"
#include "dsp/maths/MathKernels.h"

#include <cmath>

namespace reference
{
namespace
{
using namespace ColourConstants;

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

// Dividing through by a0 is required because Biquad::process assumes a0 = 1.
void setCoefficients (Biquad& filter, double b0, double b1, double b2, double a0, double a1, double a2)
{
    filter.b0 = b0 / a0;
    filter.b1 = b1 / a0;
    filter.b2 = b2 / a0;
    filter.a1 = a1 / a0;
    filter.a2 = a2 / a0;
}

// The tilt's broad bell: the audio-EQ cookbook's peaking equaliser, A = 10^(gain / 40).
void designLowBell (Biquad& filter, double rate)
{
    // For example, a gain of 6 dB gives A = 10^0.15, about 1.41.
    const double a = std::pow (10.0, tiltGainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * tiltBellHz / rate;
    const double alpha = std::sin (w0) / (2.0 * tiltBellQ);
    setCoefficients (filter, 1.0 + alpha * a, -2.0 * std::cos (w0), 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * std::cos (w0),
                     1.0 - alpha / a);
}

// The tilt's shelf: the audio-EQ cookbook's high shelf with alpha = sin(w0).
void designHighShelf (Biquad& filter, double rate)
{
    const double a = std::pow (10.0, tiltGainDb / 40.0);
    // The shelf corner is held below its share of the rate, but the lower bound wins over both
    // limits.
    const double f0 = std::max (lowestTiltShelfHz, std::min (tiltShelfShareOfRate * rate, tiltShelfHz));
    const double w0 = juce::MathConstants<double>::twoPi * f0 / rate;
    const double c = std::cos (w0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (a) * std::sin (w0);
    setCoefficients (filter, a * ((a + 1.0) + (a - 1.0) * c + twoSqrtAAlpha), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                     a * ((a + 1.0) + (a - 1.0) * c - twoSqrtAAlpha), (a + 1.0) - (a - 1.0) * c + twoSqrtAAlpha,
                     2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - twoSqrtAAlpha);
}
} // namespace

template <typename Kernels>
void ColourStage<Kernels>::prepare (double sampleRate, int maxBlockSize)
{
    // Flooring at 1 keeps the divisions and exp below finite for a zero or negative rate.
    const double fs = std::max (sampleRate, 1.0);
    // The filter design rate has its own floor, lowestRateHz, while the lowpass coefficient below
    // floors only at 1.
    const double rate = std::max (oversampling * fs, lowestRateHz);

    // Always two channels: mono only means "use the first one".
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    // Sized for maxBlockSize base-rate samples; numChannels passed to processing must not exceed
    // 2, because both the oversampler and colourChannel hold two.
    oversampler->initProcessing ((size_t) std::max (1, maxBlockSize));

    // This is a pole of e^(-2 pi fc / rate); the closer it is to 1, the lower the corner.
    colourLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * lowpassHz / std::max (oversampling * fs, 1.0));

    for (auto& channel : colourChannel)
    {
        designLowBell (channel.lowBell, rate);
        designHighShelf (channel.highShelf, rate);
        channel.glue.prepare (rate);
    }

    reset();
}

template <typename Kernels>
void ColourStage<Kernels>::reset()
{
    for (auto& channel : colourChannel)
    {
        channel.lowBell.reset();
        channel.highShelf.reset();
        channel.glue.reset();
        // After a reset, the first sample measures its movement against 0 dB.
        channel.colourPreviousGainReductionDb = 0.0f;
        channel.colourLowpass = 0.0f;
    }

    // reset() may run before prepare(), when no oversampler exists yet.
    if (oversampler != nullptr)
        oversampler->reset();
}

template <typename Kernels>
float ColourStage<Kernels>::getLatencySamples() const
{
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

template <typename Kernels>
void ColourStage<Kernels>::applyNonlinearColourStage (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& gainReduction,
                                             const std::vector<float>& harm, const std::vector<float>& attack,
                                             int numChannels, int numSamples, float colourAmount, RatioMode ratioMode)
{
    auto block = juce::dsp::AudioBlock<float> (wet).getSubsetChannelBlock (0, (size_t) numChannels)
                     .getSubBlock (0, (size_t) numSamples);

    // Without prepare() there is no oversampler, and the shaper runs at the base rate.
    if (oversampler == nullptr)
    {
        colourBlock (block, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
        return;
    }

    // processSamplesUp returns a block of twice the length; processSamplesDown then writes the
    // result back into block.
    auto up = oversampler->processSamplesUp (block);
    colourBlock (up, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
    oversampler->processSamplesDown (block);
}

template <typename Kernels>
void ColourStage<Kernels>::colourBlock (juce::dsp::AudioBlock<float>& block, const juce::AudioBuffer<float>& gainReduction,
                               const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                               float colourAmount, RatioMode ratioMode)
{
    // Flooring at 1 avoids dividing by zero and keeps the index range below non-empty.
    const int n = std::max (numSamples, 1);
    const int total = (int) block.getNumSamples();
    // Normally 2; for example, 512 oversampled samples over 256 controls.
    const float samplesPerControl = (float) std::max (1, total / n);

    for (int i = 0; i < total; ++i)
    {
        // The controls arrive per base-rate sample; interpolate them onto the oversampled grid.
        const float m = (float) i / samplesPerControl;
        // For example, i = 5 with 2 samples per control gives m = 2.5, k = 2, k1 = 3 and f = 0.5,
        // halfway between controls 2 and 3. At the end, k1 stays at n - 1, so the last control is
        // held.
        const int k = juce::jlimit (0, n - 1, (int) std::floor (m));
        const int k1 = std::min (k + 1, n - 1);
        const float f = m - (float) k;
        const auto interpolate = [k, k1, f] (const float* values) { return values[k] + (values[k1] - values[k]) * f; };

        // The harm amount is rescaled so that harmAmountAtFull maps to 1, then clamped to 0..1.
        const float harmonicAmount = clamp01 (interpolate (harm.data()) / ParameterSnapshot::harmAmountAtFull);
        const float attackMs = interpolate (attack.data());

        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            float* samples = block.getChannelPointer (ch);
            const float reductionDb = interpolate (gainReduction.getReadPointer ((int) ch));
            samples[i] = shape (colourChannel[ch], samples[i], reductionDb, harmonicAmount, attackMs, colourAmount,
                                ratioMode);
        }
    }
}

template <typename Kernels>
float ColourStage<Kernels>::softClip (float y)
{
    // Non-finite input returns 0, so NaN or infinity never reaches the channel's filter states.
    if (! std::isfinite (y))
        return 0.0f;
    // Clipping before the cubic bounds the output whatever the input level.
    const float clipped = juce::jlimit (-softClipLimit, softClipLimit, softClipGain * y);
    return clipped - softClipCubic * clipped * clipped * clipped;
}

template <typename Kernels>
float ColourStage<Kernels>::shape (ColourChannel& channel, float t, float reductionDb, float harmonicAmount, float attackMs,
                          float colourAmount, RatioMode ratioMode)
{
    const auto& engine = EngineModel::forRatioMode (ratioMode).shaper;

    // The reduction depth, attack slowness and signal level are each mapped to 0..1. A negative
    // reduction counts as no depth, and the movement is capped at 1.
    const float hG = clamp01 (reductionDb / reductionDepthRangeDb);
    const float aN = clamp01 (attackMs / attackSlownessRangeMs);
    const float u = std::min (std::abs (reductionDb - channel.colourPreviousGainReductionDb) / reductionMovementRangeDb, 1.0f);
    const float v = clamp01 (inputLevelGain * std::abs (t));

    // Drive of the shaper: the signal level, the depth and movement of the reduction, the attack,
    // weighted per engine; a weight of 0 leaves its term out.
    float driveSum = engine.driveByInputLevel * v + engine.driveByReductionDepth * hG;
    if (! exactlyEqual (engine.driveByReductionMovement, 0.0f))
        driveSum += engine.driveByReductionMovement * u;
    if (! exactlyEqual (engine.driveByAttackSlowness, 0.0f))
        driveSum += engine.driveByAttackSlowness * aN;
    const float b = clamp01 (driveSum);

    // base + byDrive * b; a zero byDrive returns base untouched.
    const auto linearInDrive = [b] (float base, float byDrive) { return ! exactlyEqual (byDrive, 0.0f) ? base + byDrive * b : base; };
    const float slope = linearInDrive (engine.slopeBase, engine.slopeByDrive);
    const float biasBase = linearInDrive (engine.biasBase, engine.biasByDrive);
    const float driveBoost = linearInDrive (engine.driveBoostBase, engine.driveBoostByDrive);
    // Two forms: when wetFollowShare is non-zero, the wet share follows the depth and movement of
    // the reduction; otherwise it is colourAmount plus a fixed lift.
    const float wetAmount = ! exactlyEqual (engine.wetFollowShare, 0.0f)
                                ? engine.wetShare * colourAmount
                                      + (engine.wetFollowShare * colourAmount + engine.wetFollowLift)
                                            * clamp01 (engine.wetFollowByDepth * hG + engine.wetFollowByMovement * u)
                                : colourAmount + engine.wetLift;

    const float q = 1.0f + inputDrivePerDepth * hG; // input drive grows with the gain reduction

    // Dividing by atan(slope) makes a equal 1 where q * t = 1.
    const float a = Kernels::atan (q * t * slope) / Kernels::atan (slope);
    const float bias = biasScale * biasBase;
    // Subtracting tanh(bias) keeps s at exactly 0 for zero input despite the bias.
    const float s = Kernels::tanh (q * t * engine.tanhGain + bias) - Kernels::tanh (bias);
    // A tanhBlend of 0 gives the atan curve, and 1 gives the biased tanh.
    const float w = a + engine.tanhBlend * (s - a);

    channel.colourLowpass = colourLowpassCoefficient * channel.colourLowpass + (1.0f - colourLowpassCoefficient) * w;
    // e follows the slow part of w, so w - e below is its fast part, the edge.
    const float e = channel.colourLowpass;

    const float k2 = engine.edgeByDrive * b + engine.edgeBase;
    const float f1 = Kernels::tanh ((drivenTanhGain * q * driveBoost + 1.0f) * w + k2 * (w - e));
    const float f2 = Kernels::tanh (plainTanhGain * w);
    // The shaped signal is blended in by wetAmount; with wetAmount 0, y is t before the soft clip.
    const float y = t + wetAmount * ((engine.biteByDrive * b + engine.biteBase) * (f1 - f2) + w + (edgeMixPerEdge * k2 + edgeMix) * (w - e) - t);

    const double l = softClip (y);
    // Stored for the next oversampled sample, where consecutive values are interpolated, so
    // movement is measured per oversampled step.
    channel.colourPreviousGainReductionDb = reductionDb;

    // The harmonic layer and the tilt run in double precision, on every sample: harm only scales
    // what they add.
    const double h = harmonicAmount;
    const double o1 = l + h * tanhLayerShare * (Kernels::tanhInDouble (tanhLayerGain * l) / tanhLayerGain - l)
                      + h * harmonicLayerShare * channel.glue.process (l);
    // With h = 1, o2 is the bell's full output and o3 the shelf's; with h = 0, o3 equals l
    // exactly.
    const double o2 = o1 + h * (channel.lowBell.process (o1) - o1);
    const double o3 = o2 + h * (channel.highShelf.process (o2) - o2);
    return (float) o3;
}
// Only these two kernel sets are instantiated; any other Kernels fails to link.
template class ColourStage<MathKernels::Library>;
template class ColourStage<MathKernels::Fast>;
} // namespace reference
