#pragma once

#include "SimdVector.h"

// tanh over vectors of doubles, built from +, -, * and / only, with a relative error below 1e-11:
// below 1e-12 of full scale where "harm" scales it into the colour stage's double-precision
// harmonic layer.
namespace simd
{
// x with the sign of `sign`; x must be non-negative or NaN.
TOLLOVANE_ALWAYS_INLINE Doubles withSignOf (Doubles x, Doubles sign)
{
    return (Doubles) ((Masks) x | ((Masks) sign & (Masks) broadcast (-0.0)));
}

// With 2|x| = n ln 2 + r, |r| <= ln 2 / 2, e^r = N / D with the [4/4] Padé approximant
// (N = E + r O, D = E - r O, relative error below 3e-12), and
//     tanh|x| = (2^n N - D) / (2^n N + D) = ((2^n - 1) E + (2^n + 1) r O) / ((2^n + 1) E + (2^n - 1) r O),
// which needs one division and has no cancellation near 0, where n = 0.
TOLLOVANE_ALWAYS_INLINE Doubles tanh (Doubles x)
{
    constexpr double saturation = 20.0; // tanh(20) is 1 to double precision
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93145751953125e-1; // ln 2 split so that n * ln2High is exact
    constexpr double ln2Low = 1.42860682030941723212e-6;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    constexpr long long shiftBits = 0x4338000000000000LL;

    const Doubles m = abs (x);
    const Doubles twice = 2.0 * (m < saturation ? m : broadcast (saturation));
    const Doubles shifted = twice * log2e + roundingShift;
    const Doubles n = shifted - roundingShift;
    const Doubles r = (twice - n * ln2High) - n * ln2Low;
    const Doubles powerOfTwo = (Doubles) (((Masks) shifted - shiftBits + 1023) << 52);

    const Doubles rr = r * r;
    const Doubles even = 1.0 + rr * (3.0 / 28.0 + rr * (1.0 / 1680.0));
    const Doubles odd = r * (0.5 + rr * (1.0 / 84.0));
    const Doubles result = ((powerOfTwo - 1.0) * even + (powerOfTwo + 1.0) * odd)
                           / ((powerOfTwo + 1.0) * even + (powerOfTwo - 1.0) * odd);

    // NaN fails the saturation test and would come out as +-1.
    return x == x ? withSignOf (result, x) : x;
}
} // namespace simd
