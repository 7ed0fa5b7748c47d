#include "KernelAccuracy.h"
#include "VectorBatch.h"
#include "dsp/maths/FastMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

void vectorThroughput (benchmark::State& state, const std::vector<float>& input, SimdLevel level, VectorBatch::Function loop)
{
    std::vector<float> output (input.size());
    for (auto _ : state)
    {
        loop (level, input.data(), output.data(), (int) input.size());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    reportPerValue (state, (int) input.size());
}

// The vector kernels the colour stage has used so far: double vectors rounded to float, eight lanes
// only. The fast ones are the accuracy sweep's, in every form it checks.
struct TanhInDouble
{
    TOLLOVANE_ALWAYS_INLINE simd::Floats operator() (simd::Floats x) const { return simd::toFloats (FastMath::tanhInDouble (simd::toDoubles (x))); }
};

const char* levelName (SimdLevel level)
{
    return level == SimdLevel::avx512 ? "avx512" : level == SimdLevel::avx2 ? "avx2" : "baseline";
}

void registerVectorBenchmark (const std::string& name, SimdLevel level, int lanes, VectorBatch::Function loop,
                              std::vector<float> input)
{
    if ((int) level > (int) simd::detect())
        return;
    benchmark::RegisterBenchmark ((name + "/" + levelName (level) + "/" + std::to_string (lanes) + "lanes").c_str(),
                                  [level, loop, input = std::move (input)] (benchmark::State& state) { vectorThroughput (state, input, level, loop); });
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

// The vector forms, registered per level at start-up; the fast kernels over the range the engine
// feeds each.
const bool vectorBenchmarksRegistered = []
{
    for (const auto level : { SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512 })
    {
        registerVectorBenchmark ("tanh_doubleVectors", level, 8, VectorBatch::apply<TanhInDouble, 8>, shaperArguments());
    }
    for (const auto& kernel : KernelAccuracy::kernels())
    {
        const auto input = spread (kernel.engineRange.lowest, kernel.engineRange.highest);
        for (const auto& form : kernel.vectorForms)
            registerVectorBenchmark (std::string (kernel.name) + "_fastVectors", form.level, form.lanes, form.batch, input);
    }
    return true;
}();
} // namespace
