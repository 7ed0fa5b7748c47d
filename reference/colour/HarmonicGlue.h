#pragma once

#include <juce_dsp/juce_dsp.h>

// The plain engine: the engine's formulas written out as they read, the oracle the optimised engine in
// source/dsp is tested against. Kernels is the set of maths kernels it evaluates its formulas with.
namespace reference
{
// Band-limited harmonic generator of the colour stage: an asymmetric tanh between two band-passes,
// with its linear part removed so that only the distortion products remain.
template <typename Kernels>
class HarmonicGlue
{
public:
    HarmonicGlue();

    void prepare (double sampleRate);
    void reset();

    double process (double x) noexcept;

private:
    double dcOffset;
    double slopeNormaliser;

    juce::dsp::IIR::Filter<double> highPassIn;
    juce::dsp::IIR::Filter<double> lowPassIn;
    juce::dsp::IIR::Filter<double> highPassOut;
    juce::dsp::IIR::Filter<double> lowPassOut;
};
} // namespace reference
