/*
 * Builds the parameter table with three helpers, each filling a Spec's range for its kind. Stored
 * numbers are turned into legal parameter values, or into the engine's snapshot. snapshotOf swaps
 * non-finite values for defaults, clamps continuous values to their range and maps choice indices
 * through the step tables of Parameters.h.
 */
#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using Parameters::Choices;
using Parameters::Kind;
using Parameters::Spec;

template <std::size_t size>
constexpr Choices choicesOf (const char* const (&names)[size])
{
    // The size comes from the array itself, so a choice's range always matches its list of names.
    return { names, (int) size };
}

constexpr Spec continuous (const char* id, const char* name, float start, float end, float interval, float skew,
                           float defaultValue)
{
    return { id, name, Kind::continuous, start, end, interval, skew, defaultValue, {} };
}

constexpr Spec choice (const char* id, const char* name, Choices choices, int defaultIndex)
{
    // A choice spans indices 0 to size - 1 on a grid of 1; the eleven ratio names give 0 to 10.
    return { id, name, Kind::choice, 0.0f, (float) (choices.size - 1), 1.0f, 1.0f, (float) defaultIndex, choices };
}

constexpr Spec toggle (const char* id, const char* name, bool defaultOn)
{
    return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, {} };
}

// Engineering units of the snapshot.
constexpr float percent = 0.01f;              // mix, percent to a proportion
constexpr float widthPerPercent = 0.005f;     // wide 100 % is a side gain of 1.5
constexpr float harmonicsPerPercent = ParameterSnapshot::harmAmountAtFull / 100.0f;
constexpr float millisecondsPerMinute = 60000.0f;
constexpr float slowestTempoBpm = 1.0f;

// Below the range gives its start, as every field of the snapshot is defined; above it, its end.
float limitTo (const Spec& spec, float v)
{
    // Positive infinity lands on the end and negative infinity on the start.
    return v < spec.start ? spec.start : std::min (v, spec.end);
}

int nearest (float x)
{
    // std::lround rounds halves away from zero: 2.5 gives 3.
    return (int) std::lround (x);
}

int stepOf (const Spec& spec, float v)
{
    // An index safe for the step tables: a ratio value of 9.5 rounds to 10, the last step, ALL IN.
    return juce::jlimit ((int) spec.start, (int) spec.end, nearest (limitTo (spec, v)));
}
} // namespace

namespace Parameters
{
// Entries must follow the Index order, since table[Index] is read as that parameter everywhere.
const std::array<Spec, count> table {
    choice ("detector", "Detector", choicesOf (detectorChoices), 0),
    choice ("sync", "Release Mode", choicesOf (releaseModeChoices), 0),
    continuous ("wide", "Wide", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    continuous ("threshold", "Threshold", -36.0f, 10.0f, 0.1f, 0.5f, -12.0f),
    continuous ("attack", "Attack", 0.05f, 120.0f, 0.01f, 0.22f, 8.0f),
    choice ("release", "Release", choicesOf (releaseChoices), 3),
    choice ("ratio", "Ratio", choicesOf (ratioChoices), 4),
    continuous ("mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f),
    continuous ("makeup", "Makeup", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    continuous ("harm", "Harm", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    toggle ("autoMakeup", "Auto Makeup", false),
    continuous ("sidechainHp", "SC HP", 0.0f, 300.0f, 1.0f, 1.0f, 0.0f),
};

const Spec* find (const char* id)
{
    // Linear search by strcmp over every entry; an unknown id yields nullptr.
    const auto found = std::find_if (table.begin(), table.end(), [id] (const Spec& spec) { return std::strcmp (spec.id, id) == 0; });
    return found != table.end() ? &*found : nullptr;
}

float legalValue (const Spec& spec, double value)
{
    // Clamped in double before narrowing, so a huge stored value lands on an end of the range.
    const auto inRange = (float) juce::jlimit ((double) spec.start, (double) spec.end, value);

    // A choice rounds as JUCE's choice parameter does (roundToInt: a half goes to the even index).
    if (spec.kind == Kind::choice)
        return (float) juce::roundToInt (inRange);

    // Continuous values and toggles snap to the interval grid counted from start; a toggle's grid
    // of 1 leaves only 0 or 1.
    return juce::NormalisableRange<float> (spec.start, spec.end, spec.interval, spec.skew).snapToLegalValue (inRange);
}

Values defaults()
{
    Values values {};
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = table[(size_t) i].defaultValue;
    return values;
}

ParameterSnapshot snapshotOf (const Values& raw, float hostBpm)
{
    const auto read = [&raw] (Index index)
    {
        const float v = raw[(size_t) index];
        return std::isfinite (v) ? v : table[(size_t) index].defaultValue;
    };
    const auto limited = [&read] (Index index) { return limitTo (table[(size_t) index], read (index)); };

    ParameterSnapshot snapshot;
    snapshot.thresholdDb = limited (threshold);
    snapshot.attackMs = limited (attack);

    // Sync is rounded without clamping, so any value from 0.5 up selects tempo mode.
    const bool tempoMode = nearest (read (sync)) > 0;
    const int releaseStep = stepOf (table[release], read (release));
    // One beat lasts 60000 / bpm ms; at 120 bpm, step 3 (0.25 beats) gives 125 ms. A reported
    // tempo below 1 bpm, such as 0, counts as 1 bpm.
    snapshot.releaseMs = tempoMode ? millisecondsPerMinute / std::max (hostBpm, slowestTempoBpm) * syncedReleaseBeats[(size_t) releaseStep]
                                   : releaseStepsMs[(size_t) releaseStep];

    const int ratioStep = stepOf (table[ratio], read (ratio));
    snapshot.ratio = ratioSteps[(size_t) ratioStep];

    // 50 % becomes 0.5.
    snapshot.mix = limited (mix) * percent;
    snapshot.makeupDb = limited (makeup);
    // A toggle counts as on from 0.5 up.
    snapshot.autoMakeup = read (autoMakeup) >= 0.5f;
    // 0 % gives a side gain of 1 and 100 % gives 1.5.
    snapshot.width = 1.0f + widthPerPercent * limited (wide);
    snapshot.harmAmount = harmonicsPerPercent * limited (harm);
    snapshot.sidechainHpHz = limited (sidechainHp);
    snapshot.ratioMode = ratioModeForStep (ratioStep);
    snapshot.rmsDetector = nearest (limited (detector)) > 0;
    // AUTO exists only in milliseconds mode; in tempo mode step 7 is one bar.
    snapshot.autoRelease = ! tempoMode && releaseStep >= autoReleaseStep;

    return snapshot;
}
} // namespace Parameters
