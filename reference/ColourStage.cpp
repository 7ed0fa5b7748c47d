/*
 * Adds the engine's nonlinear colour to the compressed wet signal, normally at twice the sample
 * rate through a two-channel oversampler. applyNonlinearColourStage upsamples the block,
 * colourBlock interpolates the per-sample controls (each channel's gain reduction, the harm
 * amount, the attack time) onto the finer grid, and shape sends each sample through a
 * drive-dependent atan/tanh blend, an edge term from a one-pole low-pass, a soft clip and a
 * harmonic and tilt layer scaled by harm. Each channel keeps its filter states and its previous
 * reduction in colourChannel, so prepare must run first to set the rates, and reset clears that
 * history.
 */
#include "ColourStage.h"

#include "dsp/maths/Clamp.h"
#include "dsp/colour/ColourFilters.h"
#include "dsp/EngineModel.h"
#include "dsp/maths/FloatComparison.h"

#include <cmath>

namespace reference
{
namespace
{
// Corner of the one-pole low-pass inside shape; prepare turns it into a coefficient at the
// oversampled rate.
constexpr double lowpassHz = 1900.0;
constexpr float harmonicScale = 0.8f; // the harm amount 0..0.8 becomes 0..1
} // namespace

// Everything here is set for the oversampled rate: at 48 kHz, rate is 96 kHz and the low-pass
// coefficient is exp(-2π·1900/96000) ≈ 0.883. The sample rate is floored at 1 Hz and the filter
// rate at 100 Hz, so a zero rate still gives finite coefficients.
template <typename Kernels>
void ColourStage<Kernels>::prepare (double sampleRate, int maxBlockSize)
{
    const double fs = std::max (sampleRate, 1.0);
    const double rate = std::max (2.0 * fs, 100.0);

    // Always two channels: mono only means "use the first one".
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler->initProcessing ((size_t) std::max (1, maxBlockSize));

    colourLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * lowpassHz / std::max (2.0 * fs, 1.0));

    for (auto& channel : colourChannel)
    {
        channel.lowBell.setCoefficients (ColourFilters::lowBell (rate));
        channel.highShelf.setCoefficients (ColourFilters::highShelf (rate));
        channel.glue.prepare (rate);
    }

    // Clears the filter and oversampler history so the first block hears no state from an earlier
    // rate.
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
        channel.colourPreviousGainReductionDb = 0.0f;
        channel.colourLowpass = 0.0f;
    }

    if (oversampler != nullptr)
        oversampler->reset();
}

