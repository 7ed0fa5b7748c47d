/*
 * Applies makeup gain to the wet buffer one sample at a time. The gain is either the manual makeup
 * or an automatic gain that glides toward a target derived from threshold, ratio and engine. The
 * automatic gain is pulled down by a protection that keeps the held wet peak plus the automatic
 * gain under the ceiling. A short smoothed blend crossfades between the manual and automatic gains
 * when the mode switches. prepare must run before process: it derives every coefficient from the
 * sample rate and then calls reset.
 */
#include "MakeupStage.h"

#include "MakeupConstants.h"
#include "dsp/maths/Clamp.h"
#include "EngineModel.h"
#include "dsp/maths/FloatComparison.h"
#include "dsp/maths/MathKernels.h"

#include <cmath>
#include <limits>

namespace
{
using Kernels = MathKernels::Engine;
using namespace MakeupConstants;

TOLLOVANE_ALWAYS_INLINE float decibelsToGainFloored (float db)
{
    // A gain at or below the floor becomes exactly zero rather than a vanishingly small factor.
    return db <= gainFloorDb ? 0.0f : Kernels::decibelsToGain (db);
}

float onePoleStep (double seconds, double sampleRate)
{
    // The fraction of the remaining distance a one-pole covers per sample. For example, 0.14 s at
    // 48 kHz gives 1 - exp(-1/6720), about 0.000149.
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}
} // namespace

void MakeupStage::prepare (double sampleRate, bool autoMakeupOn)
{
    // This is a multiplicative decay per sample, unlike the step coefficients below.
    peakHoldDecay = (float) std::exp (-1.0 / (peakHoldSeconds * sampleRate));
    autoMakeupCoefficient = onePoleStep (autoMakeupSeconds, sampleRate);
    protectionAttack = onePoleStep (protectionAttackSeconds, sampleRate);
    protectionRelease = onePoleStep (protectionReleaseSeconds, sampleRate);
    // The hold lasts at least one sample. For example, 0.3 s at 48 kHz gives 14400 samples.
    peakHoldSamples = std::max (1, (int) std::lround (peakHoldSeconds * sampleRate));
    autoMakeupBlend.reset (sampleRate, switchSeconds);
    autoMakeupAtReset = autoMakeupOn;
    reset();
}

void MakeupStage::reset()
{
    outputPeakHold = 0.0f;
    protectionDb = 0.0f;
    autoMakeupDb = 0.0f;
    peakHoldCounter = 0;
    // Reset jumps the blend straight to the mode given to prepare, with no crossfade.
    autoMakeupBlend.setCurrentAndTargetValue (autoMakeupAtReset ? 1.0f : 0.0f);
}

float MakeupStage::automaticTargetDb (const Settings& settings)
{
    // This tests the ratio before smoothing, so at 1:1 nothing is added even while the smoothed
    // ratio is still gliding.
    if (settings.unsmoothedRatio <= unityRatio)
        return 0.0f;

    const float threshold = settings.thresholdDb + settings.thresholdOffsetDb;
    const float ratio = std::max (settings.ratio, 1.0f);
    const float slope = ratio > unityRatio ? 1.0f - 1.0f / ratio : 0.0f;
    const float ratioWeight = clamp01 ((ratio - 1.0f) / ratioWeightRange);
    const float bonus = EngineModel::forRatioMode (settings.ratioMode).autoMakeupBonusDb;

    // Assumes the programme peaks near 0 dBFS and wins back about a third of the theoretical
    // reduction, a little more at high ratios.
    const float target = (targetShare + targetShareAtHighRatio * ratioWeight) * std::max (-threshold, 0.0f) * slope + slope * bonus;
    // For example, with a threshold of -20 dB, no offset and ratio 4, the slope is 0.75 and the
    // weight is 3/19. The share is then about 0.348, and 0.348 × 20 × 0.75 gives about 5.23 dB.
    // The engine's bonus times 0.75 is added, and the result is limited to 0–14 dB.
    return juce::jlimit (0.0f, largestAutomaticTargetDb, target);
}

