#pragma once

#include "SimdVector.h"

#include <cstdint>
#include <limits>

// The transcendental functions of the engine's hot paths, as plain arithmetic: no library call,
// no table, no branch on the data (both sides of a choice are computed). Each one inlines into the
// loop that calls it and takes a float or a vector of floats alike (simd::Floats, or a vector of
// another width), with the same operations in the same order, so a vector lane gives the scalar
// result bit for bit at every SimdLevel (the build allows no fused multiply-add). The same code
// gives the same results on every platform, whatever its maths library.
//
// tanh and atan, for the colour stage's shaper, work in float: a vector of them costs a float
// vector, not a double one twice as wide; the harmonic layer's tanh works in double. The exponentials and the logarithm of the per-sample
// recursions work in double inside (no dearer than float in scalar code) and round once to float,
// within 0.53 ulp. The largest errors over every float of the domains, and why they are small
// enough, are in docs/engine.md; the unit tests hold each kernel to its bound.
namespace FastMath
{
namespace detail
{
// e^r in float for |r| <= ln 2 / 2: minimax polynomial of degree 6, relative error 2.0e-9.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V expNearZero (V r)
{
    return 1.0f
           + r * (1.0000000321638396f
                  + r * (0.49999994209280737f
                         + r * (0.16666431267070446f
                                + r * (0.041668001977099795f + r * (0.0083741550642773881f + r * 0.0013843657142357806f)))));
}

// e^y in float for 0 <= y <= 20: y = n ln 2 + r with |r| <= ln 2 / 2, then 2^n e^r.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V expOfModerate (V y)
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2High = 0.693145751953125f; // 16 bits: n * ln2High is exact for n < 256
    constexpr float ln2Low = 1.428606765330187e-06f;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

    const V shifted = y * log2e + roundingShift;
    const V n = shifted - roundingShift;
    const V r = (y - n * ln2High) - n * ln2Low;
    // The integer n sits in the low bits of shifted.
    const V powerOfTwo = simd::fromBits<V> (simd::shiftedLeft (simd::bitsOf (shifted) - simd::bitsOf (roundingShift) + 127, 23));
    return powerOfTwo * expNearZero (r);
}

// 2^x in double, relative error below 2.1e-9, for any x: below -150 it is far under the smallest
// float and above 129 far over the largest, and x is held there so the exponent bits stay valid.
// The polynomial is evaluated in Estrin's order, which halves the chain a caller waits on.
template <typename D>
TOLLOVANE_ALWAYS_INLINE D exp2InDouble (D x)
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const D clamped = simd::min (simd::max (x, simd::broadcast<D> (-150.0)), simd::broadcast<D> (129.0));
    const D shifted = clamped + roundingShift;
    const D n = shifted - roundingShift;
    const D f = clamped - n; // exact, |f| <= 1/2
    const D powerOfTwo = simd::fromBits<D> (simd::shiftedLeft (simd::bitsOf (shifted) - simd::bitsOf (roundingShift) + 1023, 52));

    // 2^f: minimax polynomial of degree 6, relative error 2.0e-9.
    const D f2 = f * f;
    const D low = (1.0 + f * 0.69314720285422006) + f2 * (0.24022647913741549 + f * 0.055503324726135484);
    const D high = (0.0096184373441439475 + f * 0.0013398874017210093) + f2 * 0.00015353365935446126;
    return powerOfTwo * (low + (f2 * f2) * high);
}

// log2 x in double for a positive finite x, relative error below 7e-10 (absolute where the result
// is near 0): x = 2^e m with m in [sqrt(1/2), sqrt(2)), and with s = (m - 1) / (m + 1),
// log2 m = s Q(s^2), Q the odd series of 2 atanh(s) / ln 2, |s| <= 0.1716.
template <typename D>
TOLLOVANE_ALWAYS_INLINE D log2InDouble (D x)
{
    using Bits = simd::BitsOf<D>;
    constexpr std::int64_t sqrtHalfBits = 0x3fe6a09e667f3bcdLL; // the bits of sqrt(1/2)
    constexpr double integerShift = 6755399441055744.0;          // 1.5 * 2^52

    const Bits offset = simd::bitsOf (x) - sqrtHalfBits;
    const Bits exponent = offset >> 52; // arithmetic shift: negative below sqrt(1/2)
    const D m = simd::fromBits<D> (simd::bitsOf (x) - simd::shiftedLeft (exponent, 52));
    const D e = simd::fromBits<D> (exponent + simd::bitsOf (integerShift)) - integerShift;

    const D s = (m - 1.0) / (m + 1.0);
    const D z = s * s;
    // Minimax for relative error 6.9e-10.
    const D q = (2.8853900797889515 + z * 0.96179884764101412) + (z * z) * (0.57671438383512264 + z * 0.43173588438379434);
    return e + s * q;
}

