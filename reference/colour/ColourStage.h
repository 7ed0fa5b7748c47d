#pragma once

#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "HarmonicGlue.h"
#include "dsp/RatioMode.h"

#include <memory>
#include <vector>

// The plain engine: the engine's formulas written out as they read, the oracle the optimised engine in
// source/dsp is tested against. Kernels is the set of maths kernels it evaluates its formulas with
// (MathKernels): the optimised engine's own, to check its structure exactly, or the C library's.
namespace reference
{
// The saturating colour stage at twice the sample rate. The deeper and the faster-changing the
// gain reduction, the harder it drives its shaper; "harm" adds a band-limited harmonic layer, a
// soft tanh and a low-bell and high-shelf tilt on top.
template <typename Kernels>
class ColourStage
{
public:
    struct ColourChannel
    {
        Biquad lowBell;
        Biquad highShelf;
        HarmonicGlue<Kernels> glue;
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

    // The soft clip that ends the shaper: bounded to +-1.1668 whatever comes in, 0 for non-finite input.
    static float softClip (float y);

    const ColourChannel& getChannel (int channel) const { return colourChannel[channel]; }

private:
    void colourBlock (juce::dsp::AudioBlock<float>& block, const juce::AudioBuffer<float>& gainReduction,
                      const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                      float colourAmount, RatioMode ratioMode);
    float shape (ColourChannel& channel, float t, float reductionDb, float harmonicAmount, float attackMs,
                 float colourAmount, RatioMode ratioMode);

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    float colourLowpassCoefficient = 0.0f;
    ColourChannel colourChannel[2];
};
} // namespace reference