void MakeupStage::process (juce::AudioBuffer<float>& wet, int numChannels, int numSamples, const Settings& settings)
{
    const float target = automaticTargetDb (settings);
    const float manualGain = decibelsToGainFloored (settings.makeupDb);
    autoMakeupBlend.setTargetValue (settings.autoMakeup ? 1.0f : 0.0f);

    float* left = wet.getWritePointer (0);
    // With one channel both pointers address channel 0. The peak is then that channel's alone, and
    // only one multiply runs.
    float* right = wet.getWritePointer (numChannels - 1);

    // The dB conversions take the argument of the previous sample most of the time: the hold
    // stays put for 300 ms, and the automatic gain settles. A repeated argument repeats the result.
    float lastHold = -1.0f, lastHoldDb = 0.0f;
    // NaN never compares equal, so the first sample always computes the gain. Likewise a hold of
    // -1 can never match a real hold, which is at least zero.
    float lastGainDb = std::numeric_limits<float>::quiet_NaN(), lastGain = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float peak = std::max (std::abs (left[i]), std::abs (right[i]));

        updatePeakHold (peak);
        // The automatic gain keeps tracking even in manual mode, so switching starts from a
        // settled value.
        autoMakeupDb += (target - autoMakeupDb) * autoMakeupCoefficient;

        // In manual mode the protection is cleared. On silent samples it is frozen at its last
        // value.
        if (! settings.autoMakeup)
            protectionDb = 0.0f;
        else if (peak > silenceThreshold)
        {
            if (! exactlyEqual (outputPeakHold, lastHold))
            {
                lastHold = outputPeakHold;
                lastHoldDb = holdLevelDb (outputPeakHold);
            }
            updateProtection (lastHoldDb);
        }

        // At blend 0 the automatic dB conversion is skipped entirely.
        const float blend = autoMakeupBlend.getNextValue();
        float gain = manualGain;
        if (! exactlyEqual (blend, 0.0f))
        {
            const float gainDb = autoMakeupDb + protectionDb;
            if (! exactlyEqual (gainDb, lastGainDb))
            {
                lastGainDb = gainDb;
                lastGain = decibelsToGainFloored (gainDb);
            }
            // The crossfade is linear in gain, not in dB.
            gain = manualGain + blend * (lastGain - manualGain);
        }

        left[i] *= gain;
        if (numChannels > 1)
            right[i] *= gain;
    }
}

TOLLOVANE_ALWAYS_INLINE void MakeupStage::updatePeakHold (float peak)
{
    // Silent samples neither decay the hold nor count down its timer, so a pause keeps the last
    // peak.
    if (peak <= silenceThreshold)
        return;

    // A peak at or above the hold restarts the full hold period.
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
        // After the hold expires it decays geometrically but never below the current peak.
        outputPeakHold = std::max (outputPeakHold * peakHoldDecay, peak);
    }
}

TOLLOVANE_ALWAYS_INLINE float MakeupStage::holdLevelDb (float hold)
{
    return hold > 0.0f ? std::max (Kernels::gainToDecibels (hold), gainFloorDb) : gainFloorDb;
}

TOLLOVANE_ALWAYS_INLINE void MakeupStage::updateProtection (float holdDb)
{
    // The target is never a boost. For example, with the hold at -3 dBFS and automatic gain at 6
    // dB, the target is -1.5 + 3 - 6 = -4.5 dB, which lands the peak exactly at -1.5 dBFS.
    const float target = std::min (protectionCeilingDb - holdDb - autoMakeupDb, 0.0f);
    // A rising target (less reduction) follows the 2 s release, and a falling one follows the 15
    // ms attack.
    const float coefficient = target >= protectionDb ? protectionRelease : protectionAttack;
    protectionDb += (target - protectionDb) * coefficient;
}
