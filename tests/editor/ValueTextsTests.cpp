/*
 * Checks the text each knob shows for its parameter's raw value, whether decibels, hertz,
 * milliseconds, percent or a choice step. A table checks the single-value formatters; releaseText
 * and gainText take an extra flag, so small wrappers fix the flag and give each form a name.
 * Separate checks compare every ratio and release step with the parameter's own choice strings,
 * and a last table covers the gain-reduction readout.
 */
#include "Parameters.h"
#include "ui/ValueTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using namespace ValueTexts;

// Each wrapper fixes the flag so that the two-argument formatter fits TextCase's one-argument
// function.
juce::String releaseInMilliseconds (double step)
{
    return releaseText (step, false);
}

juce::String releaseSynced (double step)
{
    return releaseText (step, true);
}

juce::String manualGain (double decibels)
{
    return gainText (decibels, false);
}

juce::String automaticGain (double decibels)
{
    return gainText (decibels, true);
}

// One text case: the formatter, a raw value and the exact expected text.
struct TextCase
{
    const char* name;
    std::function<juce::String (double)> text;
    double value;
    const char* expected;
};

// The rows show the rules. Ratio and release steps are clamped into range, so -3 gives 1:1 and
// step 9 gives the last step's text. Width is 100 + value / 2 rounded and capped at 150: 3 gives
// 101.5, which rounds to 102, and 140 gives 150. Attack drops to one decimal from 10 ms.
class KnobText : public testing::TestWithParam<TextCase>
{
};

TEST_P (KnobText, ShowsTheValueInItsOwnWords)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.text (c.value), c.expected);
}

// juce::roundToInt sends ties to the even neighbour: half of 1 is 0.5, which rounds to 0.
INSTANTIATE_TEST_SUITE_P (
    Table, KnobText,
    testing::Values (TextCase { "ThresholdOneDecimal", thresholdText, -12.0, "-12.0 dB" },
                     TextCase { "SidechainZeroIsOff", sidechainText, 0.0, "Off" },
                     TextCase { "SidechainHalfIsOff", sidechainText, 0.5, "Off" },
                     TextCase { "SidechainOneHertz", sidechainText, 1.0, "1 Hz" },
                     TextCase { "SidechainRounded", sidechainText, 119.6, "120 Hz" },
                     TextCase { "AttackTwoDecimalsBelowTen", attackText, 9.99, "9.99 ms" },
                     TextCase { "AttackOneDecimalFromTen", attackText, 10.0, "10.0 ms" },
                     TextCase { "AttackDefault", attackText, 8.0, "8.00 ms" },
                     TextCase { "RatioUnity", ratioText, 0.0, "1:1" },
                     TextCase { "RatioFraction", ratioText, 1.0, "1.5:1" },
                     TextCase { "RatioWhole", ratioText, 8.0, "20:1" },
                     TextCase { "RatioHigh", ratioText, 9.0, "99:1" },
                     TextCase { "RatioAllIn", ratioText, 10.0, "ALL IN" },
                     TextCase { "RatioBeyondRangeClamps", ratioText, 14.0, "ALL IN" },
                     TextCase { "RatioBelowRangeClamps", ratioText, -3.0, "1:1" },
                     TextCase { "ReleaseStep", releaseInMilliseconds, 3.0, "300 ms" },
                     TextCase { "ReleaseStepSynced", releaseSynced, 3.0, "1/16" },
                     TextCase { "ReleaseAuto", releaseInMilliseconds, 7.0, "AUTO" },
                     TextCase { "ReleaseBarSynced", releaseSynced, 7.0, "1 BAR" },
                     TextCase { "ReleaseBelowRangeClamps", releaseInMilliseconds, -2.0, "20 ms" },
                     TextCase { "ReleaseBeyondRangeClampsSynced", releaseSynced, 9.0, "1 BAR" },
                     TextCase { "PercentRounded", percentText, 35.4, "35%" },
                     TextCase { "PercentFull", percentText, 100.0, "100%" },
                     TextCase { "GainManual", manualGain, 2.5, "2.5 dB" },
                     TextCase { "GainAutomatic", automaticGain, 2.5, "AUTO" },
                     TextCase { "DetectorPeak", detectorText, 0.0, "Peak" },
                     TextCase { "DetectorRms", detectorText, 1.0, "RMS" },
                     TextCase { "DetectorHalfRoundsToPeak", detectorText, 0.5, "Peak" },
                     TextCase { "SyncMilliseconds", syncText, 0.0, "ms" },
                     TextCase { "SyncTempo", syncText, 1.0, "Tempo" },
                     TextCase { "WidthZero", widthText, 0.0, "100 %" },
                     TextCase { "WidthOneRoundsToEven", widthText, 1.0, "100 %" },
                     TextCase { "WidthThree", widthText, 3.0, "102 %" },
                     TextCase { "WidthFull", widthText, 100.0, "150 %" },
                     TextCase { "WidthBeyondRangeClamps", widthText, 140.0, "150 %" }),
    [] (const auto& row) { return std::string (row.param.name); });

// The knob says what the host's own parameter text says, step for step.
TEST (KnobStepText, MatchesTheParametersOwnChoices)
{
    // Step by step, the knob's ratio text must be the exact string of the parameter's choice.
    for (size_t step = 0; step < std::size (Parameters::ratioChoices); ++step)
        EXPECT_EQ (ratioText ((double) step), Parameters::ratioChoices[step]) << "step " << step;

    // A release choice carries both forms, milliseconds then synced, joined by " / ". For example,
    // step 3 gives "300 ms / 1/16".
    for (size_t step = 0; step < std::size (Parameters::releaseChoices); ++step)
        EXPECT_EQ (releaseInMilliseconds ((double) step) + " / " + releaseSynced ((double) step), Parameters::releaseChoices[step])
            << "step " << step;
}

// One readout case: a reduction in dB, given as a positive amount, and the text shown for it.
struct ReadoutCase
{
    const char* name;
    float reductionDb;
    const char* expected;
};

class GainReductionReadout : public testing::TestWithParam<ReadoutCase>
{
};

TEST_P (GainReductionReadout, ShowsTheReductionAsANegativeGain)
{
    // Reductions show as negative gains to one decimal. Anything that rounds to zero, including
    // 0.04 and NaN, reads "0.0 dB" with no minus sign, and 40 dB is capped to read -36.0.
    EXPECT_EQ (gainReductionReadout (GetParam().reductionDb), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table, GainReductionReadout,
    testing::Values (ReadoutCase { "None", 0.0f, "0.0 dB" },
                     ReadoutCase { "TooSmallToSee", 0.04f, "0.0 dB" },
                     ReadoutCase { "SmallestShown", 0.05f, "-0.1 dB" },
                     ReadoutCase { "Ordinary", 3.24f, "-3.2 dB" },
                     ReadoutCase { "CappedAt36", 40.0f, "-36.0 dB" },
                     ReadoutCase { "NotANumber", std::numeric_limits<float>::quiet_NaN(), "0.0 dB" }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
