#include "ValueTexts.h"

#include "Parameters.h"
#include "dsp/maths/FloatComparison.h"
#include "dsp/MeterScale.h"

#include <cmath>
#include <iterator>

namespace
{
const char* const releaseStepLabels[] { "20 ms", "50 ms", "100 ms", "300 ms", "600 ms", "1200 ms", "2400 ms", "AUTO" };
const char* const tempoStepLabels[] { "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1 BAR" };
static_assert (std::size (releaseStepLabels) == Parameters::releaseStepsMs.size());
static_assert (std::size (tempoStepLabels) == Parameters::syncedReleaseBeats.size());

// A step this close to a whole number prints as one: "2:1", not "2.0:1".
constexpr float wholeRatioTolerance = 0.05f;

// A side-chain filter this low does nothing audible; the parameter's bottom end means off.
constexpr float sidechainOffHz = 0.5f;
constexpr float attackOneDecimalFromMs = 10.0f;
constexpr int widthTextAtZero = 100; // the knob reads as a stereo image, 100 % being unchanged

// Knob values arrive as the slider's doubles; the texts are worked out on the parameters' floats.
float asFloat (double value)
{
    return (float) value;
}

int roundedStep (double value, int lastStep)
{
    return juce::jlimit (0, lastStep, juce::roundToInt (asFloat (value)));
}

juce::String withDecimals (float value, int places, const char* unit)
{
    return juce::String (value, places) + unit;
}

// Choices with two entries: the second when the value rounds above the first.
juce::String choiceText (double value, const char* const (&names)[2])
{
    return names[juce::roundToInt (asFloat (value)) > 0 ? 1 : 0];
}
} // namespace

namespace ValueTexts
{
juce::String thresholdText (double decibels)
{
    return withDecimals (asFloat (decibels), 1, " dB");
}

juce::String sidechainText (double hertz)
{
    const auto hz = asFloat (hertz);
    return hz <= sidechainOffHz ? juce::String ("Off") : juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String attackText (double milliseconds)
{
    const auto ms = asFloat (milliseconds);
    return withDecimals (ms, ms < attackOneDecimalFromMs ? 2 : 1, " ms");
}

juce::String releaseText (double step, bool tempoSync)
{
    const int index = roundedStep (step, (int) std::size (releaseStepLabels) - 1);
    return tempoSync ? tempoStepLabels[index] : releaseStepLabels[index];
}

juce::String ratioText (double step)
{
    const int index = roundedStep (step, (int) Parameters::ratioSteps.size() - 1);
    if (Parameters::ratioModeForStep (index) == RatioMode::allIn)
        return "ALL IN";

    const float ratio = Parameters::ratioSteps[(size_t) index];
    const bool whole = std::abs (ratio - std::round (ratio)) <= wholeRatioTolerance;
    return (whole ? juce::String (juce::roundToInt (ratio)) : juce::String (ratio, 1)) + ":1";
}

juce::String percentText (double percent)
{
    return juce::String (juce::roundToInt (asFloat (percent))) + "%";
}

juce::String gainText (double decibels, bool autoMakeup)
{
    return autoMakeup ? juce::String ("AUTO") : withDecimals (asFloat (decibels), 1, " dB");
}

juce::String detectorText (double choice)
{
    return choiceText (choice, Parameters::detectorChoices);
}

juce::String syncText (double choice)
{
    return choiceText (choice, Parameters::releaseModeChoices);
}

juce::String widthText (double percent)
{
    const auto& wide = Parameters::table[Parameters::wide];
    const float half = juce::jlimit (wide.start, wide.end, asFloat (percent)) / 2.0f;
    return juce::String (widthTextAtZero + juce::roundToInt (half)) + " %";
}

juce::String gainReductionReadout (float reductionDb)
{
    const float reduction = MeterScale::sanitiseReduction (reductionDb);
    return exactlyEqual (reduction, 0.0f) ? juce::String ("0.0 dB") : withDecimals (-reduction, 1, " dB");
}
} // namespace ValueTexts
