/*
 * Table-driven checks of MeterScale's two sanitising functions. Each case pairs a function pointer
 * with an input and the value the meters should show, and the case name becomes the test name.
 * sanitiseReduction turns negative, non-finite and sub-0.05 values into 0 and caps values at 36;
 * sanitiseLevel passes finite values through, even above 0 dB, and maps NaN and infinity to
 * levelFloorDb.
 */
#include "dsp/MeterScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct ScaleCase
{
    const char* name;
    // A plain function pointer lets both sanitisers share one parameter table.
    float (*function) (float);
    float value;
    float expected;
};

class MeterScaleValue : public testing::TestWithParam<ScaleCase>
{
};

TEST_P (MeterScaleValue, MapsAsTheMetersShowIt)
{
    const auto& c = GetParam();
    // EXPECT_FLOAT_EQ allows a difference of a few ULPs, so the exact pass-through cases still
    // compare equal.
    EXPECT_FLOAT_EQ (c.function (c.value), c.expected);
}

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
                     ScaleCase { "LevelNaNIsSilence", MeterScale::sanitiseLevel, nan, MeterScale::levelFloorDb },
                     ScaleCase { "LevelInfiniteIsSilence", MeterScale::sanitiseLevel, infinity, MeterScale::levelFloorDb }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
