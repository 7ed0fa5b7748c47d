/*
 * The colour stage's processing. prepare designs the tilt, the harmonic band-passes and the
 * shaper's low-pass for twice the base rate, then clears all state. applyNonlinearColourStage
 * upsamples the block, colours it and downsamples it back in place; before prepare it colours the
 * block directly at the base rate. colourBlock walks the block in chunks: it interpolates the
 * controls into the shared chunk and then runs one kernel, chosen by ratio mode and channel count.
 * The kernel's passes each read what the previous one wrote, while each ColourChannel carries
 * filter state and the last gain reduction across chunks and blocks.
 */
#include "ColourStage.h"

#include "ColourConstants.h"
#include "ColourControls.h"
#include "ColourFilters.h"
#include "ColourShaper.h"
#include "SkewedBiquadCascade.h"
#include "dsp/ParameterSnapshot.h"
#include "dsp/maths/Clamp.h"
#include "dsp/maths/FloatComparison.h"

#include <cmath>

namespace
{
using namespace ColourConstants;

using Pair = SkewedBiquadCascade<CascadeOutput::filtered>::Pair;

// The amount of a cascade whose filters' output goes on as it is.
constexpr auto noAmount = [] (int) { return 0.0; };

// The passes that depend on their own previous output (the shaper's low-pass, the harmonic
// layer's band-passes and the tilt) run sample by sample, both channels side by side; the filters
// two at a time, one a few samples behind the other (SkewedBiquadCascade).
TOLLOVANE_ALWAYS_INLINE Pair pairOf (const ColourChunk& chunk, ColourChunk::PerSample<double> ColourChunk::Channel::*values,
                                     int channels, size_t i)
{
    // With one channel the right lane repeats the left, so both lanes of a cascade carry the same
    // value and only lane 0 is ever written back.
    const double left = (chunk.channels[0].*values)[i];
    return Pair { left, channels > 1 ? (chunk.channels[1].*values)[i] : left };
}

// One-pole low-pass y = a y + (1 - a) x per channel, its state carried in colourLowpass across
// chunks. With a = 0.5, y = 0 and x = 1, two steps give 0.5, then 0.75.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void lowpassShaped (ColourChunk& chunk, ColourStage::ColourChannel* colour,
                                            float coefficient, int length)
{
    // The state is worked on locally for the whole chunk and is stored back only once, after the
    // loop.
    float lowpass[(size_t) Channels];
    for (int ch = 0; ch < Channels; ++ch)
        lowpass[ch] = colour[ch].colourLowpass;

    // Samples outer, channels inner: both channels advance one sample at a time.
    for (int i = 0; i < length; ++i)
    {
        for (int ch = 0; ch < Channels; ++ch)
        {
            auto& c = chunk.channels[(size_t) ch];
            lowpass[ch] = coefficient * lowpass[ch] + (1.0f - coefficient) * c.shaped[(size_t) i];
            c.lowpassed[(size_t) i] = lowpass[ch];
        }
    }

    for (int ch = 0; ch < Channels; ++ch)
        colour[ch].colourLowpass = lowpass[ch];
}

// The harmonic layer's and the tilt's filters run on every sample, also where "harm" is 0 and
// they add nothing: their state always follows the signal, so raising harm brings them in settled.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void bandLimitClipped (ColourChunk& chunk, ColourStage::ColourChannel* colour, int length)
{
    // With one channel, left and right are the same ColourChannel, so both lanes read and store
    // the same filters.
    auto& left = colour[0].glue.filters;
    auto& right = colour[Channels - 1].glue.filters;
    SkewedBiquadCascade<CascadeOutput::filtered> bandPass (left.highPassIn, right.highPassIn, left.lowPassIn, right.lowPassIn);

    // The clipped samples go through the high-pass and then the low-pass. With no amount the
    // filtered value itself lands in harmonicBand, ready for the tanh pass.
    bandPass.run (
        length, [&] (int k) { return pairOf (chunk, &ColourChunk::Channel::clipped, Channels, (size_t) k); }, noAmount,
        [&] (int k, Pair band) TOLLOVANE_ALWAYS_INLINE_LAMBDA
        {
            for (int ch = 0; ch < Channels; ++ch)
                chunk.channels[(size_t) ch].harmonicBand[(size_t) k] = band[ch];
        });

    bandPass.storeInto (left.highPassIn, right.highPassIn, left.lowPassIn, right.lowPassIn, Channels);
}

