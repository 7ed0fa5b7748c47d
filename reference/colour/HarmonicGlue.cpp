#include "HarmonicGlue.h"

#include "dsp/colour/ColourConstants.h"
#include "dsp/maths/MathKernels.h"

#include <cmath>

namespace reference
{
namespace
{
using namespace ColourConstants;

enum class Pass
{
    high,
    low
};

// A second-order Butterworth section at the corner, held below its share of the rate: with
// K = tan(pi f / r) and n = 1 / (1 + sqrt(2) K + K^2).
juce::dsp::IIR::Coefficients<double>::Ptr butterworth (Pass pass, BandCorner corner, double rate)
{
    const double f = std::min (corner.shareOfRate * rate, corner.hz);
    const double k = std::tan (juce::MathConstants<double>::pi * f / rate);
    const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    const double a1 = 2.0 * (k * k - 1.0) * n;
    const double a2 = (1.0 - std::sqrt (2.0) * k + k * k) * n;
    if (pass == Pass::high)
        return new juce::dsp::IIR::Coefficients<double> (n, -2.0 * n, n, 1.0, a1, a2);
    return new juce::dsp::IIR::Coefficients<double> (k * k * n, 2.0 * k * k * n, k * k * n, 1.0, a1, a2);
}
} // namespace

template <typename Kernels>
HarmonicGlue<Kernels>::HarmonicGlue()
    : dcOffset (std::tanh (harmonicAsymmetry)),
      slopeNormaliser (1.0 / (harmonicDrive * (1.0 - std::tanh (harmonicAsymmetry) * std::tanh (harmonicAsymmetry))))
{
}

template <typename Kernels>
void HarmonicGlue<Kernels>::prepare (double sampleRate)
{
    const double r = std::max (sampleRate, lowestRateHz);
    highPassIn.coefficients = butterworth (Pass::high, highPassInCorner, r);
    lowPassIn.coefficients = butterworth (Pass::low, lowPassInCorner, r);
    highPassOut.coefficients = butterworth (Pass::high, highPassOutCorner, r);
    lowPassOut.coefficients = butterworth (Pass::low, lowPassOutCorner, r);
    reset();
}

template <typename Kernels>
void HarmonicGlue<Kernels>::reset()
{
    highPassIn.reset();
    lowPassIn.reset();
    highPassOut.reset();
    lowPassOut.reset();
}

template <typename Kernels>
double HarmonicGlue<Kernels>::process (double x) noexcept
{
    const double s = lowPassIn.processSample (highPassIn.processSample (x));

    // tanh(u + a) - tanh(a), rewritten as tanh(u) (1 - tanh(a)^2) / (1 + tanh(u) tanh(a)). The
    // direct difference of two nearly equal values leaves a rounding step of DC when s reaches
    // zero, which the band-pass after it can never quite remove; this form is exactly 0 there.
    const double t = Kernels::tanhInDouble (harmonicDrive * s);
    const double shifted = t * (1.0 - dcOffset * dcOffset) / (1.0 + t * dcOffset);
    return lowPassOut.processSample (highPassOut.processSample (shifted * slopeNormaliser - s));
}

template class HarmonicGlue<MathKernels::Library>;
template class HarmonicGlue<MathKernels::Fast>;
} // namespace reference
