#pragma once

#include "dsp/maths/SimdLevel.h"
#include "dsp/maths/SimdVector.h"

#include <cstring>

// A kernel applied to a run of floats in vectors of one width, the same loop compiled for each
// instruction-set level, as the engine builds its hot loops. Kernel is a callable taking and
// returning a vector of Lanes floats; n is a multiple of Lanes.
namespace VectorBatch
{
using Function = void (*) (const float* input, float* output, int n);

template <typename Kernel, int Lanes>
TOLLOVANE_ALWAYS_INLINE void apply (const float* input, float* output, int n)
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
void baseline (const float* input, float* output, int n)
{
    apply<Kernel, Lanes> (input, output, n);
}

#if TOLLOVANE_X86_DISPATCH
template <typename Kernel, int Lanes>
TOLLOVANE_TARGET_AVX2 void avx2 (const float* input, float* output, int n)
{
    apply<Kernel, Lanes> (input, output, n);
}

template <typename Kernel, int Lanes>
TOLLOVANE_TARGET_AVX512 void avx512 (const float* input, float* output, int n)
{
    apply<Kernel, Lanes> (input, output, n);
}
#endif

// The loop compiled for the level; the caller runs it only where the CPU has that level.
template <typename Kernel, int Lanes>
Function at (SimdLevel level)
{
#if TOLLOVANE_X86_DISPATCH
    if (level == SimdLevel::avx512)
        return avx512<Kernel, Lanes>;
    if (level == SimdLevel::avx2)
        return avx2<Kernel, Lanes>;
#endif
    (void) level;
    return baseline<Kernel, Lanes>;
}
} // namespace VectorBatch
