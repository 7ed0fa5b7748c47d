#include "HarmonicGlue.h"

#include "dsp/colour/ColourFilters.h"

#include <cmath>

namespace reference
{
namespace
{
constexpr double asymmetry = 0.035; // bias of the tanh that makes even harmonics
constexpr double harmonicDrive = 1.8;

juce::dsp::IIR::Coefficients<double>::Ptr coefficientsOf (const BiquadCoefficients& c)
{
    return new juce::dsp::IIR::Coefficients<double> (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
}
} // namespace

HarmonicGlue::HarmonicGlue()
    : dcOffset (std::tanh (asymmetry)),
      slopeNormaliser (1.0 / (harmonicDrive * (1.0 - std::tanh (asymmetry) * std::tanh (asymmetry))))
{
}

void HarmonicGlue::prepare (double sampleRate)
{
    const auto bands = ColourFilters::harmonicBands (sampleRate);
    highPassIn.coefficients = coefficientsOf (bands.highPassIn);
    lowPassIn.coefficients = coefficientsOf (bands.lowPassIn);
    highPassOut.coefficients = coefficientsOf (bands.highPassOut);
    lowPassOut.coefficients = coefficientsOf (bands.lowPassOut);
    reset();
}

void HarmonicGlue::reset()
{
    highPassIn.reset();
    lowPassIn.reset();
    highPassOut.reset();
    lowPassOut.reset();
}

double HarmonicGlue::process (double x) noexcept
{
    const double s = lowPassIn.processSample (highPassIn.processSample (x));

    // tanh(u + a) - tanh(a), rewritten as tanh(u) (1 - tanh(a)^2) / (1 + tanh(u) tanh(a)). The
    // direct difference of two nearly equal values leaves a rounding step of DC when s reaches
    // zero, which the band-pass after it can never quite remove; this form is exactly 0 there.
    const double t = std::tanh (harmonicDrive * s);
    const double shifted = t * (1.0 - dcOffset * dcOffset) / (1.0 + t * dcOffset);
    return lowPassOut.processSample (highPassOut.processSample (shifted * slopeNormaliser - s));
}
} // namespace reference
