/*
 * Returns the widest instruction set this x86 CPU supports, probed once and cached; other builds
 * always report the baseline.
 */
#include "SimdLevel.h"

namespace simd
{
SimdLevel detect()
{
#if TOLLOVANE_X86_DISPATCH
    static const SimdLevel level = []
    {
        __builtin_cpu_init();
        // AVX-512 counts only with all four extensions that TOLLOVANE_TARGET_AVX512 compiles for.
        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
            && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw"))
            return SimdLevel::avx512;
        if (__builtin_cpu_supports ("avx2"))
            return SimdLevel::avx2;
        return SimdLevel::baseline;
    }();
    return level;
#else
    return SimdLevel::baseline;
#endif
}
} // namespace simd
