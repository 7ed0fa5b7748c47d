/*
 * Tests TamberMeter, a bar meter of two kinds, level and gainReduction. The static functions that
 * turn a value into a bar fraction are checked against a table first. Then whole meters are drawn
 * with plain white column pictures, and the lit rows are counted down one pixel column of the
 * snapshot. The same drawn meters also check where the bars sit for one, two or an odd number of
 * bars, and how many repaints a change of levels or channel count causes. makeMeter gives every
 * drawn test the same pictures and size, and isLit and litRowsAt read the picture back.
 */
#include "ImageProbe.h"

#include "dsp/MeterScale.h"
#include "ui/TamberMeter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Fed in as levels to check that values which are not a number, or are infinite, light nothing.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Column pictures of plain white: a lit row reads white, an unlit row (white at 0.16 over the
// dark box) reads dark grey.
std::unique_ptr<TamberMeter> makeMeter (int kind)
{
    auto meter = std::make_unique<TamberMeter> (kind);
    meter->longImage = solidImage (12, 200, juce::Colours::white);
    meter->shortImage = solidImage (12, 166, juce::Colours::white);
    // The height matters: the lit-row count is compared with the expected fraction times this
    // height, so a gain-reduction meter's thirds fall on 164 rows and a level meter's on 200.
    meter->setSize (32, kind == TamberMeter::gainReduction ? 164 : 200);
    return meter;
}

// White reads 255 in red and the unlit dark grey reads far lower, so 128 separates the two with
// room to spare for anti-aliased edges.
bool isLit (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getRed() > 128;
}

// One column's summary: how many rows are lit, the first lit row (-1 while none is found), and
// whether the lit rows form one unbroken run.
struct LitRows
{
    int count = 0;
    int first = -1;
    bool contiguous = true;
};

LitRows litRowsAt (const juce::Image& image, int x)
{
    LitRows rows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (! isLit (image, x, y))
            continue;
        if (rows.first < 0)
            rows.first = y;
        // Holds only while each lit row directly follows the last one. For example, with rows 10,
        // 11 and 13 lit, row 13 is checked against 10 + 2 = 12 and fails, and contiguous then
        // stays false.
        rows.contiguous = rows.contiguous && y == rows.first + rows.count;
        ++rows.count;
    }
    return rows;
}

// One row of the fraction table: a static function from a value in dB to the part of the bar it
// fills, the input and the exact expected fraction.
struct BarCase
{
    const char* name;
    float (*function) (float);
    float value;
    float expected;
};

// The level rows imply a linear span of 66 dB up to +6 dB, so the floor lies 66 dB below full
// scale. For example, -27 dB is 33 dB above the floor, and 33/66 = 0.5. Anything at or past either
// end is clamped to 0 or 1, and NaN reads as empty.
class MeterBarFraction : public testing::TestWithParam<BarCase>
{
};

TEST_P (MeterBarFraction, IsExactOnTheScale)
{
    const auto& c = GetParam();
    // EXPECT_FLOAT_EQ allows only a few units in the last place, so each expected value must come
    // out of float arithmetic as written.
    EXPECT_FLOAT_EQ (c.function (c.value), c.expected);
}

