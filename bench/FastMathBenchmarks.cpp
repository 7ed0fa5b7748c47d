#include "dsp/FastMath.h"
#include "dsp/VectorMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

// The fast maths kernels against the calls they replace, in ns per value:
// - throughput: a block of independent values, as the colour stage's vector passes and the
//   standard engine's chunks of levels and gains evaluate them;
// - latency: each value waits on the one before, as in the per-sample recursions of "99:1" and
//   "ALL IN", where a coefficient or a gain is needed before the next sample can start.
// The vector forms run at every instruction-set level this CPU has, as the engine dispatches them.
namespace
{
constexpr int blockLength = 4096;

void reportPerValue (benchmark::State& state, int valuesPerIteration)
{
    state.counters["per_value"] = benchmark::Counter ((double) valuesPerIteration,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

// Deterministic inputs spread evenly over a range.
std::vector<float> spread (float lowest, float highest)
{
    std::vector<float> values ((size_t) blockLength);
    for (int i = 0; i < blockLength; ++i)
    {
        const auto k = (float) (((unsigned) i * 2654435761u) % (unsigned) blockLength) / (float) blockLength; // scrambled order
        values[(size_t) i] = lowest + (highest - lowest) * k;
    }
    return values;
}

// Ranges as the engine feeds them: the shaper's arguments, one-pole exponents -1 / (t fs) for
// 0.05 ms to 3 s at 48 kHz, reductions and makeups in dB, envelope levels and gains.
const std::vector<float>& shaperArguments()
{
    static const auto values = spread (-4.0f, 4.0f);
    return values;
}

const std::vector<float>& onePoleExponents()
{
    static const auto values = spread (-0.4f, -7.0e-6f);
    return values;
}

const std::vector<float>& decibels()
{
    static const auto values = spread (-100.0f, 24.0f);
    return values;
}

const std::vector<float>& gains()
{
    static const auto values = spread (1.0e-6f, 2.0f);
    return values;
}

//==============================================================================
// Scalar calls over a block.
template <typename Function>
void scalarThroughput (benchmark::State& state, const std::vector<float>& input, Function function)
{
    std::vector<float> output (input.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < input.size(); ++i)
            output[i] = function (input[i]);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportPerValue (state, (int) input.size());
}

// Each call waits on the one before: the next argument is made from the last result.
template <typename Function, typename Next>
void scalarLatency (benchmark::State& state, float first, Function function, Next next)
{
    float x = first;
    for (auto _ : state)
    {
        for (int i = 0; i < blockLength; ++i)
            x = next (function (x));
        benchmark::DoNotOptimize (x);
    }
    reportPerValue (state, blockLength);
}

// Vectors of floats of one width, the same loop built for each instruction-set level.
template <typename Kernel, int Lanes>
TOLLOVANE_ALWAYS_INLINE void overVectors (const float* input, float* output, int n)
{
    typedef float Vector __attribute__ ((vector_size (Lanes * sizeof (float))));
    for (int i = 0; i < n; i += Lanes)
    {
        Vector x;
        std::memcpy (&x, input + i, sizeof x);
        const Vector y = Kernel {}(x);
        std::memcpy (output + i, &y, sizeof y);
    }
}

template <typename Kernel, int Lanes>
void baselineVectors (const float* input, float* output, int n)
{
    overVectors<Kernel, Lanes> (input, output, n);
}

#if TOLLOVANE_X86_DISPATCH
template <typename Kernel, int Lanes>
TOLLOVANE_TARGET_AVX2 void avx2Vectors (const float* input, float* output, int n)
{
    overVectors<Kernel, Lanes> (input, output, n);
}

template <typename Kernel, int Lanes>
TOLLOVANE_TARGET_AVX512 void avx512Vectors (const float* input, float* output, int n)
{
    overVectors<Kernel, Lanes> (input, output, n);
}
#endif

using VectorLoop = void (*) (const float*, float*, int);

template <typename Kernel, int Lanes>
VectorLoop vectorLoopFor (SimdLevel level)
{
#if TOLLOVANE_X86_DISPATCH
    if (level == SimdLevel::avx512)
        return avx512Vectors<Kernel, Lanes>;
    if (level == SimdLevel::avx2)
        return avx2Vectors<Kernel, Lanes>;
#endif
    (void) level;
    return baselineVectors<Kernel, Lanes>;
}

void vectorThroughput (benchmark::State& state, const std::vector<float>& input, VectorLoop loop)
{
    std::vector<float> output (input.size());
    for (auto _ : state)
    {
        loop (input.data(), output.data(), (int) input.size());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportPerValue (state, (int) input.size());
}

// The vector kernels: the ones the colour stage has used so far (double vectors rounded to float,
// eight lanes only) and the fast ones.
struct TanhInDouble
{
    TOLLOVANE_ALWAYS_INLINE simd::Floats operator() (simd::Floats x) const { return simd::toFloats (simd::tanh (simd::toDoubles (x))); }
};

struct AtanInDouble
{
    TOLLOVANE_ALWAYS_INLINE simd::Floats operator() (simd::Floats x) const { return simd::toFloats (simd::atan (simd::toDoubles (x))); }
};

struct FastTanh
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::tanh (x);
    }
};

struct FastAtan
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::atan (x);
    }
};

