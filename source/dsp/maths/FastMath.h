#pragma once

#include "AlwaysInline.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// The transcendental functions of the engine's hot paths, as plain arithmetic: no library call,
// no table, no branch on the data (both sides of a choice are computed). Each one inlines into the
// loop that calls it and takes a float or a vector of floats alike (simd::Floats, or a vector of
// another width), with the same operations in the same order, so a vector lane gives the scalar
// result bit for bit at every SimdLevel (the build allows no fused multiply-add). The same code
// gives the same results on every platform, whatever its maths library.
//
// tanh and atan, for the colour stage's shaper, work in float: a vector of them costs a float
// vector, not a double one twice as wide. The exponentials and the logarithm of the per-sample
// recursions work in double inside (no dearer than float in scalar code) and round once to float,
// within 0.53 ulp. The largest errors over every float of the domains, and why they are small
// enough, are in the README's engineering notes; the unit tests hold each kernel to its bound.
namespace FastMath
{
namespace detail
{
// The integer lanes of the same widths as V's, for reading and writing a number's bits, and the
// float and double forms of V: V is a float, a double, or a vector of either (GCC/Clang vector
// extensions) of any width.
template <typename V, typename = void>
struct Lanes;

template <>
struct Lanes<float>
{
    using Lane = std::int32_t;
    using Bits = Lane;
    using Floats = float;
    using Doubles = double;
};

template <>
struct Lanes<double>
{
    using Lane = std::int64_t;
    using Bits = Lane;
    using Floats = float;
    using Doubles = double;
};

template <typename V>
struct Lanes<V, std::enable_if_t<! std::is_arithmetic_v<V>>>
{
    using Element = std::remove_cv_t<std::remove_reference_t<decltype (std::declval<V>()[0])>>;
    static constexpr int count = (int) (sizeof (V) / sizeof (Element));

