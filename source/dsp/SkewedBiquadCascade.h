#pragma once

#include "AlwaysInline.h"
#include "DoubleBiquad.h"

// Two filters in series for both channels, where the second filters what the first gives (or
// that mixed back with its input). Run one after the other, sample by sample, both channels side
// by side, each step of the cascade waits on the one before and half the vector units idle.
// Here the second filter works on the previous sample while the first takes the current one, so
// one step of a four-lane vector advances both: lanes {first left, first right, second left,
// second right}, each with its own coefficients and in the arithmetic of DoubleBiquad.
//
// The cascade runs over the samples of a run that it is told to take; the others leave both
// filters as they are. The first sample of a run goes through the first filter alone and the
// last through the second alone, so that nothing is left waiting between runs.
class SkewedBiquadCascade
{
public:
    using Pair = double __attribute__ ((vector_size (2 * sizeof (double)))); // left, right
    using Quad = double __attribute__ ((vector_size (4 * sizeof (double))));

    SkewedBiquadCascade (const DoubleBiquad& firstLeft, const DoubleBiquad& firstRight,
                         const DoubleBiquad& secondLeft, const DoubleBiquad& secondRight)
        : b0 { firstLeft.b0, firstRight.b0, secondLeft.b0, secondRight.b0 },
          b1 { firstLeft.b1, firstRight.b1, secondLeft.b1, secondRight.b1 },
          b2 { firstLeft.b2, firstRight.b2, secondLeft.b2, secondRight.b2 },
          a1 { firstLeft.a1, firstRight.a1, secondLeft.a1, secondRight.a1 },
          a2 { firstLeft.a2, firstRight.a2, secondLeft.a2, secondRight.a2 },
          x1 { firstLeft.x1, firstRight.x1, secondLeft.x1, secondRight.x1 },
          x2 { firstLeft.x2, firstRight.x2, secondLeft.x2, secondRight.x2 },
          y1 { firstLeft.y1, firstRight.y1, secondLeft.y1, secondRight.y1 },
          y2 { firstLeft.y2, firstRight.y2, secondLeft.y2, secondRight.y2 }
    {
    }

    // Writes the states back; a mono run leaves the right channel's filters alone.
    void storeInto (DoubleBiquad& firstLeft, DoubleBiquad& firstRight, DoubleBiquad& secondLeft,
                    DoubleBiquad& secondRight, int channels) const
    {
        DoubleBiquad* filters[] = { &firstLeft, &firstRight, &secondLeft, &secondRight };
        for (int lane = 0; lane < 4; ++lane)
        {
            if (lane % 2 >= channels)
                continue;
            auto& filter = *filters[lane];
            filter.x1 = x1[lane];
            filter.x2 = x2[lane];
            filter.y1 = y1[lane];
            filter.y2 = y2[lane];
        }
    }

    // Filters the samples i < length for which taken (i) holds: input (i) gives both channels'
    // input, and output (i, y) receives the second filter's output.
    template <typename Taken, typename Input, typename Output>
    TOLLOVANE_ALWAYS_INLINE void filter (int length, Taken taken, Input input, Output output)
    {
        run (length, taken, input, [] (int) { return 0.0; }, [] (auto, auto filtered, auto) { return filtered; },
             output);
    }

    // The same, but each filter's output is mixed into its input by the amount of its sample,
    // x + amount (i) * (filter (x) - x), before it goes on.
    template <typename Taken, typename Input, typename Amount, typename Output>
    TOLLOVANE_ALWAYS_INLINE void filterMixed (int length, Taken taken, Input input, Amount amount, Output output)
    {
        run (length, taken, input, amount,
             [] (auto x, auto filtered, auto mix) { return x + mix * (filtered - x); }, output);
    }

private:
    Quad b0, b1, b2, a1, a2;
    Quad x1, x2, y1, y2;

    template <typename Taken, typename Input, typename Amount, typename Mix, typename Output>
    TOLLOVANE_ALWAYS_INLINE void run (int length, Taken taken, Input input, Amount amount, Mix mix, Output output)
    {
        int previous = -1; // the last sample taken, whose first stage waits for the second
        Pair waiting {};
        for (int i = 0; i < length; ++i)
        {
            if (! taken (i))
                continue;
            const Pair x = input (i);
            if (previous < 0)
            {
                waiting = mix (x, firstAlone (x), Pair { amount (i), amount (i) });
            }
            else
            {
                const Quad both = __builtin_shufflevector (x, waiting, 0, 1, 2, 3);
                const Quad mixed = mix (both, step (both), Quad { amount (i), amount (i), amount (previous), amount (previous) });
                output (previous, Pair (__builtin_shufflevector (mixed, mixed, 2, 3)));
                waiting = __builtin_shufflevector (mixed, mixed, 0, 1);
            }
            previous = i;
        }

        if (previous >= 0)
            output (previous, mix (waiting, secondAlone (waiting), Pair { amount (previous), amount (previous) }));
    }

    TOLLOVANE_ALWAYS_INLINE Quad step (Quad x)
    {
        const Quad y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // One filter steps while the other holds: the step of all four lanes, with the held lanes'
    // state put back (lanes never mix, so the held lanes' input does not matter).
    TOLLOVANE_ALWAYS_INLINE Pair firstAlone (Pair x)
    {
        const Quad y = stepHolding<false> (__builtin_shufflevector (x, x, 0, 1, 0, 1));
        return __builtin_shufflevector (y, y, 0, 1);
    }

    TOLLOVANE_ALWAYS_INLINE Pair secondAlone (Pair x)
    {
        const Quad y = stepHolding<true> (__builtin_shufflevector (x, x, 0, 1, 0, 1));
        return __builtin_shufflevector (y, y, 2, 3);
    }

    template <bool holdFirst>
    TOLLOVANE_ALWAYS_INLINE Quad stepHolding (Quad x)
    {
        const Quad held[] = { x1, x2, y1, y2 };
        const Quad y = step (x);
        Quad* state[] = { &x1, &x2, &y1, &y2 };
        for (int k = 0; k < 4; ++k)
        {
            if constexpr (holdFirst)
                *state[k] = __builtin_shufflevector (held[k], *state[k], 0, 1, 6, 7);
            else
                *state[k] = __builtin_shufflevector (*state[k], held[k], 0, 1, 6, 7);
        }
        return y;
    }
};
