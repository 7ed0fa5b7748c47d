#include "KernelAccuracy.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int batchLength = 4096;
constexpr double infinitelyFar = std::numeric_limits<double>::infinity();

// Each kernel as one callable for a float and for a vector of them.
struct Tanh
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::tanh (x);
    }
};

struct Atan
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::atan (x);
    }
};

// exp and exp2 take a double, as the time constants arrive; swept over the doubles that are floats.
struct Exp
{
    TOLLOVANE_ALWAYS_INLINE float operator() (float x) const { return FastMath::exp ((double) x); }
    TOLLOVANE_ALWAYS_INLINE simd::Floats operator() (simd::Floats x) const { return FastMath::exp (simd::toDoubles (x)); }
};

struct Exp2
{
    TOLLOVANE_ALWAYS_INLINE float operator() (float x) const { return FastMath::exp2 ((double) x); }
    TOLLOVANE_ALWAYS_INLINE simd::Floats operator() (simd::Floats x) const { return FastMath::exp2 (simd::toDoubles (x)); }
};

struct DecibelsToGain
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::decibelsToGain (x);
    }
};

struct GainToDecibels
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::gainToDecibels (x);
    }
};

template <typename Kernel>
float scalarOf (float x)
{
    return Kernel {}(x);
}

// The same loop built for each instruction-set level, as the engine builds its hot loops.
template <typename Kernel>
TOLLOVANE_ALWAYS_INLINE void applyToVectors (const float* input, float* output, int n)
{
    for (int i = 0; i < n; i += simd::lanes)
        simd::store (output + i, Kernel {}(simd::load (input + i)));
}

template <typename Kernel>
void baselineBatch (const float* input, float* output, int n)
{
    applyToVectors<Kernel> (input, output, n);
}

#if TOLLOVANE_X86_DISPATCH
template <typename Kernel>
TOLLOVANE_TARGET_AVX2 void avx2Batch (const float* input, float* output, int n)
{
    applyToVectors<Kernel> (input, output, n);
}

template <typename Kernel>
TOLLOVANE_TARGET_AVX512 void avx512Batch (const float* input, float* output, int n)
{
    applyToVectors<Kernel> (input, output, n);
}
#endif

template <typename Kernel>
KernelAccuracy::Kernel describe (const char* name, KernelAccuracy::Range domain, KernelAccuracy::Range engineRange,
                                 double boundUlps, long double (*exact) (long double))
{
#if TOLLOVANE_X86_DISPATCH
    return { name, domain, engineRange, boundUlps, scalarOf<Kernel>,
             { baselineBatch<Kernel>, avx2Batch<Kernel>, avx512Batch<Kernel> }, exact };
#else
    return { name, domain, engineRange, boundUlps, scalarOf<Kernel>, { baselineBatch<Kernel>, nullptr, nullptr }, exact };
#endif
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::vector<SimdLevel> levelsOfThisCpu()
{
    std::vector<SimdLevel> levels { SimdLevel::baseline };
    if (Simd::detect() != SimdLevel::baseline)
        levels.push_back (SimdLevel::avx2);
    if (Simd::detect() == SimdLevel::avx512)
        levels.push_back (SimdLevel::avx512);
    return levels;
}

// Collects inputs and measures them a batch at a time.
class Measurer
{
public:
    explicit Measurer (const KernelAccuracy::Kernel& k) : kernel (k), levels (levelsOfThisCpu()) {}

    void add (float x)
    {
        inputs.push_back (x);
        if ((int) inputs.size() == batchLength)
            flush();
    }

    KernelAccuracy::Sweep finish()
    {
        flush();
        return result;
    }

private:
    void flush()
    {
        const auto count = inputs.size();
        if (count == 0)
            return;
        inputs.resize ((count + simd::lanes - 1) / simd::lanes * simd::lanes, inputs.front());
        scalarResults.resize (inputs.size());
        vectorResults.resize (inputs.size());

        for (size_t i = 0; i < count; ++i)
            scalarResults[i] = kernel.scalar (inputs[i]);

        for (const auto level : levels)
        {
            kernel.vector[(int) level](inputs.data(), vectorResults.data(), (int) inputs.size());
            for (size_t i = 0; i < count; ++i)
                if (bitsOf (vectorResults[i]) != bitsOf (scalarResults[i]))
                    ++result.vectorDifferences;
        }

        for (size_t i = 0; i < count; ++i)
        {
            const double off = KernelAccuracy::ulpsOff (scalarResults[i], kernel.exact (inputs[i]));
            if (off > 0.5)
                ++result.notNearest;
            if (off > result.largestUlps)
            {
                result.largestUlps = off;
                result.worstInput = inputs[i];
            }
        }
        result.inputs += count;
        inputs.clear();
    }

    const KernelAccuracy::Kernel& kernel;
    std::vector<SimdLevel> levels;
    std::vector<float> inputs, scalarResults, vectorResults;
    KernelAccuracy::Sweep result;
};

// Every stride-th float of magnitude from `from` to `to`, with the sign given.
void addMagnitudes (Measurer& measurer, float from, float to, bool negative, std::uint32_t stride)
{
    for (std::uint64_t bits = bitsOf (from); bits <= bitsOf (to); bits += stride)
    {
        const float x = floatOf ((std::uint32_t) bits);
        measurer.add (negative ? -x : x);
    }
}
} // namespace

