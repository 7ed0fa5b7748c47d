#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ColourChunk.h"
#include "DoubleBiquad.h"
#include "HalfBandOversampler.h"
#include "HarmonicGlue.h"
#include "dsp/RatioMode.h"
#include "dsp/maths/SimdLevel.h"

#include <vector>

// The saturating colour stage at twice the sample rate. The deeper and the faster-changing the
// gain reduction, the harder it drives its shaper; "harm" adds a band-limited harmonic layer, a
// soft tanh and a low-bell and high-shelf tilt on top.
//
// The oversampled block is coloured in chunks, each in a few passes: the shaper's arithmetic and
// its tanh and atan over whole vectors of samples, the filters (which depend on their previous
// output) sample by sample in between.
class ColourStage
{
public:
    struct ColourChannel
    {
        DoubleBiquad lowBell;
        DoubleBiquad highShelf;
        HarmonicGlue glue;
        float colourPreviousGainReductionDb = 0.0f;
        float colourLowpass = 0.0f;
    };

    void prepare (double sampleRate, int maxBlockSize);
    void reset();

    // Latency of the 2x oversampler, a whole number of samples.
    float getLatencySamples() const;

    // Colours the first numChannels channels and numSamples samples of wet in place. The control
    // inputs hold one value per base-rate sample: the gain reduction in dB per channel, the harm
    // amount (0 to 0.8) and the attack time in ms.
    void applyNonlinearColourStage (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& gainReduction,
                                    const std::vector<float>& harm, const std::vector<float>& attack,
                                    int numChannels, int numSamples, float colourAmount, RatioMode ratioMode);

    const ColourChannel& getChannel (int channel) const { return colourChannel[channel]; }

    void setSimdLevel (SimdLevel level) { simdLevel = level; }

private:
    void colourBlock (float* const* channels, int numChannels, int total, const juce::AudioBuffer<float>& gainReduction,
                      const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                      float colourAmount, RatioMode ratioMode);
    void interpolateControls (const float* harm, const float* attack, int numControls, int samplesPerControl,
                              int start, int length);
    void readChannel (int channel, const float* samples, const float* reduction, int numControls,
                      int samplesPerControl, int start, int length);

    HalfBandOversampler oversampler;
    bool prepared = false; // before prepare() the stage runs at the base rate
    float colourLowpassCoefficient = 0.0f;
    float standardAtanOfSlope = 0.0f; // the standard engine's fixed atan(slope) and tanh(bias)
    float standardTanhOfBias = 0.0f;
    ColourChannel colourChannel[2];
    ColourChunk chunk;
    SimdLevel simdLevel = simd::detect();
};
