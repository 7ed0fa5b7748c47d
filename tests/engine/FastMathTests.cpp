#include "FloatBits.h"
#include "KernelAccuracy.h"
#include "dsp/maths/FastMath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

// The fast maths kernels against the long double reference: a deterministic sample of every
// kernel's whole domain, a denser one of what the engine feeds it, and the edges the engine
// relies on. tollovane-fastmath-sweep runs every float; its figures are in the README.
namespace KernelAccuracy
{
static void PrintTo (const Kernel& kernel, std::ostream* os)
{
    *os << kernel.name;
}
} // namespace KernelAccuracy

namespace
{
// About a million floats of a range, evenly spread by bit pattern. An odd stride puts them at ever
// different places in the mantissa.
KernelAccuracy::Sweep sampleOf (const KernelAccuracy::Kernel& kernel, KernelAccuracy::Range range)
{
    constexpr std::uint64_t samples = 1000000;
    const auto stride = (std::uint32_t) (KernelAccuracy::floatsIn (range) / samples) | 1u;
    return KernelAccuracy::sweep (kernel, range, stride);
}

class FastMathKernel : public testing::TestWithParam<KernelAccuracy::Kernel>
{
};

void expectWithinBound (const KernelAccuracy::Kernel& kernel, const KernelAccuracy::Sweep& sweep)
{
    EXPECT_GT (sweep.inputs, 900000u); // the sample really spans the range
    EXPECT_LE (sweep.largestUlps, kernel.boundUlps) << kernel.name << " (" << sweep.worstInput << ")";
    EXPECT_EQ (sweep.vectorDifferences, 0u) << "a vector lane differs from the scalar " << kernel.name;
}
} // namespace

TEST_P (FastMathKernel, StaysWithinItsBoundOverItsWholeDomain)
{
    const auto& kernel = GetParam();
    expectWithinBound (kernel, sampleOf (kernel, kernel.domain));
}

TEST_P (FastMathKernel, StaysWithinItsBoundOverWhatTheEngineFeedsIt)
{
    const auto& kernel = GetParam();
    expectWithinBound (kernel, sampleOf (kernel, kernel.engineRange));
}