namespace KernelAccuracy
{
const std::vector<Kernel>& kernels()
{
    constexpr float largest = FLT_MAX;
    // 10^(x/20) as e^(x ln(10)/20): the product's rounding moves the result by under 1e-17 of
    // itself, and the exponential is far quicker than the long double power.
    constexpr long double lnTenOverTwenty = 0.115129254649702284200899572734218210L;
    static const std::vector<Kernel> table {
        describe<Tanh> ("tanh", { -largest, largest }, { -32.0f, 32.0f }, 1.5, [] (long double x) { return std::tanh (x); }),
        describe<Atan> ("atan", { -largest, largest }, { -64.0f, 64.0f }, 1.5, [] (long double x) { return std::atan (x); }),
        // Down to the smallest normal float result and up to the largest.
        describe<Exp> ("exp", { -87.33654f, 88.72283f }, { -20.0f, 0.0f }, 0.501, [] (long double x) { return std::exp (x); }),
        describe<Exp2> ("exp2", { -126.0f, 127.99999f }, { -30.0f, 0.0f }, 0.501,
                        [] (long double x) { return std::exp2 (x); }),
        describe<DecibelsToGain> ("decibelsToGain", { -758.5f, 770.6f }, { -100.0f, 38.0f }, 0.501,
                                  [] (long double x) { return std::exp (x * lnTenOverTwenty); }),
        describe<GainToDecibels> ("gainToDecibels", { FLT_TRUE_MIN, largest }, { 1.0e-6f, 1600.0f }, 0.501,
                                  [] (long double x) { return 20.0L * std::log10 (x); }),
    };
    return table;
}

std::uint64_t floatsIn (Range range)
{
    std::uint64_t count = 0;
    if (range.highest >= 0.0f)
        count += bitsOf (range.highest) - bitsOf (std::max (range.lowest, 0.0f)) + 1;
    if (range.lowest < 0.0f)
        count += bitsOf (-range.lowest) - bitsOf (range.highest < 0.0f ? -range.highest : 0.0f) + 1;
    return count;
}

Sweep sweep (const Kernel& kernel, Range range, std::uint32_t stride)
{
    Measurer measurer (kernel);
    if (range.highest >= 0.0f)
        addMagnitudes (measurer, std::max (range.lowest, 0.0f), range.highest, false, stride);
    if (range.lowest < 0.0f)
        addMagnitudes (measurer, range.highest < 0.0f ? -range.highest : 0.0f, -range.lowest, true, stride);
    measurer.add (range.lowest);
    measurer.add (range.highest);
    return measurer.finish();
}

double ulpsOff (float value, long double exact)
{
    if (std::isnan (exact) || std::isnan (value))
        return std::isnan (exact) && std::isnan (value) ? 0.0 : infinitelyFar;

    // From the largest float plus half its spacing on, the nearest float is infinity.
    const long double magnitude = std::fabs (exact);
    if (magnitude >= (long double) FLT_MAX + std::ldexp (1.0L, 103))
        return std::isinf (value) && std::signbit (value) == std::signbit (exact) ? 0.0 : infinitelyFar;
    if (std::isinf (value))
        return infinitelyFar;
    if (magnitude == 0.0L)
        return value == 0.0f ? 0.0 : infinitelyFar;

    int exponent = 0;
    std::frexp (magnitude, &exponent); // magnitude = f 2^exponent, 1/2 <= f < 1
    const long double spacing = std::ldexp (1.0L, std::max (exponent - 24, -149));
    return (double) (std::fabs ((long double) value - exact) / spacing);
}
} // namespace KernelAccuracy