// The harmonic layer and the tilt; "harm" scales what they add. The output band-pass and the tilt
// run side by side, the tilt a lag behind; the band-pass's result, the tanh layer with the
// harmonics added, waits for the tilt in place of the tanh layer.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void addHarmonicsAndTilt (ColourChunk& chunk, ColourStage::ColourChannel* colour,
                                                  float* const* samples, int length)
{
    // The output band-pass (filtered) and the tilt (mixedIn, weighted by harm) run as two cascades
    // over the same steps.
    auto& leftGlue = colour[0].glue.filters;
    auto& rightGlue = colour[Channels - 1].glue.filters;
    auto& left = colour[0];
    auto& right = colour[Channels - 1];
    SkewedBiquadCascade<CascadeOutput::filtered> bandPass (leftGlue.highPassOut, rightGlue.highPassOut,
                                                           leftGlue.lowPassOut, rightGlue.lowPassOut);
    SkewedBiquadCascade<CascadeOutput::mixedIn> tilt (left.lowBell, right.lowBell, left.highShelf, right.highShelf);

    const auto amount = [&] (int k) { return (double) chunk.harmonicAmount[(size_t) k]; };
    const auto band = [&] (int k) { return pairOf (chunk, &ColourChunk::Channel::harmonicBand, Channels, (size_t) k); };
    const auto withTanhLayer = [&] (int k) { return pairOf (chunk, &ColourChunk::Channel::withTanhLayer, Channels, (size_t) k); };
    const auto addHarmonics = [&] (int k, Pair harmonics) TOLLOVANE_ALWAYS_INLINE_LAMBDA
    {
        // The harmonics are added at harm / 32. With harm 0.5 and a harmonic value of 0.2, this
        // adds 0.5 / 32 * 0.2 = 0.003125 to the tanh-layer sample.
        const Pair withHarmonics = withTanhLayer (k) + (amount (k) * harmonicLayerShare) * harmonics;
        for (int ch = 0; ch < Channels; ++ch)
            chunk.channels[(size_t) ch].withTanhLayer[(size_t) k] = withHarmonics[ch];
    };
    // The tilted result is rounded to float and written straight into the block being coloured.
    const auto write = [&] (int k, Pair tilted) TOLLOVANE_ALWAYS_INLINE_LAMBDA
    {
        for (int ch = 0; ch < Channels; ++ch)
            samples[ch][(size_t) k] = (float) tilted[ch];
    };

    // Step k of the band-pass is step k - lag of the tilt. From step 2 lag until the last sample
    // both cascades have both their filters running; the steps around that start and end them.
    constexpr int lag = SkewedBiquadCascade<CascadeOutput::filtered>::lag;
    // The loop takes length + 2 lag steps. The band-pass takes its steps 0 to length + lag - 1,
    // and the tilt takes its own steps 0 to length + lag - 1, starting lag steps later. Each
    // band-pass step therefore rewrites withTanhLayer ahead of the tilt's read of it.
    for (int k = 0; k < length + 2 * lag; ++k)
    {
        if (k >= 2 * lag && k < length)
        {
            bandPass.bothStep (k, band, noAmount, addHarmonics);
            tilt.bothStep (k - lag, withTanhLayer, amount, write);
            continue;
        }
        if (k < length + lag)
            bandPass.step (k, length, band, noAmount, addHarmonics);
        if (k >= lag)
            tilt.step (k - lag, length, withTanhLayer, amount, write);
    }

    // Both cascades hand their state back so the next chunk continues where this one stopped.
    bandPass.storeInto (leftGlue.highPassOut, rightGlue.highPassOut, leftGlue.lowPassOut, rightGlue.lowPassOut, Channels);
    tilt.storeInto (left.lowBell, right.lowBell, left.highShelf, right.highShelf, Channels);
}