struct FastExp
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::exp (FastMath::detail::widen (x));
    }
};

struct FastDecibelsToGain
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::decibelsToGain (x);
    }
};

struct FastGainToDecibels
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE V operator() (V x) const
    {
        return FastMath::gainToDecibels (x);
    }
};

const char* levelName (SimdLevel level)
{
    return level == SimdLevel::avx512 ? "avx512" : level == SimdLevel::avx2 ? "avx2" : "baseline";
}

template <typename Kernel, int Lanes>
void registerVectorBenchmark (const std::string& name, SimdLevel level, const std::vector<float>& (*input)())
{
    if ((int) level > (int) Simd::detect())
        return;
    benchmark::RegisterBenchmark ((name + "/" + levelName (level) + "/" + std::to_string (Lanes) + "lanes").c_str(),
                                  [level, input] (benchmark::State& state)
                                  { vectorThroughput (state, input(), vectorLoopFor<Kernel, Lanes> (level)); });
}

// Eight lanes at every level, as the engine's simd::Floats, and one register's width where that
// differs: GCC splits a comparison on a wider vector into scalar ones.
template <typename Kernel>
void registerInFloat (const std::string& name, const std::vector<float>& (*input)())
{
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::baseline, input);
    registerVectorBenchmark<Kernel, 4> (name, SimdLevel::baseline, input);
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::avx2, input);
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::avx512, input);
    registerVectorBenchmark<Kernel, 16> (name, SimdLevel::avx512, input);
}

template <typename Kernel>
void registerInDouble (const std::string& name, const std::vector<float>& (*input)())
{
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::baseline, input);
    registerVectorBenchmark<Kernel, 2> (name, SimdLevel::baseline, input);
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::avx2, input);
    registerVectorBenchmark<Kernel, 4> (name, SimdLevel::avx2, input);
    registerVectorBenchmark<Kernel, 8> (name, SimdLevel::avx512, input);
}

//==============================================================================
// The shaper's tanh and atan. The plain engine calls the double library function and rounds it;
// tanhf and atanf are the float library's.
void tanh_libmDouble (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return (float) std::tanh ((double) x); });
}
BENCHMARK (tanh_libmDouble);

void tanh_libmFloat (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return std::tanh (x); });
}
BENCHMARK (tanh_libmFloat);

void tanh_fastScalar (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return FastMath::tanh (x); });
}
BENCHMARK (tanh_fastScalar);

void atan_libmDouble (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return (float) std::atan ((double) x); });
}
BENCHMARK (atan_libmDouble);

void atan_libmFloat (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return std::atan (x); });
}
BENCHMARK (atan_libmFloat);

void atan_fastScalar (benchmark::State& state)
{
    scalarThroughput (state, shaperArguments(), [] (float x) { return FastMath::atan (x); });
}
BENCHMARK (atan_fastScalar);

//==============================================================================
// The one-pole coefficient exp(-1 / (t fs)): computed in double and rounded, as the engine does.
void exp_libm (benchmark::State& state)
{
    scalarThroughput (state, onePoleExponents(), [] (float x) { return (float) std::exp ((double) x); });
}
BENCHMARK (exp_libm);