// scale log2 x for any double: -infinity at 0, infinity at infinity, NaN below 0 and for NaN.
template <typename D>
TOLLOVANE_ALWAYS_INLINE D scaledLog2 (D x, double scale)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Finite garbage, no trap, where x is not positive and finite; chosen away below. Taken of |x|
    // so that a negative x's bits, read as a negative integer, cannot overflow the arithmetic on
    // them. The choices are nested rather than joined with &, which GCC would expand lane by lane.
    // Not above 0 but at least 0 is a zero of either sign; what is left is negative or NaN.
    const D result = log2InDouble (simd::abs (x)) * scale;
    const D positive = x < infinity ? result : x;
    return x > 0.0 ? positive : (x >= 0.0 ? simd::broadcast<D> (-infinity) : simd::broadcast<D> (std::numeric_limits<double>::quiet_NaN()));
}
} // namespace detail

// tanh in float arithmetic, every float in, at most 1.11 ulp off (NaN stays NaN).
template <typename V>
TOLLOVANE_ALWAYS_INLINE V tanh (V x)
{
    constexpr float polynomialEnd = 1.0f; // below it the polynomial, from it the exponential
    constexpr float saturation = 9.5f;    // tanh is 1 in float from 9.01 on

    const V m = simd::abs (x);

    // Near 0: odd minimax polynomial m + m^3 P(m^2), relative error 4.6e-9.
    const V z = m * m;
    const V p = -0.33333295429820436f
                + z * (0.13332344547799723f
                       + z * (-0.053879801740465207f
                              + z * (0.021486656155356813f
                                     + z * (-0.0079461060686450062f
                                            + z * (0.0023013654057739291f + z * -0.00035845249848429742f)))));
    const V nearZero = m + m * (z * p);

    // Further out 1 - 2 / (e^2m + 1), where 2 / (e^2m + 1) is at most a quarter of the result, so
    // its rounding counts a quarter.
    const V e = detail::expOfModerate (2.0f * simd::min (m, simd::broadcast<V> (saturation)));
    const V further = 1.0f - 2.0f / (e + 1.0f);

    // A NaN fails the comparison and comes through the polynomial.
    return simd::withSignOf (m >= polynomialEnd ? further : nearZero, x);
}

// atan in float arithmetic, every float in, at most 1.15 ulp off (NaN stays NaN, +-inf gives
// +-pi/2 rounded to float).
template <typename V>
TOLLOVANE_ALWAYS_INLINE V atan (V x)
{
    // |x| above farStart: pi/2 - atan(1/|x|); between: pi/4 + atan((|x| - 1) / (|x| + 1)); both
    // leave |t| <= 0.625. The reductions start late enough that the rounding of t, and of pi/4 or
    // pi/2 in float (taken in two parts), stay well under an ulp of the result.
    constexpr float middleStart = 0.625f;
    constexpr float farStart = 1.6f;
    constexpr float halfPiHigh = 1.57079637050628662109375f; // pi/2 rounded to float
    constexpr float halfPiLow = -4.37113900018624283e-8f;    // pi/2 - halfPiHigh
    constexpr float quarterPiHigh = 0.785398185253143310546875f;
    constexpr float quarterPiLow = -2.18556950009312141e-8f;

    const V m = simd::abs (x);
    const auto far = m > farStart;
    const auto middle = m > middleStart; // where not far

    const V numerator = far ? simd::broadcast<V> (-1.0f) : (middle ? m - 1.0f : m);
    const V denominator = far ? m : (middle ? m + 1.0f : simd::broadcast<V> (1.0f));
    const V t = numerator / denominator;
    const V high = far ? simd::broadcast<V> (halfPiHigh) : (middle ? simd::broadcast<V> (quarterPiHigh) : V {});
    const V low = far ? simd::broadcast<V> (halfPiLow) : (middle ? simd::broadcast<V> (quarterPiLow) : V {});

    // atan t = t + t^3 P(t^2), minimax for relative error 3.9e-9 on |t| <= 0.625.
    const V z = t * t;
    const V p = -0.33333268845203801f
                + z * (0.19996674310193668f
                       + z * (-0.14227865456041196f
                              + z * (0.10637357111210362f + z * (-0.070324795464878614f + z * 0.027542953243355808f))));
    return simd::withSignOf (high + ((t + t * (z * p)) + low), x);
}