// The order is fixed. shape fills shaped; the low-pass needs shaped; mixAndClip needs lowpassed;
// the band-pass needs clipped; the harmonic tanh needs harmonicBand; the last pass needs both
// harmonicBand and withTanhLayer.
template <RatioMode Mode, int Channels>
TOLLOVANE_ALWAYS_INLINE void colourChunkBody (ColourChunk& chunk, ColourStage::ColourChannel* colour,
                                              const ColourShaper::Settings& settings, float* const* samples, int length)
{
    for (int ch = 0; ch < Channels; ++ch)
        ColourShaper::shape<Mode> (chunk, chunk.channels[(size_t) ch], settings, length);

    lowpassShaped<Channels> (chunk, colour, settings.lowpassCoefficient, length);

    for (int ch = 0; ch < Channels; ++ch)
        ColourShaper::mixAndClip<Mode> (chunk, chunk.channels[(size_t) ch], length);

    bandLimitClipped<Channels> (chunk, colour, length);

    for (int ch = 0; ch < Channels; ++ch)
        ColourShaper::generateHarmonics (chunk.channels[(size_t) ch], colour[ch].glue, length);

    addHarmonicsAndTilt<Channels> (chunk, colour, samples, length);
}

using ChunkKernel = void (*) (SimdLevel, ColourChunk&, ColourStage::ColourChannel*, const ColourShaper::Settings&,
                               float* const*, int);

// One chunk, built for every instruction-set level.
template <RatioMode Mode, int Channels>
void colourChunk (SimdLevel level, ColourChunk& c, ColourStage::ColourChannel* ch, const ColourShaper::Settings& s,
                  float* const* x, int n)
{
    // The body is inlined into the build for each instruction-set level, and level picks which one
    // runs.
    simd::dispatch (level, [&] (auto) TOLLOVANE_ALWAYS_INLINE_LAMBDA { colourChunkBody<Mode, Channels> (c, ch, s, x, n); });
}

template <int Channels>
ChunkKernel kernelFor (RatioMode mode)
{
    // Any mode other than ninetyNine or allIn gets the standard kernel.
    if (mode == RatioMode::ninetyNine)
        return colourChunk<RatioMode::ninetyNine, Channels>;
    if (mode == RatioMode::allIn)
        return colourChunk<RatioMode::allIn, Channels>;
    return colourChunk<RatioMode::standard, Channels>;
}

} // namespace

void ColourStage::prepare (double sampleRate, int maxBlockSize)
{
    const double fs = std::max (sampleRate, 1.0);
    const double rate = std::max (oversampling * fs, lowestRateHz);

    oversampler.prepare (std::max (1, maxBlockSize));
    prepared = true;

    // The low-pass coefficient is exp(-2 pi 1900 / (2 fs)), without the 100 Hz floor. At 48 kHz
    // that is exp(-2 pi 1900 / 96000), about 0.883.
    colourLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * lowpassHz / std::max (oversampling * fs, 1.0));
    standardAtanOfSlope = MathKernels::Engine::atan (ColourShaper::standardSlope);
    standardTanhOfBias = MathKernels::Engine::tanh (ColourShaper::standardBias);

    for (auto& channel : colourChannel)
    {
        channel.lowBell.setCoefficients (ColourFilters::lowBell (rate));
        channel.highShelf.setCoefficients (ColourFilters::highShelf (rate));
        channel.glue.prepare (rate);
    }

    // Designing the filters leaves their old state behind, so everything is cleared afterwards.
    reset();
}

// Clears the signal state of each channel and of the oversampler.
void ColourStage::reset()
{
    for (auto& channel : colourChannel)
    {
        channel.lowBell.reset();
        channel.highShelf.reset();
        channel.glue.reset();
        channel.colourPreviousGainReductionDb = 0.0f;
        channel.colourLowpass = 0.0f;
    }

    oversampler.reset();
}

float ColourStage::getLatencySamples() const
{
    return prepared ? oversampler.getLatencySamples() : 0.0f;
}

