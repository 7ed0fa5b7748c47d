#pragma once

#include "dsp/ParameterSnapshot.h"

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

constexpr std::array<Setting, 6> settings { { { "unity", 0 },
                                              { "standard4to1", 4 },
                                              { "ninetyNine", 9 },
                                              { "allIn", 10 },
                                              { "standard4to1Plus24", 4, false, heavyMakeupDb },
                                              { "allInPlus24", 10, false, heavyMakeupDb } } };

inline ParameterSnapshot snapshotFor (const Setting& setting)
{
    constexpr float ratioSteps[] = { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 20.0f, 99.0f, 99.0f };
    const int step = setting.ratioStep;
    ParameterSnapshot snapshot;
    snapshot.thresholdDb = -20.0f;
    snapshot.ratio = ratioSteps[step];
    snapshot.ratioMode = step == 10 ? 2 : (step == 9 ? 1 : 0);
    snapshot.harmAmount = 0.4f; // harm 50 %
    snapshot.width = 1.25f;     // wide 50 %
    snapshot.autoMakeup = setting.autoMakeup;
    snapshot.makeupDb = setting.makeupDb;
    return snapshot;
}
} // namespace ChainSettings
