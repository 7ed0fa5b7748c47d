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
    Pair z1, z2;

    BiquadPair (const DoubleBiquad& left, const DoubleBiquad& right)
        : b0 (left.b0), b1 (left.b1), b2 (left.b2), a1 (left.a1), a2 (left.a2), z1 { left.z1, right.z1 },
          z2 { left.z2, right.z2 }
    {
    }

    TOLLOVANE_ALWAYS_INLINE Pair process (Pair x)
    {
        const Pair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Writes the states back; a mono chunk leaves the right channel's filter alone.
    void storeInto (DoubleBiquad& left, DoubleBiquad& right, int channels) const
    {
        left.z1 = z1[0];
        left.z2 = z2[0];
        if (channels > 1)
        {
            right.z1 = z1[1];
            right.z2 = z2[1];
        }
    }
};
