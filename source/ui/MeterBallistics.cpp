/*
 * Moves each of the six shown meter values one tick toward the published readings by a fixed share
 * of the gap. Levels rise at a per-meter rate and all fall at one shared rate. Reduction is passed
 * through the scale's sanitiser before and after each step.
 */
#include "MeterBallistics.h"

#include "dsp/MeterScale.h"

namespace
{
// Shares of the gap to the published value closed per 33 ms tick.
constexpr float inputRiseCoefficient = 0.42f;
constexpr float outputRiseCoefficient = 0.44f;
constexpr float levelFallCoefficient = 0.16f;
constexpr float reductionRiseCoefficient = 1.0f; // a rise in gain reduction shows at once
constexpr float reductionFallCoefficient = 0.07f;

float approachLevel (float shown, float published, float riseCoefficient)
{
    const float target = MeterScale::sanitiseLevel (published);
    // For example, with shown at -60 dB and target at -20 dB, the input rate gives -60 + 40 × 0.42
    // = -43.2 dB on this tick.
    const float k = shown < target ? riseCoefficient : levelFallCoefficient;
    return shown + (target - shown) * k;
}

float approachReduction (float shown, float published)
{
    const float t = MeterScale::sanitiseReduction (published);
    // The shown value is sanitised as well, so a bad value already stored cannot carry into the
    // next step.
    const float p = MeterScale::sanitiseReduction (shown);
    const float k = p < t ? reductionRiseCoefficient : reductionFallCoefficient;
    // With a rise coefficient of 1, a rise lands exactly on the target.
    return MeterScale::sanitiseReduction (p + (t - p) * k);
}
} // namespace

const MeterScale::Readings& MeterBallistics::advance (const MeterScale::Readings& published, bool unityRatio)
{
    auto& shown = shownLevels;

    shown.inputLeftDb = approachLevel (shown.inputLeftDb, published.inputLeftDb, inputRiseCoefficient);
    shown.inputRightDb = approachLevel (shown.inputRightDb, published.inputRightDb, inputRiseCoefficient);

    // At unity ratio the reduction jumps straight to zero instead of decaying over several ticks.
    shown.reductionLeftDb = unityRatio ? 0.0f : approachReduction (shown.reductionLeftDb, published.reductionLeftDb);
    shown.reductionRightDb = unityRatio ? 0.0f : approachReduction (shown.reductionRightDb, published.reductionRightDb);

    shown.outputLeftDb = approachLevel (shown.outputLeftDb, published.outputLeftDb, outputRiseCoefficient);
    shown.outputRightDb = approachLevel (shown.outputRightDb, published.outputRightDb, outputRiseCoefficient);

    return shown;
}
