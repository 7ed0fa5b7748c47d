/*
 * Runs one sub-block through the chain: input copy, linked compressor, colour stage, width,
 * makeup, dry/wet mix, limiter and output. prepare() sizes every buffer once and seeds the
 * smoothers at the snapshot's values. processSubBlock() sets the smoother targets, renders
 * per-sample controls that the compressor and colour stage read, and reads the end-of-block values
 * of the other smoothers. Peaks of the input, output and reduction feed the meter readings.
 */
#include "FourEngineCompressor.h"

#include "MeterScale.h"
#include "PipelineConstants.h"
#include "dsp/maths/Clamp.h"

#include <cmath>

namespace
{
using namespace PipelineConstants;

// The smoother's values for the next numSamples samples, as numSamples calls of getNextValue()
// would return them.
void render (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, float* values, int numSamples)
{
    // A settled smoother is filled with its target, which is what every getNextValue() call would
    // return.
    if (! smoother.isSmoothing())
    {
        std::fill (values, values + numSamples, smoother.getTargetValue());
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        values[i] = smoother.getNextValue();
}

// The loop stops once the ramp ends, since further calls would not change the value.
void advance (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, int numSamples)
{
    for (int i = 0; i < numSamples && smoother.isSmoothing(); ++i)
        smoother.getNextValue();
}
} // namespace

void FourEngineCompressor::prepare (double newSampleRate, int newMaxBlockSize, int newNumChannels,
                                    const ParameterSnapshot& snapshot)
{
    // A rate of at least 1 keeps the one-pole exponents and ramp lengths finite.
    sampleRate = std::max (newSampleRate, 1.0);
    numChannels = juce::jlimit (1, maxChannels, newNumChannels);
    maxBlockSize = std::max (1, newMaxBlockSize);

    // Buffers always hold maxChannels channels, so any channel count in range later needs no
    // allocation, and setSize runs only when the shape differs.
    for (auto* buffer : { &dryBuffer, &wetBuffer, &gainReductionBuffer })
        if (buffer->getNumChannels() != maxChannels || buffer->getNumSamples() != maxBlockSize)
            buffer->setSize (maxChannels, maxBlockSize);
    for (auto* values : { &thresholdPerSample, &attackPerSample, &releasePerSample, &ratioPerSample,
                          &sidechainPerSample, &harmPerSample })
        values->resize ((size_t) maxBlockSize);

    colourStage.prepare (sampleRate, maxBlockSize);

    // Its gains start at the current mix, like the smoothers, instead of gliding there from 100 %.
    mixer.setWetMixProportion (clamp01 (snapshot.mix));
    // The dry path is delayed by the colour stage's latency, rounded and capped at
    // maxMixerLatencySamples. For example, 2.6 samples becomes 3. The proportion is set above
    // first, because prepare() resets the gains onto it.
    mixer.prepare (sampleRate, maxBlockSize, std::min (juce::roundToInt (colourStage.getLatencySamples()), maxMixerLatencySamples));

    const std::pair<LinearSmoother*, float> seeds[] = {
        { &thresholdSmoother, snapshot.thresholdDb },
        { &attackSmoother, snapshot.attackMs },
        { &releaseSmoother, snapshot.releaseMs },
        { &ratioSmoother, snapshot.ratio },
        { &mixSmoother, clamp01 (snapshot.mix) },
        { &makeupSmoother, snapshot.makeupDb },
        { &widthSmoother, juce::jlimit (0.0f, widestWidth, snapshot.width) },
        { &sidechainSmoother, snapshot.sidechainHpHz },
        { &harmSmoother, snapshot.harmAmount },
    };
    for (auto& [smoother, value] : seeds)
    {
        // The ramp length is set first, then setCurrentAndTargetValue places the smoother on the
        // snapshot value so that nothing glides at start-up.
        smoother->reset (sampleRate, smoothingSeconds);
        smoother->setCurrentAndTargetValue (value);
    }

    // One-pole low-pass coefficient a = exp(-2π·f/fs). For 160 Hz at 48 kHz, a ≈ 0.979.
    sideLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * sideLowpassHz / sampleRate);
    linkedCompressor.prepare (sampleRate);