// The gain-reduction bar's thirds: 8.5 dB is 3.5 of the 7 dB between 5 and 12, so
// 1/3 + 3.5/21 = 1/2; 18 dB is 6 of the 12 dB between 12 and 24, so 2/3 + 1/6 = 5/6.
INSTANTIATE_TEST_SUITE_P (
    Table, MeterBarFraction,
    testing::Values (BarCase { "LevelBarEmptyAtFloor", TamberMeter::levelBarFraction, MeterScale::levelFloorDb, 0.0f },
                     BarCase { "LevelBarEmptyBelowFloor", TamberMeter::levelBarFraction, -90.0f, 0.0f },
                     BarCase { "LevelBarHalf", TamberMeter::levelBarFraction, -27.0f, 0.5f },
                     BarCase { "LevelBarZeroDbfs", TamberMeter::levelBarFraction, 0.0f, 60.0f / 66.0f },
                     BarCase { "LevelBarFull", TamberMeter::levelBarFraction, 6.0f, 1.0f },
                     BarCase { "LevelBarFullAtCeiling", TamberMeter::levelBarFraction, 12.0f, 1.0f },
                     BarCase { "LevelBarNaN", TamberMeter::levelBarFraction, nan, 0.0f },
                     BarCase { "ReductionBarTooSmallToSee", TamberMeter::reductionBarFraction, 0.04f, 0.0f },
                     BarCase { "ReductionBarFirstThird", TamberMeter::reductionBarFraction, 5.0f, 1.0f / 3.0f },
                     BarCase { "ReductionBarHalf", TamberMeter::reductionBarFraction, 8.5f, 0.5f },
                     BarCase { "ReductionBarTwoThirds", TamberMeter::reductionBarFraction, 12.0f, 2.0f / 3.0f },
                     BarCase { "ReductionBarLastThird", TamberMeter::reductionBarFraction, 18.0f, 5.0f / 6.0f },
                     BarCase { "ReductionBarFull", TamberMeter::reductionBarFraction, 24.0f, 1.0f },
                     BarCase { "ReductionBarBeyondScale", TamberMeter::reductionBarFraction, 30.0f, 1.0f },
                     BarCase { "ReductionBarNaN", TamberMeter::reductionBarFraction, nan, 0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

struct FractionCase
{
    const char* name;
    int kind;
    float value;
    float expectedFraction;
};

class MeterLitFraction : public testing::TestWithParam<FractionCase>
{
};

// The infinite reduction row expects an empty bar while 30 dB fills it, so a non-finite reduction
// counts as none rather than as beyond the scale.
TEST_P (MeterLitFraction, LightsTheScaledPartFromTheRightEnd)
{
    const auto& c = GetParam();
    auto meter = makeMeter (c.kind);
    // Both bars get the same value, so column 6 inside the first bar shows the result.
    meter->setLevels (c.value, c.value);

    const auto image = snapshot (*meter);
    const int height = meter->getHeight();
    const auto rows = litRowsAt (image, 6);

    // One row of tolerance covers rounding. For example, a third of 164 rows is 54.67, so 54 or 55
    // lit rows both pass.
    EXPECT_NEAR (rows.count, c.expectedFraction * (float) height, 1.0f);
    // With nothing lit, first stays -1 and the position checks below would mean nothing.
    if (rows.count == 0)
        return;

    EXPECT_TRUE (rows.contiguous);
    // Level bars fill upward from the bottom, gain reduction downward from the top.
    if (c.kind == TamberMeter::gainReduction)
        EXPECT_EQ (rows.first, 0);
    else
        EXPECT_EQ (rows.first + rows.count, height);
}

INSTANTIATE_TEST_SUITE_P (
    Meter, MeterLitFraction,
    testing::Values (FractionCase { "levelFloor", TamberMeter::level, MeterScale::levelFloorDb, 0.0f },
                     FractionCase { "levelBelowFloor", TamberMeter::level, -90.0f, 0.0f },
                     FractionCase { "levelMidScale", TamberMeter::level, -27.0f, 0.5f },
                     FractionCase { "levelFullScale", TamberMeter::level, 6.0f, 1.0f },
                     FractionCase { "levelOverFullScale", TamberMeter::level, 12.0f, 1.0f },
                     FractionCase { "levelNaN", TamberMeter::level, nan, 0.0f },
                     FractionCase { "reductionTooSmallToShow", TamberMeter::gainReduction, 0.04f, 0.0f },
                     FractionCase { "reductionFirstThird", TamberMeter::gainReduction, 5.0f, 1.0f / 3.0f },
                     FractionCase { "reductionHalf", TamberMeter::gainReduction, 8.5f, 0.5f },
                     FractionCase { "reductionTwoThirds", TamberMeter::gainReduction, 12.0f, 2.0f / 3.0f },
                     FractionCase { "reductionBeyondScale", TamberMeter::gainReduction, 30.0f, 1.0f },
                     FractionCase { "reductionInfinite", TamberMeter::gainReduction, infinity, 0.0f },
                     FractionCase { "reductionNaN", TamberMeter::gainReduction, nan, 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// With one channel only the first level is drawn; the -60 dB second level would leave the bar
// dark, so a lit bar proves the first level was used.
TEST (MeterLayout, OneChannelDrawsOneCentredBarOfTheFirstLevel)
{
    auto meter = makeMeter (TamberMeter::level);
    meter->setChannelCount (1);
    meter->setLevels (6.0f, -60.0f);
    const auto image = snapshot (*meter);

    // One 16 px bar at x 8; its outline's anti-aliasing reaches one pixel beyond.
    EXPECT_EQ (maxAlpha (image, { 0, 0, 7, 200 }), 0);
    // Columns 25 to 31 stay fully transparent, which means the single bar ends by x 24.
    EXPECT_EQ (maxAlpha (image, { 25, 0, 7, 200 }), 0);
    EXPECT_TRUE (isLit (image, 9, 100));
    EXPECT_TRUE (isLit (image, 22, 100));
}

// Two 12 px bars and an 8 px gap fill the 32 px width exactly: 12 + 8 + 12.
TEST (MeterLayout, TwoChannelsDrawTwoBarsEachWithItsOwnLevel)
{
    auto meter = makeMeter (TamberMeter::level);
    meter->setLevels (-60.0f, 6.0f);
    const auto image = snapshot (*meter);

    // Bars of 12 px at x 0 and x 20, with an 8 px gap.
    EXPECT_EQ (maxAlpha (image, { 13, 0, 6, 200 }), 0);
    // Opaque but not lit: the first bar's dark box is drawn even though its -60 dB level lights
    // none of it.
    EXPECT_GT (image.getPixelAt (6, 100).getAlpha(), 200);
    EXPECT_FALSE (isLit (image, 6, 100));
    // x 26 lies inside the second bar, which is lit by its own +6 dB level.
    EXPECT_TRUE (isLit (image, 26, 100));
}

// The meter holds two levels; a larger bar count must not read past them.
TEST (MeterLayout, BarCountBeyondTheLevelsHeldDrawsTwoBars)
{
    auto meter = makeMeter (TamberMeter::level);
    meter->setLevels (-60.0f, 6.0f);
    const auto twoBars = snapshot (*meter);

    // Row 100 must match the two-bar picture pixel for pixel, so the third bar adds nothing at
    // all.
    meter->barCount = 3;
    const auto image = snapshot (*meter);
    for (int x = 0; x < meter->getWidth(); ++x)
        EXPECT_EQ (image.getPixelAt (x, 100), twoBars.getPixelAt (x, 100)) << "x " << x;
}

TEST (MeterLayout, BarCountBelowOneDrawsNothing)
{
    auto meter = makeMeter (TamberMeter::level);
    // With no bars, even full-scale levels leave every pixel transparent.
    meter->barCount = 0;
    meter->setLevels (6.0f, 6.0f);
    EXPECT_EQ (maxAlpha (snapshot (*meter), meter->getLocalBounds()), 0);
}

TEST (MeterLayout, MissingColumnPictureLeavesTheDarkBoxes)
{
    auto meter = makeMeter (TamberMeter::level);
    // Without the long picture, the 200 px level meter still draws its dark box but lights
    // nothing, even at +6 dB.
    meter->longImage = {};
    meter->setLevels (6.0f, 6.0f);
    const auto image = snapshot (*meter);

    EXPECT_GT (image.getPixelAt (6, 100).getAlpha(), 200);
    EXPECT_FALSE (isLit (image, 6, 100));
}

// One repaint case: two levels set first, two handed over after the repaint counter is attached,
// and whether exactly one repaint should follow.
struct RepaintCase
{
    const char* name;
    int kind;
    float first0, first1;   // levels held before
    float second0, second1; // levels handed over next
    bool repaints;
};

// The gain-reduction rows show values being made sane before they are compared. 0.04 dB and NaN
// both become 0, so the levels do not change from 0, 0. 40 and 50 dB both lie above the cap, so
// they compare equal and cause no repaint.
class MeterRepaints : public testing::TestWithParam<RepaintCase>
{
};

TEST_P (MeterRepaints, OnlyWhenALevelMovesByAtLeastAThousandthOfADecibel)
{
    const auto& c = GetParam();
    auto meter = makeMeter (c.kind);
    meter->setLevels (c.first0, c.first1);

    // Attached only after the first setLevels, so the repaint that the first levels may cause is
    // not counted.
    auto& repaints = countRepaints (*meter);
    meter->setLevels (c.second0, c.second1);
    // A change in either bar or both gives exactly one repaint per setLevels call, never one per
    // bar.
    EXPECT_EQ (repaints.count, c.repaints ? 1 : 0);
}

// Powers of two keep the differences exact in float: 2^-10 is below a thousandth, 2^-9 above.
INSTANTIATE_TEST_SUITE_P (
    Meter, MeterRepaints,
    testing::Values (RepaintCase { "unchanged", TamberMeter::level, -20.0f, -20.0f, -20.0f, -20.0f, false },
                     RepaintCase { "belowThreshold", TamberMeter::level, 0.5f, 0.5f, 0.5f + 0.0009765625f, 0.5f, false },
                     RepaintCase { "exactlyThreshold", TamberMeter::level, 0.0f, 0.0f, 0.001f, 0.0f, true },
                     RepaintCase { "aboveThresholdOnSecondBar", TamberMeter::level, 0.5f, 0.5f, 0.5f, 0.5f + 0.001953125f, true },
                     RepaintCase { "reductionNoiseSanitisedToZero", TamberMeter::gainReduction, 0.0f, 0.0f, 0.04f, nan, false },
                     RepaintCase { "reductionAboveCapUnchanged", TamberMeter::gainReduction, 40.0f, 36.0f, 50.0f, 36.0f, false },
                     RepaintCase { "reductionRises", TamberMeter::gainReduction, 0.0f, 0.0f, 3.0f, 0.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A fresh meter already shows two channels, so asking for two changes nothing and asking for one
// repaints once.
TEST (MeterChannelCount, RepaintsOnlyOnAChange)
{
    auto meter = makeMeter (TamberMeter::level);
    auto& repaints = countRepaints (*meter);

    meter->setChannelCount (2);
    EXPECT_EQ (repaints.count, 0);
    meter->setChannelCount (1);
    EXPECT_EQ (repaints.count, 1);
}
} // namespace
