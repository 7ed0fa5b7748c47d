#pragma once

#include "dsp/maths/SimdLevel.h"
#include "dsp/maths/SimdVector.h"

// A kernel applied to a run of floats in vectors of one width, compiled for an instruction-set
// level as the engine builds its hot loops. Kernel is a callable taking and returning a vector of
// Lanes floats; n is a multiple of Lanes.
namespace VectorBatch
{
using Function = void (*) (SimdLevel level, const float* input, float* output, int n);

template <typename Kernel, int Lanes>
void apply (SimdLevel level, const float* input, float* output, int n)
{
    using Vector = simd::Vector<float, Lanes>;
    simd::dispatch (level,
                    [&] (auto) TOLLOVANE_ALWAYS_INLINE_LAMBDA
                    {
                        for (int i = 0; i < n; i += Lanes)
                            simd::store (output + i, Kernel {}(simd::load<Vector> (input + i)));
                    });
}
} // namespace VectorBatch
