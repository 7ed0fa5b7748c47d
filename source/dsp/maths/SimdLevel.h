#pragma once

#include "AlwaysInline.h"

#include <type_traits>

// The instruction sets the hot loops are compiled for. Each of those loops is built once per level
// from the same source (see SimdVector.h) and picked at run time, so one binary runs on any x86-64
// CPU and uses AVX2 or AVX-512 where present. The levels share one arithmetic (no fused
// multiply-add, no approximate reciprocals), so their results are bit-for-bit identical.
enum class SimdLevel
{
    baseline, // SSE2 on x86-64; the compiler's default elsewhere
    avx2,
    avx512
};

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
 #define TOLLOVANE_X86_DISPATCH 1
 #define TOLLOVANE_TARGET_AVX2 __attribute__ ((target ("avx2")))
 #define TOLLOVANE_TARGET_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx512vl,avx512bw")))
#else
 #define TOLLOVANE_X86_DISPATCH 0
 #define TOLLOVANE_TARGET_AVX2
 #define TOLLOVANE_TARGET_AVX512
#endif

namespace simd
{
// The fastest level this CPU runs.
SimdLevel detect();

// A level as a type, for code that differs between levels (a wider batch where registers are wider).
template <SimdLevel level>
using AtLevel = std::integral_constant<SimdLevel, level>;

// The one way the engine and its tools build a loop for every level: runs body (AtLevel<level> {})
// compiled for `level`. The body must be always inlined (TOLLOVANE_ALWAYS_INLINE_LAMBDA), so that
// it and everything it inlines is built for the instruction set of the function it lands in; the
// caller runs a level only where the CPU has it (detect()).
template <typename Body>
TOLLOVANE_ALWAYS_INLINE decltype (auto) dispatch (SimdLevel level, Body&& body)
{
#if TOLLOVANE_X86_DISPATCH
    if (level == SimdLevel::avx512)
        return [&]() TOLLOVANE_TARGET_AVX512 { return body (AtLevel<SimdLevel::avx512> {}); }();
    if (level == SimdLevel::avx2)
        return [&]() TOLLOVANE_TARGET_AVX2 { return body (AtLevel<SimdLevel::avx2> {}); }();
#endif
    return body (AtLevel<SimdLevel::baseline> {});
}
} // namespace simd
