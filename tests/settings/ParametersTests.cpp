/*
 * Checks Parameters::snapshotOf, which turns the parameter table's raw values plus a host tempo
 * into a ParameterSnapshot, against a table of cases. It then checks the table's ids and lookup,
 * and which engine each ratio step selects. Each case starts from Parameters::defaults(),
 * overwrites only the values it lists, converts them, and compares every snapshot field.
 * Expectations are built by editing a default-constructed ParameterSnapshot, so each row states
 * only what it changes.
 */
#include "Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

// The parameter table's conversion into the engine's units, without a processor: the values as
// the parameters hold them, and the tempo the host last reported.
namespace
{
// Host tempo for rows where tempo does not matter, and the tempo the synced 120 BPM rows rely on:
// one bar is 4 beats of 500 ms, which is 2000 ms.
constexpr float noTempoReported = 120.0f;

// One row of the parameterised test: its test name, the stored values to override, the tempo
// passed to snapshotOf, and the whole snapshot expected back.
struct SnapshotCase
{
    const char* name;
    std::vector<std::pair<Parameters::Index, float>> settings;
    float hostBpm;
    ParameterSnapshot expected;
};

// Builds an expectation as the default snapshot with only the lambda's edits applied, so a row
// fails if the conversion disturbs any other field.
ParameterSnapshot defaultsWith (const std::function<void (ParameterSnapshot&)>& change)
{
    ParameterSnapshot s; // thresholdDb -12, attackMs 8, releaseMs 300, ratio 4, mix 1, width 1, ...
    change (s);
    return s;
}

using namespace Parameters;

// Release step 7 reads as auto release at 2400 ms when unsynced, but as one bar when synced.
// Synced steps scale with tempo: a 128th note at 120 BPM is 500 / 32 = 15.625 ms, and a quarter
// note at 60 BPM is 1000 ms. A tempo of 0.25 is treated as 1 BPM, giving 60000 ms. Ratio steps 9
// and 10 both give 99 but select different modes.
const SnapshotCase snapshotCases[] = {
    { "Defaults", {}, noTempoReported, defaultsWith ([] (auto&) {}) },
    { "AutoReleaseInMilliseconds", { { release, 7.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.releaseMs = 2400.0f; s.autoRelease = true; }) },
    { "OneBarAt120Bpm", { { release, 7.0f }, { Parameters::sync, 1.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.releaseMs = 2000.0f; }) },
    { "Note128thAt120Bpm", { { release, 0.0f }, { Parameters::sync, 1.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.releaseMs = 15.625f; }) },
    { "QuarterNoteAt60Bpm", { { release, 5.0f }, { Parameters::sync, 1.0f } }, 60.0f,
      defaultsWith ([] (auto& s) { s.releaseMs = 1000.0f; }) },
    { "TempoBelowOneBpmCountsAsOne", { { release, 5.0f }, { Parameters::sync, 1.0f } }, 0.25f,
      defaultsWith ([] (auto& s) { s.releaseMs = 60000.0f; }) },
    { "NinetyNine", { { ratio, 9.0f } }, noTempoReported, defaultsWith ([] (auto& s) { s.ratio = 99.0f; s.ratioMode = RatioMode::ninetyNine; }) },
    { "AllIn", { { ratio, 10.0f } }, noTempoReported, defaultsWith ([] (auto& s) { s.ratio = 99.0f; s.ratioMode = RatioMode::allIn; }) },
    { "TwentyToOne", { { ratio, 8.0f } }, noTempoReported, defaultsWith ([] (auto& s) { s.ratio = 20.0f; }) },
    { "UnityRatio", { { ratio, 0.0f } }, noTempoReported, defaultsWith ([] (auto& s) { s.ratio = 1.0f; }) },
    { "WideHarmMix", { { wide, 100.0f }, { harm, 100.0f }, { mix, 50.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.width = 1.5f; s.harmAmount = 0.8f; s.mix = 0.5f; }) },
    { "RmsAndAutoMakeup", { { detector, 1.0f }, { autoMakeup, 1.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.rmsDetector = true; s.autoMakeup = true; }) },
    { "LowestThresholdAndExtremes",
      { { threshold, -36.0f }, { attack, 120.0f }, { makeup, -24.0f }, { sidechainHp, 300.0f } }, noTempoReported,
      defaultsWith ([] (auto& s) { s.thresholdDb = -36.0f; s.attackMs = 120.0f; s.makeupDb = -24.0f; s.sidechainHpHz = 300.0f; }) },
    // Nothing out of range reaches the engine, whatever a broken host stores.
    { "BeyondEveryRange",
      { { threshold, 99.0f }, { attack, 0.0f }, { ratio, 14.0f }, { release, -3.0f }, { mix, 250.0f }, { wide, -5.0f } },
      noTempoReported,
      defaultsWith ([] (auto& s) { s.thresholdDb = 10.0f; s.attackMs = 0.05f; s.ratio = 99.0f; s.ratioMode = RatioMode::allIn; s.releaseMs = 20.0f; s.width = 1.0f; }) },
};
} // namespace

