#pragma once

#include "AlwaysInline.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// The one vocabulary of the engine's vector code: vectors of floats and doubles (GCC/Clang vector
// extensions) and the operations on them. Code written with them is lowered to SSE2, AVX2 or
// AVX-512 registers depending on the target of the function it is inlined into; that is how one
// loop body becomes every SimdLevel variant (SimdLevel.h).
//
// Every operation takes a plain float or double as well as a vector of either, of any width, and
// keeps the exact semantics of the scalar function it stands for (std::min, std::max,
// juce::jlimit, std::abs), NaN included, so vector code repeats scalar float arithmetic bit for
// bit and the maths kernels (FastMath.h) serve a float and a vector alike.
//
// The helpers are always inlined and vectors never cross a translation unit, so the compiler's note
// about the ABI of wide vector arguments does not apply (see the engine's CMakeLists.txt).
namespace simd
{
// The width of the engine's own loops: eight floats or eight doubles a step.
constexpr int lanes = 8;

namespace detail
{
template <typename T, int count>
struct VectorOf
{
    typedef T type __attribute__ ((vector_size (count * sizeof (T))));
};

// A value's lanes: its element type, how many, and the integer type of the same width.
template <typename V, typename = void>
struct Lanes
{
    using Element = V;
    static constexpr int count = 1;
};

template <typename V>
struct Lanes<V, std::enable_if_t<! std::is_arithmetic_v<V>>>
{
    using Element = std::remove_cv_t<std::remove_reference_t<decltype (std::declval<V>()[0])>>;
    static constexpr int count = (int) (sizeof (V) / sizeof (Element));
};

template <typename T, int count>
using Of = std::conditional_t<count == 1, T, typename VectorOf<T, count>::type>;

template <typename V>
using LaneInteger = std::conditional_t<sizeof (typename Lanes<V>::Element) == sizeof (float), std::int32_t, std::int64_t>;

} // namespace detail

// `count` lanes of T; one lane is T itself.
template <typename T, int count>
using Vector = detail::Of<T, count>;

using Floats = Vector<float, lanes>;
using Doubles = Vector<double, lanes>;

// The integers of the same widths as V's lanes, and V's lanes as floats and as doubles.
template <typename V>
using BitsOf = Vector<detail::LaneInteger<V>, detail::Lanes<V>::count>;

template <typename V>
using FloatsOf = Vector<float, detail::Lanes<V>::count>;

template <typename V>
using DoublesOf = Vector<double, detail::Lanes<V>::count>;

template <typename V>
inline constexpr detail::LaneInteger<V> signBit = std::numeric_limits<detail::LaneInteger<V>>::min();

// Every lane x: of V, or without V the engine's eight lanes of x's type. A vector is built as a
// shuffle of lane 0: GCC 12 builds both V {} + x and V { x, x, ... } lane by lane (eight masked
// loads under AVX-512), but a shuffle of lane 0 becomes one broadcast, often folded into the
// instruction that uses it.
template <typename V = void, typename Scalar>
TOLLOVANE_ALWAYS_INLINE auto broadcast (Scalar x)
{
    using Result = std::conditional_t<std::is_void_v<V>, Vector<Scalar, lanes>, V>;
    if constexpr (std::is_arithmetic_v<Result>)
    {
        return (Result) x;
    }
    else
    {
        // The indices written out, and the shuffle in this function: with indices from a pack
        // expansion, or the vector handed to another function first, GCC 12 loads lane by lane again.
        constexpr int count = detail::Lanes<Result>::count;
        static_assert (count == 2 || count == 4 || count == 8 || count == 16);
        const Result first { (typename detail::Lanes<Result>::Element) x };
        if constexpr (count == 2)
            return __builtin_shufflevector (first, first, 0, 0);
        else if constexpr (count == 4)
            return __builtin_shufflevector (first, first, 0, 0, 0, 0);
        else if constexpr (count == 8)
            return __builtin_shufflevector (first, first, 0, 0, 0, 0, 0, 0, 0, 0);
        else
            return __builtin_shufflevector (first, first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
}

// A vector from memory: of V, or without V the engine's eight lanes.
template <typename V = void, typename Element>
TOLLOVANE_ALWAYS_INLINE auto load (const Element* source)
{
    using Result = std::conditional_t<std::is_void_v<V>, Vector<Element, lanes>, V>;
    Result v;
    std::memcpy (&v, source, sizeof v);
    return v;
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE void store (typename detail::Lanes<V>::Element* destination, V v)
{
    std::memcpy (destination, &v, sizeof v);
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

// std::abs (x): the sign bit cleared.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V abs (V x)
{
    return fromBits<V> (bitsOf (x) & ~signBit<V>);
}

// m with the sign of `sign`; m must have its sign bit clear.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V withSignOf (V m, V sign)
{
    return fromBits<V> (bitsOf (m) | (bitsOf (sign) & signBit<V>));
}

// std::min (a, b): a unless b < a, so a NaN in a comes through.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V min (V a, V b)
{
    return b < a ? b : a;
}

// std::max (a, b): a unless a < b.
template <typename V>
TOLLOVANE_ALWAYS_INLINE V max (V a, V b)
{
    return a < b ? b : a;
}

// juce::jlimit (low, high, x).
template <typename V, typename Scalar>
TOLLOVANE_ALWAYS_INLINE V limit (Scalar low, Scalar high, V x)
{
    return x < low ? broadcast<V> (low) : (high < x ? broadcast<V> (high) : x);
}

// Floats as doubles, and doubles back to floats with one rounding.
template <typename V>
TOLLOVANE_ALWAYS_INLINE DoublesOf<V> toDoubles (V x)
{
    if constexpr (std::is_arithmetic_v<V>)
        return (double) x;
    else
        return __builtin_convertvector (x, DoublesOf<V>);
}

template <typename V>
TOLLOVANE_ALWAYS_INLINE FloatsOf<V> toFloats (V x)
{
    if constexpr (std::is_arithmetic_v<V>)
        return (float) x;
    else
        return __builtin_convertvector (x, FloatsOf<V>);
}

// The largest lane.
template <typename V>
TOLLOVANE_ALWAYS_INLINE auto largest (V x)
{
    auto result = x[0];
    for (int i = 1; i < detail::Lanes<V>::count; ++i)
        result = x[i] > result ? x[i] : result;
    return result;
}
} // namespace simd