void exp_fast (benchmark::State& state)
{
    scalarThroughput (state, onePoleExponents(), [] (float x) { return FastMath::exp ((double) x); });
}
BENCHMARK (exp_fast);

// Each coefficient feeds the next time constant.
float nextExponent (float coefficient)
{
    return -0.3f * coefficient - 1.0e-5f;
}

void exp_libmLatency (benchmark::State& state)
{
    scalarLatency (state, -0.1f, [] (float x) { return (float) std::exp ((double) x); }, nextExponent);
}
BENCHMARK (exp_libmLatency);

void exp_fastLatency (benchmark::State& state)
{
    scalarLatency (state, -0.1f, [] (float x) { return FastMath::exp ((double) x); }, nextExponent);
}
BENCHMARK (exp_fastLatency);

//==============================================================================
// A reduction or a makeup in dB as a gain: the engine calls powf.
void decibelsToGain_libm (benchmark::State& state)
{
    scalarThroughput (state, decibels(), [] (float db) { return std::pow (10.0f, db / 20.0f); });
}
BENCHMARK (decibelsToGain_libm);

void decibelsToGain_fastScalar (benchmark::State& state)
{
    scalarThroughput (state, decibels(), [] (float db) { return FastMath::decibelsToGain (db); });
}
BENCHMARK (decibelsToGain_fastScalar);

float nextDecibels (float gain)
{
    return -40.0f * gain - 1.0f;
}

void decibelsToGain_libmLatency (benchmark::State& state)
{
    scalarLatency (state, -6.0f, [] (float db) { return std::pow (10.0f, db / 20.0f); }, nextDecibels);
}
BENCHMARK (decibelsToGain_libmLatency);

void decibelsToGain_fastLatency (benchmark::State& state)
{
    scalarLatency (state, -6.0f, [] (float db) { return FastMath::decibelsToGain (db); }, nextDecibels);
}
BENCHMARK (decibelsToGain_fastLatency);

// A base-2 logarithm, for levels kept in base 2.
void log2_libm (benchmark::State& state)
{
    scalarThroughput (state, gains(), [] (float gain) { return std::log2 (gain); });
}
BENCHMARK (log2_libm);

void log2_fastScalar (benchmark::State& state)
{
    scalarThroughput (state, gains(), [] (float gain) { return FastMath::log2 (gain); });
}
BENCHMARK (log2_fastScalar);

// A level or a gain in dB: the engine calls log10f.
void gainToDecibels_libm (benchmark::State& state)
{
    scalarThroughput (state, gains(), [] (float gain) { return 20.0f * std::log10 (gain); });
}
BENCHMARK (gainToDecibels_libm);

void gainToDecibels_fastScalar (benchmark::State& state)
{
    scalarThroughput (state, gains(), [] (float gain) { return FastMath::gainToDecibels (gain); });
}
BENCHMARK (gainToDecibels_fastScalar);

float nextGain (float db)
{
    return 1.0e-6f - 0.01f * db;
}

void gainToDecibels_libmLatency (benchmark::State& state)
{
    scalarLatency (state, 0.5f, [] (float gain) { return 20.0f * std::log10 (gain); }, nextGain);
}
BENCHMARK (gainToDecibels_libmLatency);

void gainToDecibels_fastLatency (benchmark::State& state)
{
    scalarLatency (state, 0.5f, [] (float gain) { return FastMath::gainToDecibels (gain); }, nextGain);
}
BENCHMARK (gainToDecibels_fastLatency);

// The vector forms, registered per level at start-up.
const bool vectorBenchmarksRegistered = []
{
    for (const auto level : { SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512 })
    {
        registerVectorBenchmark<TanhInDouble, 8> ("tanh_doubleVectors", level, shaperArguments);
        registerVectorBenchmark<AtanInDouble, 8> ("atan_doubleVectors", level, shaperArguments);
    }
    registerInFloat<FastTanh> ("tanh_fastVectors", shaperArguments);
    registerInFloat<FastAtan> ("atan_fastVectors", shaperArguments);
    registerInDouble<FastExp> ("exp_fastVectors", onePoleExponents);
    registerInDouble<FastDecibelsToGain> ("decibelsToGain_fastVectors", decibels);
    registerInDouble<FastGainToDecibels> ("gainToDecibels_fastVectors", gains);
    return true;
}();
} // namespace
