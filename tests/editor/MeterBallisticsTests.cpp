/*
 * Pins the ballistics that turn published meter readings into the levels drawn: levels close a
 * fixed fraction of the gap each tick when rising and a smaller one when falling, gain reduction
 * shows a rise at once and decays by a factor per tick, and broken values are cleaned before they
 * can stick. Each test builds a fresh MeterBallistics, feeds Readings through advance, and reads
 * the result from its return value or shown(). The second argument of advance marks a 1:1 ratio,
 * where no reduction is shown.
 */
#include "dsp/MeterScale.h"
#include "ui/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// The numbers below take this floor as -60 dB: 0.58 x -60 = -34.8.
constexpr float floorDb = MeterScale::levelFloorDb;

// Sets both channels of each meter alike. Readings holds input, output, then reduction, each left
// and right, which is not the order of this helper's arguments.
MeterScale::Readings published (float inputDb, float reductionDb, float outputDb)
{
    return { inputDb, inputDb, outputDb, outputDb, reductionDb, reductionDb };
}

TEST (MeterBallistics, StartsFromSilenceAndNoReduction)
{
    const MeterBallistics ballistics;
    const auto& shown = ballistics.shown();
    EXPECT_EQ (shown.inputLeftDb, floorDb);
    EXPECT_EQ (shown.outputRightDb, floorDb);
    EXPECT_EQ (shown.reductionLeftDb, 0.0f);
}

TEST (MeterBallistics, LevelsRiseQuicklyAndFallSlowly)
{
    MeterBallistics ballistics;

    // From the floor toward 0 dB, one tick closes 42 % of the 60 dB gap on the inputs, -60 + 25.2
    // = -34.8, and 44 % on the outputs.
    auto shown = ballistics.advance (published (0.0f, 0.0f, 0.0f), false);
    EXPECT_NEAR (shown.inputLeftDb, floorDb - floorDb * 0.42f, 1.0e-4f); // -34.8
    EXPECT_NEAR (shown.outputLeftDb, floorDb - floorDb * 0.44f, 1.0e-4f); // -33.6, the outputs rise faster

    // Falling back to the floor closes only 16 % of the 25.2 dB gap, reaching about -38.8, so a
    // drop shows far slower than a rise.
    shown = ballistics.advance (published (floorDb, 0.0f, floorDb), false);
    EXPECT_NEAR (shown.inputLeftDb, -34.8f - 25.2f * 0.16f, 1.0e-4f);
    EXPECT_NEAR (shown.outputLeftDb, -33.6f - 26.4f * 0.16f, 1.0e-4f);
}

TEST (MeterBallistics, EachChannelFollowsItsOwnValue)
{
    MeterBallistics ballistics;
    // Each of the six fields gets its own target, so swapped channels would show.
    const auto& shown = ballistics.advance ({ 0.0f, floorDb, floorDb, 0.0f, 6.0f, 3.0f }, false);

    EXPECT_NEAR (shown.inputLeftDb, -34.8f, 1.0e-4f);
    EXPECT_EQ (shown.inputRightDb, floorDb);
    EXPECT_EQ (shown.reductionLeftDb, 6.0f);
    EXPECT_EQ (shown.reductionRightDb, 3.0f);
    EXPECT_EQ (shown.outputLeftDb, floorDb);
    EXPECT_NEAR (shown.outputRightDb, -33.6f, 1.0e-4f);
}

TEST (MeterBallistics, GainReductionShowsARiseAtOnceAndDecaysToZero)
{
    MeterBallistics ballistics;

    // A rise in reduction is shown whole on its first tick, not eased like the levels.
    EXPECT_FLOAT_EQ (ballistics.advance (published (-10.0f, 6.0f, -10.0f), false).reductionLeftDb, 6.0f);
    EXPECT_NEAR (ballistics.advance (published (-10.0f, 0.0f, -10.0f), false).reductionLeftDb, 5.58f, 1.0e-4f); // 6 x 0.93

    // 6 x 0.93^n falls below the 0.05 dB that can be seen after 66 ticks of decay; until then
    // the display never shows a reduction too small to see.
    int ticks = 1;
    // ticks starts at 1 for the decay tick already taken above; the 200 cap ends the loop if the
    // reduction never reaches zero. After 65 decays 6 x 0.93^65 is about 0.054 dB, still shown;
    // the 66th falls below 0.05 and snaps to zero.
    while (ballistics.shown().reductionLeftDb > 0.0f && ticks < 200)
    {
        EXPECT_GE (ballistics.shown().reductionLeftDb, 0.05f);
        ballistics.advance (published (-10.0f, 0.0f, -10.0f), false);
        ++ticks;
    }
    EXPECT_EQ (ticks, 66);
    EXPECT_EQ (ballistics.shown().reductionRightDb, 0.0f);
}