INSTANTIATE_TEST_SUITE_P (FastMath, FastMathKernel, testing::ValuesIn (KernelAccuracy::kernels()),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (FastMathKernel, MeasuresItsErrorInUnitsOfTheFloatSpacing)
{
    // One spacing above 1 is 2^-23, below 1 it is 2^-24; subnormals are 2^-149 apart.
    EXPECT_DOUBLE_EQ (KernelAccuracy::ulpsOff (1.0f, 1.0L + 0x1p-24L), 0.5);
    EXPECT_DOUBLE_EQ (KernelAccuracy::ulpsOff (0.75f, 0.75L - 0x1p-24L), 1.0);
    EXPECT_DOUBLE_EQ (KernelAccuracy::ulpsOff (0.0f, 0x1p-150L), 0.5);
    EXPECT_EQ (KernelAccuracy::ulpsOff (FLT_MAX, 2.0L * FLT_MAX), std::numeric_limits<double>::infinity());
    EXPECT_EQ (KernelAccuracy::ulpsOff (std::numeric_limits<float>::infinity(), 2.0L * FLT_MAX), 0.0);
    EXPECT_EQ (KernelAccuracy::ulpsOff (1.0f, std::numeric_limits<long double>::quiet_NaN()),
               std::numeric_limits<double>::infinity());
}

// What each kernel gives at the edges: zeros keep their sign, the ends of the float range and
// infinities give the limits the callers expect, and a NaN stays a NaN (the colour stage turns it
// to silence after the shaper).
namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float halfPi = 1.57079637f; // pi/2 rounded to float

struct Edge
{
    const char* name;
    float (*kernel) (float);
    float input, expected;
};

void PrintTo (const Edge& e, std::ostream* os)
{
    *os << e.name;
}

float tanhOf (float x)
{
    return FastMath::tanh (x);
}

float atanOf (float x)
{
    return FastMath::atan (x);
}

float expOf (float x)
{
    return FastMath::exp ((double) x);
}

float exp2Of (float x)
{
    return FastMath::exp2 ((double) x);
}

float gainOf (float db)
{
    return FastMath::decibelsToGain (db);
}

float log2Of (float x)
{
    return FastMath::log2 (x);
}

float decibelsOf (float gain)
{
    return FastMath::gainToDecibels (gain);
}

const Edge edges[] = {
    { "TanhOfZero", tanhOf, 0.0f, 0.0f },
    { "TanhOfMinusZero", tanhOf, -0.0f, -0.0f },
    { "TanhOfSubnormal", tanhOf, -FLT_TRUE_MIN, -FLT_TRUE_MIN },
    { "TanhWhereItRoundsToOne", tanhOf, 9.02f, 1.0f },
    { "TanhOfLargest", tanhOf, -FLT_MAX, -1.0f },
    { "TanhOfInfinity", tanhOf, infinity, 1.0f },
    { "TanhOfNaN", tanhOf, nan, nan },
    { "AtanOfMinusZero", atanOf, -0.0f, -0.0f },
    { "AtanOfSubnormal", atanOf, FLT_TRUE_MIN, FLT_TRUE_MIN },
    { "AtanOfOne", atanOf, 1.0f, 0.785398185f },
    { "AtanOfLargest", atanOf, FLT_MAX, halfPi },
    { "AtanOfMinusInfinity", atanOf, -infinity, -halfPi },
    { "AtanOfNaN", atanOf, nan, nan },
    { "ExpOfZero", expOf, 0.0f, 1.0f },
    { "ExpOfOne", expOf, 1.0f, 2.71828175f },
    { "ExpUnderflows", expOf, -200.0f, 0.0f },
    { "ExpOverflows", expOf, 100.0f, infinity },
    { "ExpOfMinusInfinity", expOf, -infinity, 0.0f },
    { "ExpOfNaN", expOf, nan, nan },
    { "Exp2OfAnInteger", exp2Of, -20.0f, 0x1p-20f },
    { "Exp2OfInfinity", exp2Of, infinity, infinity },
    { "GainOfZeroDecibels", gainOf, 0.0f, 1.0f },
    { "GainOfTwentyDecibels", gainOf, 20.0f, 10.0f },
    { "GainOfMinusOneHundredDecibels", gainOf, -100.0f, 1.0e-5f },
    { "GainOfMinusInfinity", gainOf, -infinity, 0.0f },
    { "GainOfNaN", gainOf, nan, nan },
    { "Log2OfAPowerOfTwo", log2Of, 0x1p-100f, -100.0f },
    { "Log2OfZero", log2Of, 0.0f, -infinity },
    { "Log2OfANegative", log2Of, -FLT_TRUE_MIN, nan },
    { "DecibelsOfOne", decibelsOf, 1.0f, 0.0f },
    { "DecibelsOfTen", decibelsOf, 10.0f, 20.0f },
    { "DecibelsOfSmallestSubnormal", decibelsOf, FLT_TRUE_MIN, -897.069397f },
    { "DecibelsOfZero", decibelsOf, 0.0f, -infinity },
    { "DecibelsOfInfinity", decibelsOf, infinity, infinity },
    { "DecibelsOfANegative", decibelsOf, -1.0f, nan },
    { "DecibelsOfNaN", decibelsOf, nan, nan },
};

class FastMathEdge : public testing::TestWithParam<Edge>
{
};
} // namespace

TEST_P (FastMathEdge, GivesTheLimitTheEngineExpects)
{
    const auto& e = GetParam();
    const float result = e.kernel (e.input);
    if (std::isnan (e.expected))
        EXPECT_TRUE (std::isnan (result)) << result;
    else
        EXPECT_TRUE (sameBits (result, e.expected)) << result << " instead of " << e.expected;
}

INSTANTIATE_TEST_SUITE_P (FastMath, FastMathEdge, testing::ValuesIn (edges),
                          [] (const auto& row) { return std::string (row.param.name); });
