#pragma once

#include <juce_dsp/juce_dsp.h>

#include "MakeupStage.h"
#include "colour/ColourStage.h"
#include "compressor/HighRatioStages.h"
#include "limiter/TruePeakLimiter.h"
#include "dsp/EngineChannelState.h"
#include "dsp/EngineModel.h"
#include "dsp/MeterReadings.h"
#include "dsp/ParameterSnapshot.h"
#include "dsp/maths/MathKernels.h"

#include <vector>

// The plain engine: the engine's formulas written out as they read, the oracle the optimised engine in
// source/dsp is tested against. It shares the optimised engine's named constants, per-engine
// tables and plain types, never its arithmetic. Kernels is the set of maths kernels it evaluates
// its formulas with (MathKernels): the optimised engine's own, to check its structure exactly, or
// the C library's.
namespace reference
{
// The whole signal engine: a stereo-linked compressor with four engines (unity, standard, "99:1",
// "ALL IN"), a 2x-oversampled colour stage, mid/side width, makeup, dry/wet mix and a true-peak
// lookahead limiter. prepare() sizes everything; processSubBlock() never allocates.
template <typename Kernels>
class FourEngineCompressor
{
public:
    FourEngineCompressor();

    void prepare (double sampleRate, int maxBlockSize, int numChannels, const ParameterSnapshot& snapshot);
    void reset();

    // Runs every stage over the first numSamples samples of the first numChannels channels of
    // view, in place, and returns what the meters read. numSamples must not exceed the prepared
    // block size.
    MeterScale::Readings processSubBlock (juce::AudioBuffer<float>& view, int numChannels, int numSamples,
                                          const ParameterSnapshot& snapshot);

    int getLatencySamples() const;

    const EngineChannelState& getChannelState (int channel) const { return channelState[channel]; }
    const HighRatioStages<Kernels>& getHighRatioStages() const { return highRatioStages; }

private:
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // What the detector and gain computer hand over for one sample.
    struct DetectorResult
    {
        float rectifiedPeak;    // max |x| over the channels, before the sidechain filter
        float largestMeanSquare;
        float linkedDetector;   // after the detector gain
    };

    void setSmootherTargets (const ParameterSnapshot& snapshot);
    void copyInputToWorkBuffers (const juce::AudioBuffer<float>& view, int numChannels, int numSamples);
    void runCompressor (int numChannels, int numSamples, const ParameterSnapshot& snapshot,
                        const EngineModel& model, float* inputPeaks, float* reductionPeaks);
    DetectorResult detect (int numChannels, int sample, float sidechainHz, const ParameterSnapshot& snapshot,
                           const EngineModel& model);
    void applyStereoWidth (int numChannels, int numSamples);
    void mixDryAndWet (int numChannels, int numSamples);
    void writeOutput (juce::AudioBuffer<float>& view, int numChannels, int numSamples, float* outputPeaks);
    void updateCachedCoefficients (float engineAttackMs, float engineReleaseMs);
    float coefficientForMs (float timeMs) const;
    float onePole (double seconds) const;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int maxBlockSize = 1;

    LinearSmoother thresholdSmoother, attackSmoother, releaseSmoother, ratioSmoother, mixSmoother,
        makeupSmoother, widthSmoother, sidechainSmoother, harmSmoother;

    juce::dsp::DryWetMixer<float> mixer;

    juce::AudioBuffer<float> dryBuffer, wetBuffer, gainReductionBuffer;
    std::vector<float> harmPerSample, attackPerSample;

    float sideLowpassCoefficient = 0.0f;
    float rmsCoefficient = 0.0f;

    float cachedAttackMs = -1.0f, attackCoefficient = 0.0f;
    float cachedReleaseMs = -1.0f, releaseCoefficient = 0.0f;
    float cachedSidechainHz = -1.0f, sidechainLowpassCoefficient = 0.0f;

    HighRatioStages<Kernels> highRatioStages;

    EngineChannelState channelState[2];

    ColourStage<Kernels> colourStage;
    MakeupStage<Kernels> makeup;
    TruePeakLimiter limiter;
};
} // namespace reference