TEST (MeterBallistics, UnityRatioShowsNoReductionAndARiseAfterItShowsAtOnce)
{
    MeterBallistics ballistics;
    // Builds up a 12 dB reduction before the 1:1 tick.
    ballistics.advance (published (-10.0f, 12.0f, -10.0f), false);

    // No decay at 1:1: the reduction is gone on the next tick.
    const auto& shown = ballistics.advance (published (-10.0f, 12.0f, -10.0f), true);
    EXPECT_EQ (shown.reductionLeftDb, 0.0f);
    EXPECT_EQ (shown.reductionRightDb, 0.0f);
    // The levels move on as ever.
    EXPECT_GT (shown.inputLeftDb, floorDb);

    // Off unity again, a 4 dB reduction rising from the shown 0 appears whole.
    EXPECT_EQ (ballistics.advance (published (-10.0f, 4.0f, -10.0f), false).reductionLeftDb, 4.0f);
}

struct ReductionCase
{
    const char* name;
    float published;
    float shown;
};

class MeterBallisticsReduction : public testing::TestWithParam<ReductionCase>
{
};

// A single tick from a fresh state, where the shown reduction is 0, so any valid published value
// is a rise and appears whole unless the limits apply.
TEST_P (MeterBallisticsReduction, ShowsOnlyWhatCanBeSeen)
{
    const auto& c = GetParam();
    MeterBallistics ballistics;
    const auto& shown = ballistics.advance (published (-10.0f, c.published, -10.0f), false);
    EXPECT_FLOAT_EQ (shown.reductionLeftDb, c.shown);
    EXPECT_FLOAT_EQ (shown.reductionRightDb, c.shown);
}

// Below 0.05 dB, negative, NaN and infinite all read 0; anything above 36 dB reads 36; 3.24 passes
// through unchanged.
INSTANTIATE_TEST_SUITE_P (Table, MeterBallisticsReduction,
                          testing::Values (ReductionCase { "TooSmallToSee", 0.04f, 0.0f },
                                           ReductionCase { "CappedAt36", 40.0f, 36.0f },
                                           ReductionCase { "NotANumber", nan, 0.0f },
                                           ReductionCase { "Infinite", infinity, 0.0f },
                                           ReductionCase { "Negative", -3.0f, 0.0f },
                                           ReductionCase { "Ordinary", 3.24f, 3.24f }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (MeterBallistics, ABrokenPublishedValueDoesNotStickInTheDisplay)
{
    MeterBallistics ballistics;
    ballistics.advance (published (0.0f, 6.0f, 0.0f), false);

    // Every field is NaN or an infinity here, including +infinity on the left input, which is
    // treated as broken rather than as a very loud signal.
    const auto& shown = ballistics.advance ({ infinity, nan, nan, -infinity, nan, -infinity }, false);
    for (const float value : { shown.inputLeftDb, shown.inputRightDb, shown.reductionLeftDb,
                               shown.reductionRightDb, shown.outputLeftDb, shown.outputRightDb })
        EXPECT_TRUE (std::isfinite (value));
    // A broken level reads as silence: the display falls toward the floor as it would for one.
    EXPECT_NEAR (shown.inputLeftDb, -34.8f - 25.2f * 0.16f, 1.0e-4f);

    // One good tick afterwards lifts the levels off the floor again, so the broken tick left
    // nothing stuck.
    ballistics.advance (published (0.0f, 0.0f, 0.0f), false);
    EXPECT_GT (ballistics.shown().inputLeftDb, floorDb);
    EXPECT_GT (ballistics.shown().outputRightDb, floorDb);
}
} // namespace
