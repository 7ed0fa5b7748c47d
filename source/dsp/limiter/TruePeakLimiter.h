#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "LimiterConstants.h"
#include "TruePeakDetector.h"

#include <vector>

// Stereo-linked lookahead limiter with a -1 dBFS ceiling on the inter-sample peak and a hard
// -0.5 dBFS safety clamp. Its gain reduction is blended in with the automatic-makeup switch; the
// lookahead delay always runs, so the latency never depends on the switch.
class TruePeakLimiter
{
public:
    static constexpr int filterLength = LimiterConstants::filterLength; // taps -64..+64
    static constexpr double ceiling = LimiterConstants::ceiling;
    static constexpr float safetyCeiling = LimiterConstants::safetyCeiling;

    TruePeakLimiter();

    void prepare (double sampleRate, bool autoMakeupOn);
    void reset();

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool autoMakeupOn);

    int getLookaheadSamples() const { return lookaheadSamples; }
    int getLatencySamples() const { return limiterLatency; }
    double getTruePeakTrigger() const { return truePeakTrigger; }
    float getGain() const { return limiterGain; }

    void setSimdLevel (SimdLevel level) { detector.setSimdLevel (level); }
    const TruePeakDetector& getDetector() const { return detector; }

private:
    void processChunk (juce::AudioBuffer<float>& buffer, int offset, int numChannels, int numSamples);
    void readChunk (const juce::AudioBuffer<float>& buffer, int offset, int numChannels, int numSamples);
    double smallestPeakThatMatters (int numSamples) const;
    void rampAhead (int readSlot, float targetGain);
    void advanceGainEnvelope (int readSlot);

    TruePeakDetector detector;
    double truePeakTrigger = ceiling;

    std::array<std::vector<float>, 2> lookaheadDelay;
    std::vector<float> lookaheadGain;
    std::vector<float> rampPositions; // t = min(j / (L - 2), 1) for j = 0..L + 2
    int delayWritePos = 0;

    int lookaheadSamples = 1;
    int limiterLatency = 65;
    int delayLength = 66;

    float limiterGain = 1.0f;
    float limiterRelease = 0.0f;
    int limiterHoldSamples = 1;
    int limiterHoldCounter = 0;
    int truePeakCountdown = 0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> limiterBlend;
    bool limiterBlendAtReset = false;
};
