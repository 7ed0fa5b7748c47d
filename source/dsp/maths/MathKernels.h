#pragma once

#include "FastMath.h"

#include <cmath>

// The sets of maths kernels the engine's formulas can be evaluated with: the same static functions
// under the same names, so a stage written against one set takes any. The plain engine in
// reference/ takes its set as a template argument. Built with the set the optimised engine uses,
// it must agree with the optimised engine to rounding, which shows that every restructuring of
// the optimised engine is exact; built with the C library's, it shows what the kernels themselves
// change.
//
// The calls made while samples are processed go through a kernel set; most coefficients worked
// out once in prepare() come from the C library whatever the set.
namespace MathKernels
{
// The C library's functions.
struct Library
{
    // tanh and atan of a float, worked out in double and rounded once: the correctly rounded
    // result but for a few inputs in a million (glibc's tanhf and atanf are a unit off on about
    // 14 % and 7 % of the inputs).
    static float tanh (float x) { return (float) std::tanh ((double) x); }
    static float atan (float x) { return (float) std::atan ((double) x); }

    // tanh of a double, for the colour stage's harmonic layer.
    static double tanhInDouble (double x) { return std::tanh (x); }

    // e^(-1 / y), rounded once to float: the one-pole coefficient exp(-1 / (t fs)) of a time t at a
    // rate fs, y = t fs.
    static float onePole (double y) { return (float) std::exp (-1.0 / y); }

    // 10^(dB / 20) and 20 log10 x, in float.
    static float decibelsToGain (float db) { return std::pow (10.0f, db / 20.0f); }
    static float gainToDecibels (float gain) { return 20.0f * std::log10 (gain); }
};

// The engine's own kernels (FastMath): plain arithmetic that inlines into the loop calling it,
// for a float or a vector of floats alike, bit for bit. Always inlined, as a vector never crosses
// a call between functions built for different instruction sets.
struct Fast
{
    template <typename V>
    TOLLOVANE_ALWAYS_INLINE static V tanh (V x)
    {
        return FastMath::tanh (x);
    }

    template <typename V>
    TOLLOVANE_ALWAYS_INLINE static V atan (V x)
    {
        return FastMath::atan (x);
    }

    template <typename D>
    TOLLOVANE_ALWAYS_INLINE static D tanhInDouble (D x)
    {
        return FastMath::tanhInDouble (x);
    }

    template <typename D>
    TOLLOVANE_ALWAYS_INLINE static auto onePole (D y)
    {
        return FastMath::onePole (y);
    }

    template <typename V>
    TOLLOVANE_ALWAYS_INLINE static V decibelsToGain (V db)
    {
        return FastMath::decibelsToGain (db);
    }

    template <typename V>
    TOLLOVANE_ALWAYS_INLINE static V gainToDecibels (V gain)
    {
        return FastMath::gainToDecibels (gain);
    }
};

// The set the optimised engine in this folder is built with.
using Engine = Fast;
} // namespace MathKernels
