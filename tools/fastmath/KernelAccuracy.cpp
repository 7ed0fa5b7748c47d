#include "KernelAccuracy.h"

#include "VectorBatch.h"
#include "dsp/maths/FastMath.h"
#include "dsp/maths/FloatComparison.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int batchLength = 4096;
constexpr int widestVector = 16; // floats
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
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::exp (simd::toDoubles (x));
    }
};

struct Exp2
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::exp2 (simd::toDoubles (x));
    }
};

// e^(-1 / y) for y a time times a rate, also a double.
struct OnePole
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::onePole (simd::toDoubles (x));
    }
};

struct DecibelsToGain
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::decibelsToGain (x);
    }
};

struct Log2
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::log2 (x);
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

// Registers of 16, 32 and 64 bytes: a kernel in float fills one with 4, 8 or 16 lanes, one that
// computes in double takes half as many floats.
template <typename Kernel, bool InDouble>
std::vector<KernelAccuracy::VectorForm> vectorFormsOf()
{
    using VectorBatch::apply;
    constexpr int perRegister = InDouble ? 2 : 4; // floats in 16 bytes of the kernel's arithmetic
    std::vector<KernelAccuracy::VectorForm> forms { { SimdLevel::baseline, 8, apply<Kernel, 8> },
                                                    { SimdLevel::baseline, perRegister, apply<Kernel, perRegister> },
                                                    { SimdLevel::avx2, 8, apply<Kernel, 8> },
                                                    { SimdLevel::avx512, 8, apply<Kernel, 8> } };
    if constexpr (InDouble)
        forms.push_back ({ SimdLevel::avx2, 2 * perRegister, apply<Kernel, 2 * perRegister> });
    else
        forms.push_back ({ SimdLevel::avx512, 4 * perRegister, apply<Kernel, 4 * perRegister> });
    return forms;
}

template <typename Kernel, bool InDouble>
KernelAccuracy::Kernel describe (const char* name, KernelAccuracy::Range domain, KernelAccuracy::Range engineRange,
                                 double boundUlps, long double (*exact) (long double))
{
    return { name, domain, engineRange, boundUlps, scalarOf<Kernel>, vectorFormsOf<Kernel, InDouble>(), exact };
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

// Collects inputs and measures them a batch at a time.
class Measurer
{
public:
    explicit Measurer (const KernelAccuracy::Kernel& k) : kernel (k) {}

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
        inputs.resize ((count + widestVector - 1) / widestVector * widestVector, inputs.front());
        scalarResults.resize (inputs.size());
        vectorResults.resize (inputs.size());

        for (size_t i = 0; i < count; ++i)
            scalarResults[i] = kernel.scalar (inputs[i]);

        for (const auto& form : kernel.vectorForms)
        {
            if ((int) form.level > (int) simd::detect())
                continue;
            form.batch (form.level, inputs.data(), vectorResults.data(), (int) inputs.size());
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
        describe<Tanh, false> ("tanh", { -largest, largest }, { -32.0f, 32.0f }, 1.5, [] (long double x) { return std::tanh (x); }),
        describe<Atan, false> ("atan", { -largest, largest }, { -64.0f, 64.0f }, 1.5, [] (long double x) { return std::atan (x); }),
        // Down to the smallest normal float result and up to the largest.
        describe<Exp, true> ("exp", { -87.33654f, 88.72283f }, { -20.0f, 0.0f }, 0.6, [] (long double x) { return std::exp (x); }),
        describe<Exp2, true> ("exp2", { -126.0f, 127.99999f }, { -30.0f, 0.0f }, 0.6,
                        [] (long double x) { return std::exp2 (x); }),
        // Times down to where the coefficient leaves the normal floats; the engine's go from 0.05 ms
        // at 22.05 kHz to 10 s at 192 kHz.
        describe<OnePole, true> ("onePole", { 0.0114503f, largest }, { 1.1f, 2.0e6f }, 0.6,
                                 [] (long double y) { return std::exp (-1.0L / y); }),
        describe<DecibelsToGain, true> ("decibelsToGain", { -758.5f, 770.6f }, { -100.0f, 38.0f }, 0.6,
                                  [] (long double x) { return std::exp (x * lnTenOverTwenty); }),
        describe<Log2, true> ("log2", { FLT_TRUE_MIN, largest }, { 1.0e-6f, 1600.0f }, 0.6,
                        [] (long double x) { return std::log2 (x); }),
        describe<GainToDecibels, true> ("gainToDecibels", { FLT_TRUE_MIN, largest }, { 1.0e-6f, 1600.0f }, 0.6,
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
    if (exactlyEqual (magnitude, 0.0L))
        return exactlyEqual (value, 0.0f) ? 0.0 : infinitelyFar;

    int exponent = 0;
    std::frexp (magnitude, &exponent); // magnitude = f 2^exponent, 1/2 <= f < 1
    const long double spacing = std::ldexp (1.0L, std::max (exponent - 24, -149));
    return (double) (std::fabs ((long double) value - exact) / spacing);
}
} // namespace KernelAccuracy
