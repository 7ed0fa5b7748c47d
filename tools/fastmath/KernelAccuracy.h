#pragma once

#include "dsp/maths/SimdLevel.h"

#include <cstdint>
#include <vector>

// The fast maths kernels (dsp/FastMath.h) against a high-precision reference: the C library's
// long double functions, whose own error (a few units of 2^-64) is below 1e-10 of a float ulp.
// A sweep runs every n-th float of a range, by bit pattern, through the scalar kernel and the
// vector kernel at every instruction-set level this CPU has, and measures the scalar result
// against the reference. The unit tests sweep a sample; tollovane-fastmath-sweep sweeps every float.
namespace KernelAccuracy
{
// A kernel over n floats, n a multiple of 16, in vectors of one width, compiled for the SimdLevel
// given (a VectorBatch::Function).
using Batch = void (*) (SimdLevel level, const float* input, float* output, int n);

struct VectorForm
{
    SimdLevel level;
    int lanes;
    Batch batch;
};

struct Range
{
    float lowest, highest; // both included
};

struct Kernel
{
    const char* name;
    Range domain;      // every float the kernel is meant for
    Range engineRange; // what the engine feeds it
    double boundUlps;  // the largest error allowed
    float (*scalar) (float);
    // At each level: eight lanes, as the engine's simd::Floats, and the width of one register
    // (GCC splits a comparison on a wider vector into scalar ones).
    std::vector<VectorForm> vectorForms;
    long double (*exact) (long double);
};

const std::vector<Kernel>& kernels();

struct Sweep
{
    std::uint64_t inputs = 0;
    double largestUlps = 0.0;
    float worstInput = 0.0f;
    std::uint64_t notNearest = 0;        // results other than the float nearest the exact value
    std::uint64_t vectorDifferences = 0; // vector lanes whose bits differ from the scalar result, in
                                         // any form this CPU runs
};

// How many floats the range holds.
std::uint64_t floatsIn (Range range);

// Every stride-th float of the range by bit pattern, counted from 0 outwards on each side, and
// the range's ends.
Sweep sweep (const Kernel& kernel, Range range, std::uint32_t stride);

// How far a float lies from an exact value, in units of the float spacing at the exact value
// (the subnormal spacing below the smallest normal float). A result that should be infinite, zero
// or NaN and is exactly that is 0 off; one that should be and is not, infinitely far.
double ulpsOff (float value, long double exact);
} // namespace KernelAccuracy