template <typename Kernels>
float ColourStage<Kernels>::getLatencySamples() const
{
    // Zero until prepare has built the oversampler, which matches the base-rate path that
    // applyNonlinearColourStage takes until then.
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

template <typename Kernels>
void ColourStage<Kernels>::applyNonlinearColourStage (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& gainReduction,
                                             const std::vector<float>& harm, const std::vector<float>& attack,
                                             int numChannels, int numSamples, float colourAmount, RatioMode ratioMode)
{
    auto block = juce::dsp::AudioBlock<float> (wet).getSubsetChannelBlock (0, (size_t) numChannels)
                     .getSubBlock (0, (size_t) numSamples);

    // Without an oversampler the colour runs at the base rate, where colourBlock finds one control
    // per sample.
    if (oversampler == nullptr)
    {
        colourBlock (block, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
        return;
    }

    auto up = oversampler->processSamplesUp (block);
    colourBlock (up, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
    oversampler->processSamplesDown (block);
}

template <typename Kernels>
void ColourStage<Kernels>::colourBlock (juce::dsp::AudioBlock<float>& block, const juce::AudioBuffer<float>& gainReduction,
                               const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                               float colourAmount, RatioMode ratioMode)
{
    const int n = std::max (numSamples, 1);
    const int total = (int) block.getNumSamples();
    // Oversampled samples per control value: with numSamples 64 the upsampled block has 128
    // samples, so this is 2. Because n is at least 1, an empty block never divides by zero.
    const float samplesPerControl = (float) std::max (1, total / n);

    for (int i = 0; i < total; ++i)
    {
        // The controls arrive per base-rate sample; interpolate them onto the oversampled grid.
        const float m = (float) i / samplesPerControl;
        // With 2 samples per control, i = 3 gives m = 1.5, k = 1, k1 = 2 and f = 0.5, halfway
        // between controls 1 and 2. Past the last control, k1 is clamped to k, so the last value
        // is held.
        const int k = juce::jlimit (0, n - 1, (int) std::floor (m));
        const int k1 = std::min (k + 1, n - 1);
        const float f = m - (float) k;
        const auto interpolate = [k, k1, f] (const float* values) { return values[k] + (values[k1] - values[k]) * f; };

        // Rescaled by 0.8 and clamped, so a harm of 0.4 becomes 0.5 and anything at or above 0.8
        // becomes 1.
        const float harmonicAmount = clamp01 (interpolate (harm.data()) / harmonicScale);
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
    // A non-finite sample is silenced here, before it can reach the glue and filter states below.
    if (! std::isfinite (y))
        return 0.0f;
    const float clipped = juce::jlimit (-1.4f, 1.4f, 0.92f * y);
    // Scaled by 0.92 and clamped to ±1.4 before the cubic, so the output stays within about ±1.167
    // (1.4 − 0.085·1.4³). The curve still rises at the clamp, where its slope is 1 − 0.255·1.96 ≈
    // 0.5.
    return clipped - 0.085f * clipped * clipped * clipped;
}

template <typename Kernels>
float ColourStage<Kernels>::shape (ColourChannel& channel, float t, float reductionDb, float harmonicAmount, float attackMs,
                          float colourAmount, RatioMode ratioMode)
{
    const auto& engine = EngineModel::forRatioMode (ratioMode).shaper;

    // Each control is normalised to 0..1. For example, 12 dB of reduction gives hG = 0.5 and an
    // input drive q of 1.275. u measures how far the reduction moved since the previous sample.
    const float hG = clamp01 (reductionDb / 24.0f);
    const float aN = clamp01 (attackMs / 35.0f);
    const float u = std::min (std::abs (reductionDb - channel.colourPreviousGainReductionDb) / 6.0f, 1.0f);
    const float v = clamp01 (1.35f * std::abs (t));

    // Drive of the shaper: the signal level, the depth and movement of the reduction, the attack,
    // weighted per engine; a weight of 0 leaves its term out.
    float driveSum = engine.driveByInputLevel * v + engine.driveByReductionDepth * hG;
    if (! exactlyEqual (engine.driveByReductionMovement, 0.0f))
        driveSum += engine.driveByReductionMovement * u;
    if (! exactlyEqual (engine.driveByAttackSlowness, 0.0f))
        driveSum += engine.driveByAttackSlowness * aN;
    const float b = clamp01 (driveSum);

    const auto linearInDrive = [b] (float base, float byDrive) { return ! exactlyEqual (byDrive, 0.0f) ? base + byDrive * b : base; };
    const float slope = linearInDrive (engine.slopeBase, engine.slopeByDrive);
    const float biasBase = linearInDrive (engine.biasBase, engine.biasByDrive);
    const float driveBoost = linearInDrive (engine.driveBoostBase, engine.driveBoostByDrive);
    // Engines with a follow share get a wet amount that rises with the depth and movement of the
    // reduction; the others use the colour amount plus a fixed lift.
    const float wetAmount = ! exactlyEqual (engine.wetFollowShare, 0.0f)
                                ? engine.wetShare * colourAmount
                                      + (engine.wetFollowShare * colourAmount + engine.wetFollowLift)
                                            * clamp01 (engine.wetFollowByDepth * hG + engine.wetFollowByMovement * u)
                                : colourAmount + engine.wetLift;

    const float q = 1.0f + 0.55f * hG; // input drive grows with the gain reduction

    // Dividing by atan(slope) maps a full-scale input with no reduction to 1 whatever the slope.
    // Subtracting tanh(bias) keeps silence at zero output despite the bias.
    const float a = Kernels::atan (q * t * slope) / Kernels::atan (slope);
    const float bias = 0.016f * biasBase;
    const float s = Kernels::tanh (q * t * engine.tanhGain + bias) - Kernels::tanh (bias);
    const float w = a + engine.tanhBlend * (s - a);

    // w − e is the shaped signal's content above about 1.9 kHz, which k2 adds back as edge.
    channel.colourLowpass = colourLowpassCoefficient * channel.colourLowpass + (1.0f - colourLowpassCoefficient) * w;
    const float e = channel.colourLowpass;

    const float k2 = engine.edgeByDrive * b + engine.edgeBase;
    const float f1 = Kernels::tanh ((0.3f * q * driveBoost + 1.0f) * w + k2 * (w - e));
    const float f2 = Kernels::tanh (0.95f * w);
    // With wetAmount 0 the bracket cancels and y is the input t; the engine's terms only add their
    // difference from t, scaled by wetAmount.
    const float y = t + wetAmount * ((engine.biteByDrive * b + engine.biteBase) * (f1 - f2) + w + (0.16f * k2 + 0.18f) * (w - e) - t);

    const double l = softClip (y);
    // Stored after use, so the next sample's u measures the change from this one.
    channel.colourPreviousGainReductionDb = reductionDb;

    // The harmonic layer and the tilt run in double precision, on every sample: harm only scales
    // what they add.
    const double h = harmonicAmount;
    // With h of 0 each layer adds nothing and o3 is l, yet the glue and both filters still process
    // every sample, so their state is current when harm rises.
    const double o1 = l + (h / 8.0) * (std::tanh (1.2 * l) / 1.2 - l) + (h / 32.0) * channel.glue.process (l);
    const double o2 = o1 + h * (channel.lowBell.process (o1) - o1);
    const double o3 = o2 + h * (channel.highShelf.process (o2) - o2);
    return (float) o3;
}
// Explicit instantiations for both kernel sets, so the template bodies defined in this file can be
// linked from elsewhere.
template class ColourStage<MathKernels::Library>;
template class ColourStage<MathKernels::Fast>;
} // namespace reference
