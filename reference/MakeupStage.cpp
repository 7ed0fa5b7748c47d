/*
 * Applies makeup gain to the wet signal in place, one sample at a time. For each sample it takes
 * the largest absolute value over the channels, updates a held output peak and eases the automatic
 * makeup toward a target built from threshold, ratio and engine. With automatic makeup on, it also
 * pulls a protection offset down whenever held peak plus makeup would pass the protection ceiling.
 * The gain applied crossfades between the manual gain and the automatic one. prepare must run
 * before process, because it derives every coefficient and the hold length from the sample rate.
 */
#include "MakeupStage.h"

#include "dsp/EngineModel.h"
#include "dsp/MakeupConstants.h"
#include "dsp/maths/FloatComparison.h"

#include <cmath>

namespace reference
{
namespace
{
using namespace MakeupConstants;

template <typename Kernels>
float decibelsToGainFloored (float db)
{
    // At or below the floor the gain is exactly 0, not a tiny positive gain, so a makeup set to
    // the floor mutes the wet signal.
    return db <= gainFloorDb ? 0.0f : Kernels::decibelsToGain (db);
}

float onePoleStep (double seconds, double sampleRate)
{
    // The share of the remaining distance covered per sample. With seconds times rate equal to 1
    // it is 1 - e^-1, about 0.632; longer times give smaller steps.
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}
} // namespace

template <typename Kernels>
void MakeupStage<Kernels>::prepare (double sampleRate, bool autoMakeupOn)
{
    // Unlike the step coefficients below, this is a multiplier applied to the held peak once the
    // hold has run out.
    peakHoldDecay = (float) std::exp (-1.0 / (peakHoldSeconds * sampleRate));
    autoMakeupCoefficient = onePoleStep (autoMakeupSeconds, sampleRate);
    protectionAttack = onePoleStep (protectionAttackSeconds, sampleRate);
    protectionRelease = onePoleStep (protectionReleaseSeconds, sampleRate);
    // The hold always lasts at least one sample, even at very low rates.
    peakHoldSamples = std::max (1, (int) std::lround (peakHoldSeconds * sampleRate));
    autoMakeupBlend.reset (sampleRate, switchSeconds);
    // Stored so that reset() starts the blend at the chosen mode instead of crossfading into it.
    autoMakeupAtReset = autoMakeupOn;
    reset();
}

template <typename Kernels>
void MakeupStage<Kernels>::reset()
{
    outputPeakHold = 0.0f;
    protectionDb = 0.0f;
    autoMakeupDb = 0.0f;
    peakHoldCounter = 0;
    autoMakeupBlend.setCurrentAndTargetValue (autoMakeupAtReset ? 1.0f : 0.0f);
}

template <typename Kernels>
float MakeupStage<Kernels>::automaticTargetDb (const Settings& settings)
{
    // The unsmoothed ratio decides this, so the target drops to 0 at once even while the smoothed
    // ratio is still moving toward unity.
    if (settings.unsmoothedRatio <= unityRatio)
        return 0.0f;

    const float threshold = settings.thresholdDb + settings.thresholdOffsetDb;
    const float ratio = std::max (settings.ratio, 1.0f);
    // For example, a ratio of 4 gives a slope of 0.75; the weight on the next line is 0 at ratio 1
    // and reaches 1 at 1 + ratioWeightRange.
    const float slope = ratio > unityRatio ? 1.0f - 1.0f / ratio : 0.0f;
    const float ratioWeight = juce::jlimit (0.0f, 1.0f, (ratio - 1.0f) / ratioWeightRange);
    const float bonus = EngineModel::forRatioMode (settings.ratioMode).autoMakeupBonusDb;

    // Assumes the programme peaks near 0 dBFS and wins back about a third of the theoretical
    // reduction, a little more at high ratios.
    const float target = (targetShare + targetShareAtHighRatio * ratioWeight) * std::max (-threshold, 0.0f) * slope + slope * bonus;
    return juce::jlimit (0.0f, largestAutomaticTargetDb, target);
}

template <typename Kernels>
void MakeupStage<Kernels>::process (juce::AudioBuffer<float>& wet, int numChannels, int numSamples, const Settings& settings)
{
    const float target = automaticTargetDb (settings);
    const float manualGain = decibelsToGainFloored<Kernels> (settings.makeupDb);
    autoMakeupBlend.setTargetValue (settings.autoMakeup ? 1.0f : 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            peak = std::max (peak, std::abs (wet.getSample (ch, i)));

        updatePeakHold (peak);
        // This runs even with automatic makeup off, so switching it on starts from a settled
        // value.
        autoMakeupDb += (target - autoMakeupDb) * autoMakeupCoefficient;

        if (settings.autoMakeup)
            updateProtection (peak);
        else
            protectionDb = 0.0f;

        const float blend = autoMakeupBlend.getNextValue();
        float gain = manualGain;
        // A blend of exactly 0 skips the dB conversion; the crossfade itself is linear in gain,
        // not in dB.
        if (! exactlyEqual (blend, 0.0f))
            gain = manualGain + blend * (decibelsToGainFloored<Kernels> (autoMakeupDb + protectionDb) - manualGain);

        for (int ch = 0; ch < numChannels; ++ch)
            wet.getWritePointer (ch)[i] *= gain;
    }
}

template <typename Kernels>
void MakeupStage<Kernels>::updatePeakHold (float peak)
{
    // Silent samples leave both the hold and its counter alone, so the held peak does not decay
    // through silence.
    if (peak <= silenceThreshold)
        return;

    if (peak >= outputPeakHold)
    {
        outputPeakHold = peak;
        peakHoldCounter = peakHoldSamples;
    }
    else if (peakHoldCounter > 0)
    {
        --peakHoldCounter;
    }
    else
    {
        // Once the hold runs out, the held peak decays geometrically but never falls below the
        // current peak.
        outputPeakHold = std::max (outputPeakHold * peakHoldDecay, peak);
    }
}

template <typename Kernels>
void MakeupStage<Kernels>::updateProtection (float peak)
{
    if (peak <= silenceThreshold)
        return;

    const float holdDb = outputPeakHold > 0.0f ? std::max (Kernels::gainToDecibels (outputPeakHold), gainFloorDb) : gainFloorDb;
    // Never positive: if held peak plus makeup passes the ceiling by 2 dB, the target is -2 dB;
    // below the ceiling it is 0.
    const float target = std::min (protectionCeilingDb - holdDb - autoMakeupDb, 0.0f);
    // Rising back toward 0 uses the release coefficient, and pulling down further uses the attack
    // coefficient.
    const float coefficient = target >= protectionDb ? protectionRelease : protectionAttack;
    protectionDb += (target - protectionDb) * coefficient;
}
template class MakeupStage<MathKernels::Library>;
template class MakeupStage<MathKernels::Fast>;
} // namespace reference
