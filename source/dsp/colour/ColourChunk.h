#pragma once

#include <array>

// What one chunk of the oversampled block carries from pass to pass in the colour stage: small
// enough that a pass's arrays stay in the first-level cache.
struct ColourChunk
{
    static constexpr int length = 128; // oversampled samples

    template <typename T>
    using PerSample = std::array<T, length>;

    // The controls, shared by both channels.
    alignas (64) PerSample<float> harmonicAmount {}, attackMs {};
    bool harmIsZero = false; // throughout the chunk, where the tanh layer adds exactly +0

    // Per channel, in the order the passes fill them.
    struct Channel
    {
        alignas (64) PerSample<float> input {}, reductionDb {}, previousReductionDb {}, drive {}, inputDrive {},
            wetAmount {}, shaped {}, lowpassed {};
        alignas (64) PerSample<double> clipped {}, withTanhLayer {};
        // The clipped samples band-limited for the harmonic generator, then, in place, its
        // distortion products of them.
        alignas (64) PerSample<double> harmonicBand {};
    };
    std::array<Channel, 2> channels;
};
