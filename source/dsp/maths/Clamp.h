#pragma once

// x limited to 0..1, the range of every weight, blend and normalised amount in the engine. NaN
// passes through, as with juce::jlimit.
inline float clamp01 (float x)
{
    return x < 0.0f ? 0.0f : (1.0f < x ? 1.0f : x);
}