    using Lane = std::conditional_t<sizeof (Element) == sizeof (float), std::int32_t, std::int64_t>;
    typedef Lane Bits __attribute__ ((vector_size (sizeof (V))));
    typedef float Floats __attribute__ ((vector_size (count * sizeof (float))));
    typedef double Doubles __attribute__ ((vector_size (count * sizeof (double))));
};

template <typename V>
using BitsOf = typename Lanes<V>::Bits;

template <typename V>
using FloatsOf = typename Lanes<V>::Floats;

template <typename V>
using DoublesOf = typename Lanes<V>::Doubles;

template <typename V>
inline constexpr typename Lanes<V>::Lane signBit = std::numeric_limits<typename Lanes<V>::Lane>::min();

// Every lane x; for a constant x the compiler builds the vector once.
template <typename V, typename Scalar>
TOLLOVANE_ALWAYS_INLINE V splat (Scalar x)
{
    if constexpr (std::is_arithmetic_v<V>)
        return (V) x;
    else
        return V {} + x;
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE BitsOf<V> bitsOf (V x)
{
    return __builtin_bit_cast (BitsOf<V>, x);
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE V fromBits (BitsOf<V> bits)
{
    return __builtin_bit_cast (V, bits);
}

// bits << k as two's complement wraps it, whatever falls off the top (a NaN's bits, say).
template <typename Bits>
TOLLOVANE_ALWAYS_INLINE Bits shiftedLeft (Bits bits, int k)
{
    if constexpr (std::is_integral_v<Bits>)
        return (Bits) ((std::make_unsigned_t<Bits>) bits << k);
    else
        return bits << k;
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE V magnitude (V x)
{
    return fromBits<V> (bitsOf (x) & ~signBit<V>);
}

// m with the sign of `sign`; m must have its sign bit clear.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V withSignOf (V m, V sign)
{
    return fromBits<V> (bitsOf (m) | (bitsOf (sign) & signBit<V>));
}

// std::min (a, b) and std::max (a, b), lane by lane: a NaN in a comes through.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V smaller (V a, V b)
{
    return b < a ? b : a;
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE V larger (V a, V b)
{
    return a < b ? b : a;
}

// Floats as doubles, and doubles back to floats with one rounding.
template <typename F>
TOLLOVANE_ALWAYS_INLINE DoublesOf<F> widen (F x)
{
    if constexpr (std::is_arithmetic_v<F>)
        return (double) x;
    else
        return __builtin_convertvector (x, DoublesOf<F>);
}

template <typename D>
TOLLOVANE_ALWAYS_INLINE FloatsOf<D> narrow (D x)
{
    if constexpr (std::is_arithmetic_v<D>)
        return (float) x;
    else
        return __builtin_convertvector (x, FloatsOf<D>);
}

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
    const V powerOfTwo = fromBits<V> (shiftedLeft (bitsOf (shifted) - bitsOf (roundingShift) + 127, 23));
    return powerOfTwo * expNearZero (r);
}

// 2^x in double, relative error below 2.1e-9, for any x: below -150 it is far under the smallest
// float and above 129 far over the largest, and x is held there so the exponent bits stay valid.
// The polynomial is evaluated in Estrin's order, which halves the chain a caller waits on.
template <typename D>
TOLLOVANE_ALWAYS_INLINE D exp2InDouble (D x)
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const D clamped = smaller (larger (x, splat<D> (-150.0)), splat<D> (129.0));
    const D shifted = clamped + roundingShift;
    const D n = shifted - roundingShift;
    const D f = clamped - n; // exact, |f| <= 1/2
    const D powerOfTwo = fromBits<D> (shiftedLeft (bitsOf (shifted) - bitsOf (roundingShift) + 1023, 52));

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
    using Bits = BitsOf<D>;
    constexpr std::int64_t sqrtHalfBits = 0x3fe6a09e667f3bcdLL; // the bits of sqrt(1/2)
    constexpr double integerShift = 6755399441055744.0;          // 1.5 * 2^52

    const Bits offset = bitsOf (x) - sqrtHalfBits;
    const Bits exponent = offset >> 52; // arithmetic shift: negative below sqrt(1/2)
    const D m = fromBits<D> (bitsOf (x) - shiftedLeft (exponent, 52));
    const D e = fromBits<D> (exponent + bitsOf (integerShift)) - integerShift;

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
    const D result = log2InDouble (magnitude (x)) * scale;
    const D positive = x < infinity ? result : x;
    return x > 0.0 ? positive : (x >= 0.0 ? splat<D> (-infinity) : splat<D> (std::numeric_limits<double>::quiet_NaN()));
}
} // namespace detail

// tanh in float arithmetic, every float in, at most 1.11 ulp off (NaN stays NaN).
template <typename V>
TOLLOVANE_ALWAYS_INLINE V tanh (V x)
{
    using namespace detail;
    constexpr float polynomialEnd = 1.0f; // below it the polynomial, from it the exponential
    constexpr float saturation = 9.5f;    // tanh is 1 in float from 9.01 on

    const V m = magnitude (x);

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
    const V e = expOfModerate (2.0f * smaller (m, splat<V> (saturation)));
    const V further = 1.0f - 2.0f / (e + 1.0f);

    // A NaN fails the comparison and comes through the polynomial.
    return withSignOf (m >= polynomialEnd ? further : nearZero, x);
}

// atan in float arithmetic, every float in, at most 1.15 ulp off (NaN stays NaN, +-inf gives
// +-pi/2 rounded to float).
template <typename V>
TOLLOVANE_ALWAYS_INLINE V atan (V x)
{
    using namespace detail;
    // |x| above farStart: pi/2 - atan(1/|x|); between: pi/4 + atan((|x| - 1) / (|x| + 1)); both
    // leave |t| <= 0.625. The reductions start late enough that the rounding of t, and of pi/4 or
    // pi/2 in float (taken in two parts), stay well under an ulp of the result.
    constexpr float middleStart = 0.625f;
    constexpr float farStart = 1.6f;
    constexpr float halfPiHigh = 1.57079637050628662109375f; // pi/2 rounded to float
    constexpr float halfPiLow = -4.37113900018624283e-8f;    // pi/2 - halfPiHigh
    constexpr float quarterPiHigh = 0.785398185253143310546875f;
    constexpr float quarterPiLow = -2.18556950009312141e-8f;

    const V m = magnitude (x);
    const auto far = m > farStart;
    const auto middle = m > middleStart; // where not far

    const V numerator = far ? splat<V> (-1.0f) : (middle ? m - 1.0f : m);
    const V denominator = far ? m : (middle ? m + 1.0f : splat<V> (1.0f));
    const V t = numerator / denominator;
    const V high = far ? splat<V> (halfPiHigh) : (middle ? splat<V> (quarterPiHigh) : V {});
    const V low = far ? splat<V> (halfPiLow) : (middle ? splat<V> (quarterPiLow) : V {});

    // atan t = t + t^3 P(t^2), minimax for relative error 3.9e-9 on |t| <= 0.625.
    const V z = t * t;
    const V p = -0.33333268845203801f
                + z * (0.19996674310193668f
                       + z * (-0.14227865456041196f
                              + z * (0.10637357111210362f + z * (-0.070324795464878614f + z * 0.027542953243355808f))));
    return withSignOf (high + ((t + t * (z * p)) + low), x);
}

// 2^x for a double (or a vector of them), rounded once to float: 0 below the float range,
// infinity above it. With a time constant as a power of two, exp2(-k / t) is a one-pole coefficient
// without the multiplication exp adds.
template <typename D>
TOLLOVANE_ALWAYS_INLINE detail::FloatsOf<D> exp2 (D x)
{
    return detail::narrow (detail::exp2InDouble (x));
}

// e^x for a double, rounded once to float: what (float) std::exp (x) gives, for a one-pole
// coefficient exp(-1 / (t fs)) among others.
template <typename D>
TOLLOVANE_ALWAYS_INLINE detail::FloatsOf<D> exp (D x)
{
    constexpr double log2e = 1.4426950408889634074;
    return exp2 (x * log2e);
}

// 10^(dB / 20), rounded once: a level or a gain in dB as a linear factor.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F decibelsToGain (F db)
{
    constexpr double log2TenOverTwenty = 0.16609640474436811740; // log2(10) / 20
    return exp2 (detail::widen (db) * log2TenOverTwenty);
}

// log2 x, rounded once to float. 0 gives -infinity, infinity itself, a negative number or NaN
// gives NaN.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F log2 (F x)
{
    return detail::narrow (detail::scaledLog2 (detail::widen (x), 1.0));
}

// 20 log10 x, rounded once: a linear factor in dB, with log2's edges.
template <typename F>
TOLLOVANE_ALWAYS_INLINE F gainToDecibels (F gain)
{
    constexpr double twentyLog10Two = 6.0205999132796239042; // 20 log10(2)
    return detail::narrow (detail::scaledLog2 (detail::widen (gain), twentyLog10Two));
}
} // namespace FastMath
