#include "InterpolatorTable.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
using LimiterConstants::centreTap;
using LimiterConstants::filterLength;
using LimiterConstants::phases;

constexpr double kaiserBeta = 8.0;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// A plain truncated sinc reads inter-sample peaks up to a few hundredths of a dB low, enough for
// the output to measure above the ceiling on real programme; the Kaiser window keeps the table's
// response flat to well inside a thousandth of a dB up to 20 kHz.
double kaiserWindow (double x)
{
    const double r = x / (centreTap + 1);
    return std::abs (r) < 1.0 ? besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0 (kaiserBeta) : 0.0;
}
} // namespace

InterpolatorTable designInterpolatorTable()
{
    InterpolatorTable table {};
    for (int p = 0; p < phases; ++p)
    {
        const auto phase = (size_t) p;
        double sum = 0.0;
        for (int k = 0; k < filterLength; ++k)
        {
            // Windowed sinc at the tap's distance from the interpolated point.
            const double x = (k - centreTap) + p / (double) phases;
            const double sinc = std::abs (x) < 1e-12 ? 1.0
                                                     : std::sin (juce::MathConstants<double>::pi * x)
                                                           / (juce::MathConstants<double>::pi * x);
            const double h = sinc * kaiserWindow (x);
            table[(size_t) k][phase] = h;
            sum += h;
        }

        for (int k = 0; k < filterLength; ++k)
            table[(size_t) k][phase] /= sum;
    }
    return table;
}

