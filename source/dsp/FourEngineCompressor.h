#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/colour/ColourStage.h"
#include "DryWetMix.h"
#include "EngineChannelState.h"
#include "EngineModel.h"
#include "dsp/compressor/LinkedCompressor.h"
#include "MakeupStage.h"
#include "MeterReadings.h"
#include "ParameterSnapshot.h"
#include "dsp/limiter/TruePeakLimiter.h"

#include <vector>

// The whole signal engine: a stereo-linked compressor with four engines (unity, standard, "99:1",
// "ALL IN"), a 2x-oversampled colour stage, mid/side width, makeup, dry/wet mix and a true-peak
// lookahead limiter. prepare() sizes everything; processSubBlock() never allocates.
class FourEngineCompressor
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const ParameterSnapshot& snapshot);
    void reset();

    // Runs every stage over the first numSamples samples of the first numChannels channels of
    // view, in place, and returns what the meters show for it. numSamples must not exceed the
    // prepared block size.
    MeterScale::Readings processSubBlock (juce::AudioBuffer<float>& view, int numChannels, int numSamples,
                                          const ParameterSnapshot& snapshot);

    int getLatencySamples() const;

    const EngineChannelState& getChannelState (int channel) const { return channelState[channel]; }
    const HighRatioEngine& getHighRatioEngine() const { return linkedCompressor.getHighRatioEngine(); }

    // The instruction-set level of every stage's vector loops (the CPU's best unless set).
    void setSimdLevel (SimdLevel level)
    {
        linkedCompressor.setSimdLevel (level);
        colourStage.setSimdLevel (level);
        limiter.setSimdLevel (level);
    }

private:
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void setSmootherTargets (const ParameterSnapshot& snapshot);
    void copyInputToWorkBuffers (const juce::AudioBuffer<float>& view, int numChannels, int numSamples, float* inputPeaks);
    void renderControls (int numSamples);
    void applyStereoWidth (int numChannels, int numSamples);
    void mixDryAndWet (int numChannels, int numSamples);
    void writeOutput (juce::AudioBuffer<float>& view, int numChannels, int numSamples, float* outputPeaks);

    double sampleRate = 44100.0;
    int numChannels = 2;
    int maxBlockSize = 1;

    LinearSmoother thresholdSmoother, attackSmoother, releaseSmoother, ratioSmoother, mixSmoother,
        makeupSmoother, widthSmoother, sidechainSmoother, harmSmoother;

    DryWetMix mixer;

    juce::AudioBuffer<float> dryBuffer, wetBuffer, gainReductionBuffer;

    // The smoothed controls, one value per sample of the sub-block.
    std::vector<float> thresholdPerSample, attackPerSample, releasePerSample, ratioPerSample, sidechainPerSample,
        harmPerSample;

    float sideLowpassCoefficient = 0.0f;

    LinkedCompressor linkedCompressor;

    EngineChannelState channelState[2];

    ColourStage colourStage;
    MakeupStage makeup;
    TruePeakLimiter limiter;
};