    makeup.prepare (sampleRate, snapshot.autoMakeup);
    limiter.prepare (sampleRate, snapshot.autoMakeup);

    reset();
}

void FourEngineCompressor::reset()
{
    for (auto& state : channelState)
        state = EngineChannelState {};

    linkedCompressor.reset();
    colourStage.reset();
    mixer.reset();
    makeup.reset();
    limiter.reset();
}

int FourEngineCompressor::getLatencySamples() const
{
    // The dry delay inside the mixer only aligns dry with wet, so only the colour stage and the
    // limiter's lookahead add to the reported latency.
    return juce::roundToInt (colourStage.getLatencySamples()) + limiter.getLatencySamples();
}

MeterScale::Readings FourEngineCompressor::processSubBlock (juce::AudioBuffer<float>& view, int channels, int numSamples,
                                                            const ParameterSnapshot& snapshot)
{
    // An empty or oversized sub-block returns empty readings and leaves view untouched.
    if (numSamples > maxBlockSize || numSamples <= 0)
        return {};

    const int c = juce::jlimit (1, maxChannels, channels);
    const auto model = EngineModel::forRatioMode (snapshot.ratioMode);

    // Targets are set before the controls are rendered so that any new ramp starts in this
    // sub-block.
    setSmootherTargets (snapshot);
    float inputPeaks[maxChannels] = {};
    copyInputToWorkBuffers (view, c, numSamples, inputPeaks);
    renderControls (numSamples);

    float reductionPeaks[maxChannels] = {};
    const LinkedCompressor::Controls controls { thresholdPerSample.data(), attackPerSample.data(), releasePerSample.data(),
                                                ratioPerSample.data(), sidechainPerSample.data() };
    const LinkedCompressor::Settings settings { model, snapshot.ratioMode, snapshot.ratio, snapshot.rmsDetector,
                                                snapshot.autoRelease };
    // Writes the compressed signal into wetBuffer in place, fills gainReductionBuffer, updates
    // channelState and collects each channel's reduction peak.
    linkedCompressor.process (wetBuffer.getArrayOfWritePointers(), gainReductionBuffer.getArrayOfWritePointers(), c,
                              numSamples, controls, settings, channelState, reductionPeaks);

    colourStage.applyNonlinearColourStage (wetBuffer, gainReductionBuffer, harmPerSample, attackPerSample, c,
                                           numSamples, model.colourAmount, snapshot.ratioMode);
    applyStereoWidth (c, numSamples);

    // These current values are the ones at the end of the sub-block, because renderControls()
    // already advanced the smoothers.
    const MakeupStage::Settings makeupSettings { thresholdSmoother.getCurrentValue(),
                                                 ratioSmoother.getCurrentValue(),
                                                 makeupSmoother.getCurrentValue(),
                                                 snapshot.ratio,
                                                 model.thresholdOffsetDb,
                                                 snapshot.ratioMode,
                                                 snapshot.autoMakeup };
    makeup.process (wetBuffer, c, numSamples, makeupSettings);

    // Mixing comes after makeup and before the limiter, so the limiter sees the blended signal.
    mixDryAndWet (c, numSamples);
    limiter.process (wetBuffer, c, numSamples, snapshot.autoMakeup);

    float outputPeaks[maxChannels] = {};
    writeOutput (view, c, numSamples, outputPeaks);

    // With one channel, right is 0 and both meter sides read channel 0.
    const int right = c - 1;
    using namespace MeterScale;
    return { levelOfPeak (inputPeaks[0]),           levelOfPeak (inputPeaks[right]),
             levelOfPeak (outputPeaks[0]),          levelOfPeak (outputPeaks[right]),
             sanitiseReduction (reductionPeaks[0]), sanitiseReduction (reductionPeaks[right]) };
}

void FourEngineCompressor::setSmootherTargets (const ParameterSnapshot& snapshot)
{
    thresholdSmoother.setTargetValue (snapshot.thresholdDb);
    attackSmoother.setTargetValue (snapshot.attackMs);
    releaseSmoother.setTargetValue (snapshot.releaseMs);
    ratioSmoother.setTargetValue (snapshot.ratio);
    mixSmoother.setTargetValue (clamp01 (snapshot.mix));
    makeupSmoother.setTargetValue (snapshot.makeupDb);
    widthSmoother.setTargetValue (juce::jlimit (0.0f, widestWidth, snapshot.width));
    sidechainSmoother.setTargetValue (snapshot.sidechainHpHz);
    harmSmoother.setTargetValue (snapshot.harmAmount);
}

