#pragma once

#include "dsp/maths/SimdVector.h"
#include "DoubleBiquad.h"

#include <algorithm>

// How each filter's output goes on in a SkewedBiquadCascade.
enum class CascadeOutput
{
    filtered, // as it is
    mixedIn   // x + amount * (filter (x) - x), with the amount of the sample
};

// Two filters in series for both channels, the second taking what the first gives. One step of a
// four-lane vector advances both, lanes {first left, first right, second left, second right},
// each lane in the arithmetic of DoubleBiquad with its own coefficients, so the pair costs about
// the arithmetic of one filter on two channels.
//
// The second filter runs `lag` samples behind the first. The vector moves as one, so the first
// lanes' output, which comes back as the second lanes' input, ties each step to an earlier one
// through the whole of a step: the lane shuffles, the four operations from a filter's input to its
// output and, mixed in, three more. With a lag of one that chain would set the pace, several times
// a filter's own feedback (a multiplication and a subtraction); spread over four steps it does not.
//
// A run of n samples takes n + lag steps: step k takes sample k while k < n, the first `lag`
// through the first filter alone, and hands on sample k - lag from step `lag` on, the last `lag`
// through the second filter alone. The held filter's lanes keep their state, so runs join up.
template <CascadeOutput output>
class SkewedBiquadCascade
{
public:
    using Pair = simd::Vector<double, 2>; // left, right
    using Quad = simd::Vector<double, 4>;

    static constexpr int lag = 4;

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

    // Writes the states back; a mono cascade leaves the right channel's filters alone.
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

    // A whole run of n samples: input (k) gives both channels' input of sample k and amount (k) its
    // amount (which counts only for mixedIn); handOn (k, y) receives sample k's output, in order.
    template <typename Input, typename Amount, typename HandOn>
    TOLLOVANE_ALWAYS_INLINE void run (int n, Input input, Amount amount, HandOn handOn)
    {
        for (int k = 0; k < std::min (n, lag); ++k)
            step (k, n, input, amount, handOn);
        for (int k = lag; k < n; ++k)
            bothStep (k, input, amount, handOn);
        for (int k = std::max (n, lag); k < n + lag; ++k)
            step (k, n, input, amount, handOn);
    }

    // Step k of a run of n samples, for cascades that run side by side.
    template <typename Input, typename Amount, typename HandOn>
    TOLLOVANE_ALWAYS_INLINE void step (int k, int n, Input input, Amount amount, HandOn handOn)
    {
        if (k >= lag && k < n)
        {
            bothStep (k, input, amount, handOn);
        }
        else if (k < n)
        {
            const Pair x = input (k);
            waiting (k) = goOn (x, firstAlone (x), pairOf (amount (k)));
        }
        else if (k >= lag && k - lag < n)
        {
            const int behind = k - lag;
            const Pair x = waiting (behind);
            handOn (behind, goOn (x, secondAlone (x), pairOf (amount (behind))));
        }
    }

    // Step k where both filters advance, lag <= k < n.
    template <typename Input, typename Amount, typename HandOn>
    TOLLOVANE_ALWAYS_INLINE void bothStep (int k, Input input, Amount amount, HandOn handOn)
    {
        const int behind = k - lag;
        const Pair x = input (k);
        const Quad both = __builtin_shufflevector (x, waiting (behind), 0, 1, 2, 3);
        const Quad mixed = goOn (both, advance (both), Quad { amount (k), amount (k), amount (behind), amount (behind) });
        waiting (k) = __builtin_shufflevector (mixed, mixed, 0, 1);
        handOn (behind, Pair (__builtin_shufflevector (mixed, mixed, 2, 3)));
    }

private:
    static constexpr int waitingSize = 2 * lag; // a power of two above the lag

    Quad b0, b1, b2, a1, a2;
    Quad x1, x2, y1, y2;
    Pair firstOutputs[waitingSize] {}; // what the first filter gave for the last samples, by k

    TOLLOVANE_ALWAYS_INLINE Pair& waiting (int k) { return firstOutputs[k & (waitingSize - 1)]; }

    TOLLOVANE_ALWAYS_INLINE static Pair pairOf (double x) { return Pair { x, x }; }

    template <typename Vector>
    TOLLOVANE_ALWAYS_INLINE static Vector goOn (Vector x, Vector filtered, Vector amount)
    {
        if constexpr (output == CascadeOutput::mixedIn)
            return x + amount * (filtered - x);
        else
            return filtered;
    }

    TOLLOVANE_ALWAYS_INLINE Quad advance (Quad x)
    {
        const Quad y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // One filter advances while the other holds: all four lanes advance, then the held lanes get
    // their state back (lanes never mix, so the held lanes' input does not matter).
    TOLLOVANE_ALWAYS_INLINE Pair firstAlone (Pair x)
    {
        const Quad y = advanceHolding<false> (__builtin_shufflevector (x, x, 0, 1, 0, 1));
        return __builtin_shufflevector (y, y, 0, 1);
    }

    TOLLOVANE_ALWAYS_INLINE Pair secondAlone (Pair x)
    {
        const Quad y = advanceHolding<true> (__builtin_shufflevector (x, x, 0, 1, 0, 1));
        return __builtin_shufflevector (y, y, 2, 3);
    }

    template <bool holdFirst>
    TOLLOVANE_ALWAYS_INLINE Quad advanceHolding (Quad x)
    {
        const Quad heldX1 = x1, heldX2 = x2, heldY1 = y1, heldY2 = y2;
        const Quad y = advance (x);
        x1 = merge<holdFirst> (heldX1, x1);
        x2 = merge<holdFirst> (heldX2, x2);
        y1 = merge<holdFirst> (heldY1, y1);
        y2 = merge<holdFirst> (heldY2, y2);
        return y;
    }

    // The held filter's lanes from before, the other filter's from after.
    template <bool holdFirst>
    TOLLOVANE_ALWAYS_INLINE static Quad merge (Quad before, Quad after)
    {
        if constexpr (holdFirst)
            return __builtin_shufflevector (before, after, 0, 1, 6, 7);
        else
            return __builtin_shufflevector (after, before, 0, 1, 6, 7);
    }
};
