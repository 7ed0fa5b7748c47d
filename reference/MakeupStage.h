#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/maths/MathKernels.h"
#include "dsp/RatioMode.h"

// The plain engine: the engine's formulas written out as they read, the oracle the optimised engine in
// source/dsp is tested against. Kernels is the set of maths kernels it evaluates its formulas with
// (MathKernels): the optimised engine's own, to check its structure exactly, or the C library's.
namespace reference
{
// Restores level after compression: the manual makeup gain, or an automatic gain derived from
// threshold, ratio and engine that is pulled back whenever the held wet peak plus that gain would
// pass -1.5 dBFS. Switching between the two crossfades over 1 ms.
template <typename Kernels>
class MakeupStage
{
public:
    struct Settings
    {
        float thresholdDb;        // smoothed, before the engine's offset
        float ratio;              // smoothed
        float makeupDb;           // smoothed manual makeup
        float unsmoothedRatio;    // the snapshot's ratio: unity disables the automatic target
        float thresholdOffsetDb;  // of the engine model
        RatioMode ratioMode;
        bool autoMakeup;
    };

    void prepare (double sampleRate, bool autoMakeupOn);
    void reset();

    void process (juce::AudioBuffer<float>& wet, int numChannels, int numSamples, const Settings& settings);

    static float automaticTargetDb (const Settings& settings);

    float getAutoMakeupDb() const { return autoMakeupDb; }
    float getProtectionDb() const { return protectionDb; }
    float getOutputPeakHold() const { return outputPeakHold; }

private:
    void updatePeakHold (float peak);
    void updateProtection (float peak);

    float outputPeakHold = 0.0f;
    float protectionDb = 0.0f;
    float autoMakeupDb = 0.0f;
    float peakHoldDecay = 0.0f;
    float autoMakeupCoefficient = 0.0f;
    float protectionAttack = 0.0f;
    float protectionRelease = 0.0f;
    int peakHoldCounter = 0;
    int peakHoldSamples = 1;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> autoMakeupBlend;
    bool autoMakeupAtReset = false;
};
} // namespace reference
