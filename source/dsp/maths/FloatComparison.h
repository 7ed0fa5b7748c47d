#pragma once

#include <functional>

// For the places where an exact float comparison is the point: a cached input that only changes
// when its source moves, a glide that has reached its end, a switch at one of its stops. Written
// out this way so that -Wfloat-equal, which guards every other comparison, stays on.
template <typename Float>
constexpr bool exactlyEqual (Float a, Float b)
{
    return std::equal_to<Float>() (a, b);
}
