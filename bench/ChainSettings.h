#pragma once

#include "Parameters.h"

#include <array>

// The settings every whole-chain figure uses, in the engine's units. The benchmark script sets the
// same ones on the LV2 plug-in: threshold=-20 harm=50 wide=50, the ratio step, and either
// autoMakeup=1 or autoMakeup=0 with makeup=24. The last two are the heavy cases: 24 dB of manual
// makeup puts loud material far over the ceiling, so the limiter's full true-peak interpolation
// runs on nearly every window (its gain still follows the signal while it is blended out).
namespace ChainSettings
{
struct Setting
{
    const char* name;
    int ratioStep;
    bool autoMakeup = true;
    float makeupDb = 0.0f;
};

constexpr float heavyMakeupDb = 24.0f; // the knob's top

constexpr std::array<Setting, 7> settings { { { "unity", 0 },
                                              { "standard4to1", 4 },
                                              { "standard20to1", 8 },
                                              { "ninetyNine", 9 },
                                              { "allIn", 10 },
                                              { "standard4to1Plus24", 4, false, heavyMakeupDb },
                                              { "allInPlus24", 10, false, heavyMakeupDb } } };

inline ParameterSnapshot snapshotFor (const Setting& setting)
{
    auto values = Parameters::defaults();
    values[Parameters::threshold] = -20.0f;
    values[Parameters::ratio] = (float) setting.ratioStep;
    values[Parameters::harm] = 50.0f;
    values[Parameters::wide] = 50.0f;
    values[Parameters::autoMakeup] = setting.autoMakeup ? 1.0f : 0.0f;
    values[Parameters::makeup] = setting.makeupDb;

    constexpr float noTempoReported = 120.0f;
    return Parameters::snapshotOf (values, noTempoReported);
}
} // namespace ChainSettings
