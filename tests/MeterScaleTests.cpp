/*
 * Checks, row by row, how the meter scale functions turn raw readings into what the meters draw.
 * Each row names one of four functions, an input and the exact result, and one parameterised test
 * runs every row. Two functions clean raw values: sanitiseReduction and sanitiseLevel. Two map dB
 * to a bar fraction from 0 to 1: levelBarFraction and reductionBarFraction. The rows pin the
 * edges: the smallest reduction still shown, the caps, values beyond the scale, and NaN or
 * infinity.
 */
#include "dsp/MeterScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Non-finite inputs never reach a bar. A reduction of NaN or infinity reads as 0 dB, and a level
// of either reads as the -60 dB floor.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One row of the table. The name becomes the test's name through the lambda that ends the
// instantiation, so a failure reports, say, "Table/MeterScaleValue.ReductionBarHalf".
struct ScaleCase
{
    const char* name;
    // A plain pointer to a float-to-float function, so any of the four mappings can fill a row
    // without a wrapper.
    float (*function) (float);
    float value;
    float expected;
};

// Reading the level rows: the bar spans -60 dB to +6 dB, 66 dB in all. So -27 dB is 33 of 66,
// which is one half, and 0 dBFS is 60/66. Anything at or below -60 is empty, and anything from +6
// up is full.
class MeterScaleValue : public testing::TestWithParam<ScaleCase>
{
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so fractions such as 60/66 or 5/6 compare
// despite rounding in the mapping.
TEST_P (MeterScaleValue, MapsAsTheMetersShowIt)
{
    const auto& c = GetParam();
    // The reduction rows keep 0.05 dB but drop 0.04 dB to zero, so a bar never shows a sliver too
    // small to see. Reductions cap at 36 dB, while the reduction bar is already full at 24 dB.
    EXPECT_FLOAT_EQ (c.function (c.value), c.expected);
}

// The gain-reduction bar's thirds: 8.5 dB is 3.5 of the 7 dB between 5 and 12, so
// 1/3 + 3.5/21 = 1/2; 18 dB is 6 of the 12 dB between 12 and 24, so 2/3 + 1/6 = 5/6.
INSTANTIATE_TEST_SUITE_P (
    Table, MeterScaleValue,
    testing::Values (ScaleCase { "ReductionOrdinary", MeterScale::sanitiseReduction, 3.24f, 3.24f },
                     ScaleCase { "ReductionSmallestShown", MeterScale::sanitiseReduction, 0.05f, 0.05f },
                     ScaleCase { "ReductionTooSmallToSee", MeterScale::sanitiseReduction, 0.04f, 0.0f },
                     ScaleCase { "ReductionNegative", MeterScale::sanitiseReduction, -3.0f, 0.0f },
                     ScaleCase { "ReductionCapped", MeterScale::sanitiseReduction, 40.0f, 36.0f },
                     ScaleCase { "ReductionInfinite", MeterScale::sanitiseReduction, infinity, 0.0f },
                     ScaleCase { "ReductionNaN", MeterScale::sanitiseReduction, nan, 0.0f },
                     ScaleCase { "LevelOrdinary", MeterScale::sanitiseLevel, -20.0f, -20.0f },
                     ScaleCase { "LevelAboveCeilingPassesOn", MeterScale::sanitiseLevel, 20.0f, 20.0f },
                     ScaleCase { "LevelNaNIsSilence", MeterScale::sanitiseLevel, nan, -60.0f },
                     ScaleCase { "LevelInfiniteIsSilence", MeterScale::sanitiseLevel, infinity, -60.0f },
                     ScaleCase { "LevelBarEmptyAtFloor", MeterScale::levelBarFraction, -60.0f, 0.0f },
                     ScaleCase { "LevelBarEmptyBelowFloor", MeterScale::levelBarFraction, -90.0f, 0.0f },
                     ScaleCase { "LevelBarHalf", MeterScale::levelBarFraction, -27.0f, 0.5f },
                     ScaleCase { "LevelBarZeroDbfs", MeterScale::levelBarFraction, 0.0f, 60.0f / 66.0f },
                     ScaleCase { "LevelBarFull", MeterScale::levelBarFraction, 6.0f, 1.0f },
                     ScaleCase { "LevelBarFullAtCeiling", MeterScale::levelBarFraction, 12.0f, 1.0f },
                     ScaleCase { "LevelBarNaN", MeterScale::levelBarFraction, nan, 0.0f },
                     ScaleCase { "ReductionBarTooSmallToSee", MeterScale::reductionBarFraction, 0.04f, 0.0f },
                     ScaleCase { "ReductionBarFirstThird", MeterScale::reductionBarFraction, 5.0f, 1.0f / 3.0f },
                     ScaleCase { "ReductionBarHalf", MeterScale::reductionBarFraction, 8.5f, 0.5f },
                     ScaleCase { "ReductionBarTwoThirds", MeterScale::reductionBarFraction, 12.0f, 2.0f / 3.0f },
                     ScaleCase { "ReductionBarLastThird", MeterScale::reductionBarFraction, 18.0f, 5.0f / 6.0f },
                     ScaleCase { "ReductionBarFull", MeterScale::reductionBarFraction, 24.0f, 1.0f },
                     ScaleCase { "ReductionBarBeyondScale", MeterScale::reductionBarFraction, 30.0f, 1.0f },
                     ScaleCase { "ReductionBarNaN", MeterScale::reductionBarFraction, nan, 0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
