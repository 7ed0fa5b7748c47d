#pragma once

#include "BiquadDesign.h"

// A second-order section in direct form I, in double precision (a0 normalised to 1). Its output
// waits on the previous one through a single multiplication and subtraction (half the chain of the
// transposed form II), which is what sets the pace where several run one after the other, sample
// by sample, as in the colour stage.
struct DoubleBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0; // the last two inputs and outputs

    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }

    double process (double x) noexcept
    {
        const double y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }
};