void ColourStage::applyNonlinearColourStage (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& gainReduction,
                                             const std::vector<float>& harm, const std::vector<float>& attack,
                                             int numChannels, int numSamples, float colourAmount, RatioMode ratioMode)
{
    float* const* channels = wet.getArrayOfWritePointers();

    // Unprepared, total equals numSamples, so each control covers exactly one sample.
    if (! prepared)
    {
        colourBlock (channels, numChannels, numSamples, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
        return;
    }

    // Prepared, total is 2 numSamples, so each control covers two oversampled samples. That takes
    // the fast path of ColourControls::interpolate.
    oversampler.processSamplesUp (channels, numChannels, numSamples);
    // Pointers for both channels are taken even in mono; only the first numChannels are used.
    float* oversampled[2] = { oversampler.getOversampledChannel (0), oversampler.getOversampledChannel (1) };
    colourBlock (oversampled, numChannels, 2 * numSamples, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
    oversampler.processSamplesDown (channels, numChannels, numSamples);
}

void ColourStage::colourBlock (float* const* channels, int numChannels, int total, const juce::AudioBuffer<float>& gainReduction,
                               const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                               float colourAmount, RatioMode ratioMode)
{
    // numControls is at least 1 so the division cannot be by zero. For example, 1024 oversampled
    // samples over 512 controls give 2 samples per control.
    const int numControls = std::max (numSamples, 1);
    const int samplesPerControl = std::max (1, total / numControls);

    const ColourShaper::Settings settings { colourAmount, colourLowpassCoefficient, standardAtanOfSlope,
                                            standardTanhOfBias };
    // Any channel count other than 2 runs the one-channel kernel.
    const auto kernel = numChannels == 2 ? kernelFor<2> (ratioMode) : kernelFor<1> (ratioMode);

    // The block goes in chunks of at most ColourChunk::length, and the last one is shorter. For
    // example, 300 samples give 128, 128 and 44. With total 0 the loop does not run.
    for (int start = 0; start < total; start += ColourChunk::length)
    {
        const int length = std::min (ColourChunk::length, total - start);
        interpolateControls (harm.data(), attack.data(), numControls, samplesPerControl, start, length);

        // In mono samples[1] stays null; the one-channel kernel never reads it.
        float* samples[2] {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            samples[ch] = channels[ch] + start;
            readChannel (ch, samples[ch], gainReduction.getReadPointer (ch), numControls, samplesPerControl, start, length);
        }

        // The kernel works on the member chunk, so the controls and channels above must be filled
        // first.
        kernel (simdLevel, chunk, colourChannel, settings, samples, length);
    }
}

void ColourStage::interpolateControls (const float* harm, const float* attack, int numControls, int samplesPerControl,
                                       int start, int length)
{
    ColourControls::interpolate (harm, numControls, samplesPerControl, start, length, chunk.harmonicAmount.data());
    ColourControls::interpolate (attack, numControls, samplesPerControl, start, length, chunk.attackMs.data());

    // harm is scaled to 0..1 by its full amount. The chunk counts as zero only if every sample is
    // exactly 0, which lets mixAndClip skip the tanh layer.
    bool harmIsZero = true;
    for (int j = 0; j < length; ++j)
    {
        auto& amount = chunk.harmonicAmount[(size_t) j];
        amount = clamp01 (amount / ParameterSnapshot::harmAmountAtFull);
        harmIsZero = harmIsZero && exactlyEqual (amount, 0.0f);
    }
    chunk.harmIsZero = harmIsZero;
}

void ColourStage::readChannel (int channel, const float* samples, const float* reduction, int numControls,
                               int samplesPerControl, int start, int length)
{
    // Gain reduction per channel, interpolated onto the oversampled grid like the shared controls.
    auto& c = chunk.channels[(size_t) channel];
    ColourControls::interpolate (reduction, numControls, samplesPerControl, start, length, c.reductionDb.data());

    // Whole vectors: the lanes past the end get silence and are never written back.
    const int padded = (length + simd::lanes - 1) / simd::lanes * simd::lanes;
    std::copy (samples, samples + length, c.input.begin());
    std::fill (c.input.begin() + length, c.input.begin() + padded, 0.0f);
    std::fill (c.reductionDb.begin() + length, c.reductionDb.begin() + padded, 0.0f);

    // The movement of the reduction is measured from one oversampled sample to the next.
    auto& colour = colourChannel[channel];
    // previousReductionDb[j] is reductionDb[j - 1], and entry 0 comes from the previous chunk.
    // Readings of 3, 4 and 6 dB after a last value of 2 give previous values of 2, 3 and 4.
    c.previousReductionDb[0] = colour.colourPreviousGainReductionDb;
    std::copy (c.reductionDb.begin(), c.reductionDb.begin() + padded - 1, c.previousReductionDb.begin() + 1);
    // Only the last real sample is kept, never a padded zero. length is at least 1 here because
    // start < total.
    colour.colourPreviousGainReductionDb = c.reductionDb[(size_t) length - 1];
}
