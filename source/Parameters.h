#pragma once

#include "dsp/ParameterSnapshot.h"
#include "dsp/RatioMode.h"

#include <array>
#include <cstddef>

// The twelve parameters in one table: ids, names, ranges, skews, defaults, choices and the step
// tables that turn a choice into engineering units. The processor builds its parameter layout
// and its per-call snapshot from it, the state document reads stored values against it, and the
// editor, the renderer, the benchmarks and the tests take ids, ranges and steps from it.
namespace Parameters
{
// Positions in host order, the order hosts list the parameters in.
enum Index
{
    detector,
    sync,
    wide,
    threshold,
    attack,
    release,
    ratio,
    mix,
    makeup,
    harm,
    autoMakeup,
    sidechainHp,
    count
};

enum class Kind
{
    continuous, // a float on a grid of `interval` counted from `start`
    choice,     // an index into `choices`
    toggle      // 0 or 1
};

struct Choices
{
    const char* const* names = nullptr;
    int size = 0;
};

struct Spec
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end;     // a choice runs over its indices, a toggle from 0 to 1
    float interval, skew; // continuous parameters only
    float defaultValue;   // in the parameter's own units: a choice's index, a toggle's 0 or 1
    Choices choices;
};

inline constexpr const char* detectorChoices[] { "Peak", "RMS" };
inline constexpr const char* releaseModeChoices[] { "ms", "Tempo" };
inline constexpr const char* releaseChoices[] { "20 ms / 1/128", "50 ms / 1/64",   "100 ms / 1/32",  "300 ms / 1/16",
                                                "600 ms / 1/8",  "1200 ms / 1/4", "2400 ms / 1/2", "AUTO / 1 BAR" };
inline constexpr const char* ratioChoices[] { "1:1", "1.5:1", "2:1",  "3:1",  "4:1",   "6:1",
                                              "8:1", "12:1",  "20:1", "99:1", "ALL IN" };

// "99:1" and "ALL IN" share the ratio 99 and differ only in the engine they select.
inline constexpr std::array<float, 11> ratioSteps { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 20.0f, 99.0f, 99.0f };
// Index 7 is AUTO in milliseconds mode; its 2400 ms is used together with the AUTO flag.
inline constexpr std::array<float, 8> releaseStepsMs { 20.0f, 50.0f, 100.0f, 300.0f, 600.0f, 1200.0f, 2400.0f, 2400.0f };
// Quarter-note beats, from a 1/128 note to one 4/4 bar.
inline constexpr std::array<float, 8> syncedReleaseBeats { 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };

inline constexpr int unityRatioStep = 0;
inline constexpr int autoReleaseStep = 7;

// Every parameter in host order; table[Index] is that parameter.
extern const std::array<Spec, count> table;

// The parameter with this id, or nullptr.
const Spec* find (const char* id);

// What the parameter holds for a stored number, as the host or a restore sets it: inside the
// range and on the grid (JUCE's snapping: the interval grid counted from the start for a
// continuous parameter, the nearest index for a choice, 0 or 1 for a toggle).
float legalValue (const Spec& spec, double value);

constexpr RatioMode ratioModeForStep (int ratioStep)
{
    return ratioStep > 9 ? RatioMode::allIn : (ratioStep == 9 ? RatioMode::ninetyNine : RatioMode::standard);
}

// The raw values in host order, as the parameters hold them. A value that is not finite (a
// missing parameter reads as NaN) takes the parameter's default.
using Values = std::array<float, count>;

// The engine's view of the values, with the tempo the host last reported.
ParameterSnapshot snapshotOf (const Values& values, float hostBpm);

// Every parameter at its default.
Values defaults();
} // namespace Parameters