class SnapshotConversion : public testing::TestWithParam<SnapshotCase>
{
};

// Only the listed indices differ from the defaults, so every other field of the result must still
// equal the default snapshot.
TEST_P (SnapshotConversion, GivesTheEngineeringUnits)
{
    const auto& row = GetParam();
    auto values = Parameters::defaults();
    for (const auto& [index, value] : row.settings)
        values[(size_t) index] = value;

    const auto s = Parameters::snapshotOf (values, row.hostBpm);
    const auto& e = row.expected;
    EXPECT_FLOAT_EQ (s.thresholdDb, e.thresholdDb);
    EXPECT_FLOAT_EQ (s.attackMs, e.attackMs);
    EXPECT_FLOAT_EQ (s.releaseMs, e.releaseMs);
    EXPECT_FLOAT_EQ (s.ratio, e.ratio);
    EXPECT_FLOAT_EQ (s.mix, e.mix);
    EXPECT_FLOAT_EQ (s.makeupDb, e.makeupDb);
    EXPECT_FLOAT_EQ (s.width, e.width);
    EXPECT_FLOAT_EQ (s.sidechainHpHz, e.sidechainHpHz);
    EXPECT_FLOAT_EQ (s.harmAmount, e.harmAmount);
    EXPECT_EQ (s.ratioMode, e.ratioMode);
    EXPECT_EQ (s.rmsDetector, e.rmsDetector);
    EXPECT_EQ (s.autoRelease, e.autoRelease);
    EXPECT_EQ (s.autoMakeup, e.autoMakeup);
}

// The name generator labels each instance with its row's name, so a failure reads, for example,
// Parameters/SnapshotConversion.GivesTheEngineeringUnits/OneBarAt120Bpm.
INSTANTIATE_TEST_SUITE_P (Parameters, SnapshotConversion, testing::ValuesIn (snapshotCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Parameters, NonFiniteValuesFallBackToDefaults)
{
    // Every value starts as NaN and the autoMakeup switch as infinity. Each must be replaced by
    // its default rather than reach the engine, and an infinite switch value must not read as on.
    Parameters::Values values;
    values.fill (std::numeric_limits<float>::quiet_NaN());
    values[Parameters::autoMakeup] = std::numeric_limits<float>::infinity();

    const auto s = Parameters::snapshotOf (values, noTempoReported);
    EXPECT_EQ (s.thresholdDb, -12.0f);
    EXPECT_EQ (s.attackMs, 8.0f);
    EXPECT_EQ (s.releaseMs, 300.0f);
    EXPECT_EQ (s.ratio, 4.0f);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_EQ (s.width, 1.0f);
    EXPECT_EQ (s.harmAmount, 0.0f);
    EXPECT_FALSE (s.autoMakeup);
    EXPECT_FALSE (s.rmsDetector);
}

TEST (Parameters, TheTableHoldsTheTwelveInHostOrder)
{
    const char* const ids[] { "detector", "sync", "wide", "threshold", "attack", "release",
                              "ratio", "mix", "makeup", "harm", "autoMakeup", "sidechainHp" };
    // Ids must match the table position by position, and find must return the address of that very
    // table entry.
    for (int i = 0; i < Parameters::count; ++i)
    {
        EXPECT_STREQ (Parameters::table[(size_t) i].id, ids[i]);
        EXPECT_EQ (Parameters::find (ids[i]), &Parameters::table[(size_t) i]);
    }
    // Lookup is exact: an id differing only in case, or an empty id, finds nothing.
    EXPECT_EQ (Parameters::find ("Threshold"), nullptr);
    EXPECT_EQ (Parameters::find (""), nullptr);

    // Each choice's range runs over exactly its names.
    for (const auto& spec : Parameters::table)
    {
        if (spec.kind == Parameters::Kind::choice)
        {
            // A choice's end is its last index, so a choice with three names must have end 2.
            EXPECT_EQ ((int) spec.end + 1, spec.choices.size) << spec.id;
        }
    }
}

TEST (Parameters, RatioStepsSelectTheirEngines)
{
    // Steps 0 to 8 keep the standard engine; only steps 9 and 10 switch, matching the NinetyNine
    // and AllIn rows above.
    for (int step = 0; step < 9; ++step)
        EXPECT_EQ (Parameters::ratioModeForStep (step), RatioMode::standard) << step;
    EXPECT_EQ (Parameters::ratioModeForStep (9), RatioMode::ninetyNine);
    EXPECT_EQ (Parameters::ratioModeForStep (10), RatioMode::allIn);
}
