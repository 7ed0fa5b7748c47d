#pragma once

#include "DoubleBiquad.h"
#include "SimdVector.h"

// Filters that depend on their own previous output run sample by sample; two channels side by
// side in the two lanes of a vector halve that chain.
using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

// One filter of both channels (same coefficients), in the arithmetic of DoubleBiquad.
struct BiquadPair
{
    double b0, b1, b2, a1, a2;
    Pair x1, x2, y1, y2;

    BiquadPair (const DoubleBiquad& left, const DoubleBiquad& right)
        : b0 (left.b0), b1 (left.b1), b2 (left.b2), a1 (left.a1), a2 (left.a2), x1 { left.x1, right.x1 },
          x2 { left.x2, right.x2 }, y1 { left.y1, right.y1 }, y2 { left.y2, right.y2 }
    {
    }

    TOLLOVANE_ALWAYS_INLINE Pair process (Pair x)
    {
        const Pair y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Writes the states back; a mono chunk leaves the right channel's filter alone.
    void storeInto (DoubleBiquad& left, DoubleBiquad& right, int channels) const
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& filter = ch == 0 ? left : right;
            filter.x1 = x1[ch];
            filter.x2 = x2[ch];
            filter.y1 = y1[ch];
            filter.y2 = y2[ch];
        }
    }
};