// tanh in double arithmetic, relative error below 1e-11, built from +, -, * and / only: the harmonic
// layer of the colour stage works in double, where it sits below 1e-12 of full scale. With
// 2|x| = n ln 2 + r, |r| <= ln 2 / 2, e^r = N / D with the [4/4] Pade approximant (N = E + r O,
// D = E - r O, relative error below 3e-12), and
//     tanh|x| = (2^n N - D) / (2^n N + D) = ((2^n - 1) E + (2^n + 1) r O) / ((2^n + 1) E + (2^n - 1) r O),
// which needs one division and has no cancellation near 0, where n = 0. NaN stays NaN.
template <typename D>
TOLLOVANE_ALWAYS_INLINE D tanhInDouble (D x)
{
    constexpr double saturation = 20.0; // tanh(20) is 1 to double precision
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93145751953125e-1; // ln 2 split so that n * ln2High is exact
    constexpr double ln2Low = 1.42860682030941723212e-6;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    constexpr std::int64_t shiftBits = 0x4338000000000000LL;

    const D m = simd::abs (x);
    const D twice = 2.0 * (m < saturation ? m : simd::broadcast<D> (saturation));
    const D shifted = twice * log2e + roundingShift;
    const D n = shifted - roundingShift;
    const D r = (twice - n * ln2High) - n * ln2Low;
    const D powerOfTwo = simd::fromBits<D> (simd::shiftedLeft (simd::bitsOf (shifted) - shiftBits + 1023, 52));

    const D rr = r * r;
    const D even = 1.0 + rr * (3.0 / 28.0 + rr * (1.0 / 1680.0));
    const D odd = r * (0.5 + rr * (1.0 / 84.0));
    const D result = ((powerOfTwo - 1.0) * even + (powerOfTwo + 1.0) * odd)
                     / ((powerOfTwo + 1.0) * even + (powerOfTwo - 1.0) * odd);

    // NaN fails the saturation test and would come out as +-1.
    return x == x ? simd::withSignOf (result, x) : x;
}

// 2^x for a double (or a vector of them), rounded once to float: 0 below the float range,
// infinity above it. With a time constant as a power of two, exp2(-k / t) is a one-pole coefficient
// without the multiplication exp adds.
template <typename D>
TOLLOVANE_ALWAYS_INLINE simd::FloatsOf<D> exp2 (D x)
{
    return simd::toFloats (detail::exp2InDouble (x));
}

// e^x for a double, rounded once to float: what (float) std::exp (x) gives, for a one-pole
// coefficient exp(-1 / (t fs)) among others.
template <typename D>
TOLLOVANE_ALWAYS_INLINE simd::FloatsOf<D> exp (D x)
{
    constexpr double log2e = 1.4426950408889634074;
    return exp2 (x * log2e);
}

// e^(-1 / y) for y > 0, rounded once to float: the one-pole coefficient exp(-1 / (t fs)) of a
// time t at a rate fs, y = t fs. From y = padeFrom on, the [2/2] Pade form of e^-u at u = 1 / y
// multiplied through by y^2, (y^2 - y / 2 + 1 / 12) / (y^2 + y / 2 + 1 / 12): one division and no
// exponential, within u^5 / 720 of e^-u (4.1e-11 at u = 1 / 32, under a thousandth of a float
// ulp). The time constants of the engine's per-sample coefficients (the release of a gain, say)
// all lie there; shorter ones take exp(-1 / y).
template <typename D>
TOLLOVANE_ALWAYS_INLINE simd::FloatsOf<D> onePole (D y)
{
    constexpr double padeFrom = 32.0;
    constexpr double log2e = 1.4426950408889634074;
    const auto pade = [] (D z) TOLLOVANE_ALWAYS_INLINE_LAMBDA { return ((z - 0.5) * z + 1.0 / 12.0) / ((z + 0.5) * z + 1.0 / 12.0); };
    const auto exponential = [] (D z) TOLLOVANE_ALWAYS_INLINE_LAMBDA { return detail::exp2InDouble ((-1.0 / z) * log2e); };

    // A float takes one path; a vector computes both and picks, lane by lane, what a float would.
    if constexpr (std::is_arithmetic_v<D>)
    {
        if (y >= padeFrom)
            return simd::toFloats (pade (y));
        return simd::toFloats (exponential (y));
    }
    else
    {
        return simd::toFloats (y >= padeFrom ? pade (y) : exponential (y));
    }
}

// 10^(dB / 20), rounded once: a level or a gain in dB as a linear factor.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F decibelsToGain (F db)
{
    constexpr double log2TenOverTwenty = 0.16609640474436811740; // log2(10) / 20
    return exp2 (simd::toDoubles (db) * log2TenOverTwenty);
}

// log2 x, rounded once to float. 0 gives -infinity, infinity itself, a negative number or NaN
// gives NaN.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F log2 (F x)
{
    return simd::toFloats (detail::scaledLog2 (simd::toDoubles (x), 1.0));
}

// 20 log10 x, rounded once: a linear factor in dB, with log2's edges.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F gainToDecibels (F gain)
{
    constexpr double twentyLog10Two = 6.0205999132796239042; // 20 log10(2)
    return simd::toFloats (detail::scaledLog2 (simd::toDoubles (gain), twentyLog10Two));
}
} // namespace FastMath
