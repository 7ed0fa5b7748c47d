/*
 * Computes second-order filter coefficients in double precision. Butterworth high- and low-passes
 * come from a bilinear transform with a prewarped corner. The peaking bell and high shelf follow
 * the cookbook formulas and are divided through by a0. Every result has a0 = 1, for a filter of
 * the form y = b0·x + b1·x1 + b2·x2 - a1·y1 - a2·y2.
 */
#include "BiquadDesign.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
enum class ButterworthKind { highPass, lowPass };

BiquadCoefficients butterworth (ButterworthKind kind, double cornerHz, double sampleRate)
{
    // This prewarps the corner. For example, 1 kHz at 48 kHz gives k = tan(0.0654), about 0.0655.
    const double k = std::tan (juce::MathConstants<double>::pi * cornerHz / sampleRate);
    const double kk = k * k;
    // n is 1/a0 for Q = 1/√2, and both kinds share this denominator.
    const double n = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * k + kk);
    const double a1 = 2.0 * (kk - 1.0) * n;
    const double a2 = (1.0 - juce::MathConstants<double>::sqrt2 * k + kk) * n;

    if (kind == ButterworthKind::highPass)
        return { n, -2.0 * n, n, a1, a2 };
    return { kk * n, 2.0 * kk * n, kk * n, a1, a2 };
}

BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// The cookbook's A: the square root of the gain.
double amplitudeOf (double gainDb)
{
    // For example, +6 dB gives A ≈ 1.41, so the bell's centre gain is A² ≈ 2.
    return std::pow (10.0, gainDb / 40.0);
}
} // namespace

namespace BiquadDesign
{
BiquadCoefficients butterworthHighPass (double cornerHz, double sampleRate)
{
    return butterworth (ButterworthKind::highPass, cornerHz, sampleRate);
}

BiquadCoefficients butterworthLowPass (double cornerHz, double sampleRate)
{
    return butterworth (ButterworthKind::lowPass, cornerHz, sampleRate);
}

BiquadCoefficients peakingBell (double centreHz, double gainDb, double q, double sampleRate)
{
    const double a = amplitudeOf (gainDb);
    const double w0 = juce::MathConstants<double>::twoPi * centreHz / sampleRate;
    // Alpha sets the bandwidth from q. Dividing through by 1 + alpha/A normalises a0.
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);
    return normalised (1.0 + alpha * a, -2.0 * cosW0, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW0, 1.0 - alpha / a);
}

BiquadCoefficients highShelf (double cornerHz, double gainDb, double sampleRate)
{
    const double a = amplitudeOf (gainDb);
    const double w0 = juce::MathConstants<double>::twoPi * cornerHz / sampleRate;
    const double cosW0 = std::cos (w0);
    // This is the cookbook's 2·√A·alpha with alpha fixed at sin(w0), so the shelf's slope is not
    // adjustable.
    const double twoSqrtAAlpha = 2.0 * std::sqrt (a) * std::sin (w0);
    return normalised (a * ((a + 1.0) + (a - 1.0) * cosW0 + twoSqrtAAlpha),
                       -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW0),
                       a * ((a + 1.0) + (a - 1.0) * cosW0 - twoSqrtAAlpha),
                       (a + 1.0) - (a - 1.0) * cosW0 + twoSqrtAAlpha,
                       2.0 * ((a - 1.0) - (a + 1.0) * cosW0),
                       (a + 1.0) - (a - 1.0) * cosW0 - twoSqrtAAlpha);
}
} // namespace BiquadDesign