void FourEngineCompressor::copyInputToWorkBuffers (const juce::AudioBuffer<float>& view, int c, int numSamples,
                                                   float* inputPeaks)
{
    // Every channel is cleared, not only the first c, so the stages find zeros in channels that
    // carry no input.
    for (auto* buffer : { &dryBuffer, &wetBuffer, &gainReductionBuffer })
        buffer->clear (0, numSamples);

    for (int ch = 0; ch < c; ++ch)
    {
        auto* dry = dryBuffer.getWritePointer (ch);
        auto* wet = wetBuffer.getWritePointer (ch);
        const auto* input = view.getReadPointer (ch);
        float peak = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            // A NaN or infinite sample becomes 0, so it reaches neither the filter states nor the
            // peak.
            const float x = std::isfinite (input[i]) ? input[i] : 0.0f;
            dry[i] = x;
            wet[i] = x;
            peak = std::max (peak, std::abs (x));
        }
        inputPeaks[ch] = peak;
    }
}

void FourEngineCompressor::renderControls (int numSamples)
{
    // The order of the smoothers does not matter: each advances on its own.
    render (thresholdSmoother, thresholdPerSample.data(), numSamples);
    render (attackSmoother, attackPerSample.data(), numSamples);
    render (releaseSmoother, releasePerSample.data(), numSamples);
    render (ratioSmoother, ratioPerSample.data(), numSamples);
    render (sidechainSmoother, sidechainPerSample.data(), numSamples);
    render (harmSmoother, harmPerSample.data(), numSamples);

    // Only their values at the end of the sub-block are read.
    advance (mixSmoother, numSamples);
    advance (makeupSmoother, numSamples);
}

void FourEngineCompressor::applyStereoWidth (int c, int numSamples)
{
    // In mono there is no side signal, but the width smoother still advances so that its ramp
    // keeps time.
    if (c < 2)
    {
        widthSmoother.skip (numSamples);
        return;
    }

    auto* left = wetBuffer.getWritePointer (0);
    auto* right = wetBuffer.getWritePointer (1);
    // The side low-pass state lives in channel 0's state, so reset() clears it with the rest.
    float& sideLowpass = channelState[0].sideLowpass;
    const float a = sideLowpassCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        // Only the side signal above about 160 Hz is widened, so bass stays mono-compatible.
        const float width = widthSmoother.getNextValue();
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]);
        // widened keeps the low part of the side and scales the rest by width. A width of 1 leaves
        // side unchanged, 0 leaves only the low-passed side, and 2 doubles the side above the
        // cutoff.
        sideLowpass = a * sideLowpass + (1.0f - a) * side;
        const float widened = sideLowpass + width * (side - sideLowpass);
        left[i] = mid + widened;
        right[i] = mid - widened;
    }
}

void FourEngineCompressor::mixDryAndWet (int c, int numSamples)
{
    // The mixer receives the end-of-block mix and glides there with its own ramp.
    mixer.setWetMixProportion (clamp01 (mixSmoother.getCurrentValue()));
    mixer.mix (dryBuffer.getArrayOfReadPointers(), wetBuffer.getArrayOfWritePointers(), c, numSamples);
}

void FourEngineCompressor::writeOutput (juce::AudioBuffer<float>& view, int c, int numSamples, float* outputPeaks)
{
    for (int ch = 0; ch < c; ++ch)
    {
        const auto* wet = wetBuffer.getReadPointer (ch);
        auto* out = view.getWritePointer (ch);
        float peak = 0.0f; // in a register: outputPeaks could alias out

        for (int i = 0; i < numSamples; ++i)
        {
            // Non-finite output is written as 0 and kept out of the peak.
            const float y = std::isfinite (wet[i]) ? wet[i] : 0.0f;
            out[i] = y;
            peak = std::max (peak, std::abs (y));
        }
        // The caller's array starts at zero, so this records the channel's peak.
        outputPeaks[ch] = std::max (outputPeaks[ch], peak);
    }
}
