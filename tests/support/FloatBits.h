#pragma once

#include <cstdint>
#include <cstring>

// Whether two floats are the very same float, bit for bit: what "renders alike" means where the
// arithmetic is meant to be identical. Unlike ==, it tells 0.0f from -0.0f and finds a NaN equal
// to the same NaN.
inline bool sameBits (float a, float b)
{
    std::uint32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof bitsA);
    std::memcpy (&bitsB, &b, sizeof bitsB);
    return bitsA == bitsB;
}
