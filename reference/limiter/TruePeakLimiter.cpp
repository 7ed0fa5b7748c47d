/*
 * Limits a stereo-linked signal so its interpolated peak stays under the ceiling. Each sample
 * enters a per-channel delay line and a duplicated filter history. Whenever the sample peak nears
 * the ceiling, a polyphase interpolator estimates the inter-sample peak, and any deeper gain it
 * needs is written as a ramp into a gain plan that runs ahead of the delayed output.
 * advanceGainEnvelope uses one plan slot per sample, with an instant attack, a hold and a one-pole
 * release. The auto-makeup switch blends that gain in, and a sample-peak clamp follows. prepare
 * sizes the buffers and must run before process.
 */
#include "TruePeakLimiter.h"

#include "dsp/maths/FloatComparison.h"

#include <cmath>

namespace reference
{
namespace
{
using LimiterConstants::centreTap;
using LimiterConstants::holdSeconds;
using LimiterConstants::lookaheadSeconds;
using LimiterConstants::releaseSeconds;
using LimiterConstants::switchSeconds;

float sanitised (float x)
{
    // Non-finite input becomes silence, so a NaN or infinity never enters the delay line or the
    // history, where it would reach every interpolated sum for the next filterLength samples.
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

TruePeakLimiter::TruePeakLimiter()
{
    buildInterpolationTable();
}

void TruePeakLimiter::buildInterpolationTable()
{
    truePeakTable = designInterpolatorTable();

    // Starting at 1 keeps the trigger at or below the ceiling even if every phase's tap magnitudes
    // sum to less than 1.
    double largestNorm = 1.0;
    for (int p = 0; p < phases; ++p)
    {
        double norm = 0.0;
        for (int k = 0; k < filterLength; ++k)
            norm += std::abs (truePeakTable[(size_t) k][(size_t) p]);
        largestNorm = std::max (largestNorm, norm);
    }

    // No interpolated value can pass the ceiling while every sample in the window stays at or
    // below this level, so the filter only has to run near loud material.
    truePeakTrigger = ceiling / largestNorm;
}

void TruePeakLimiter::prepare (double sampleRate, bool autoMakeupOn)
{
    // At least one sample of lookahead at any sample rate; the latency adds centreTap because the
    // interpolated peak describes a sample that many samples old.
    lookaheadSamples = std::max (1, (int) std::lround (lookaheadSeconds * sampleRate));
    limiterLatency = lookaheadSamples + centreTap;
    // One extra slot, because the slot read each sample was written limiterLatency samples
    // earlier.
    delayLength = limiterLatency + 1;

    for (auto& line : lookaheadDelay)
        line.assign ((size_t) delayLength, 0.0f);
    lookaheadGain.assign ((size_t) delayLength, 1.0f);

    // One-pole coefficient: each released sample closes this fraction of the gap between the gain
    // and unity.
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate)));
    limiterHoldSamples = std::max (1, (int) std::lround (holdSeconds * sampleRate));
    limiterBlend.reset (sampleRate, switchSeconds);
    // Remembered so reset() can start the blend at the switch position without a ramp.
    limiterBlendAtReset = autoMakeupOn;
    reset();
}

void TruePeakLimiter::reset()
{
    for (auto& line : lookaheadDelay)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (lookaheadGain.begin(), lookaheadGain.end(), 1.0f);
    for (auto& history : truePeakHistory)
        history.fill (0.0f);

    historyWritePos = 0;
    delayWritePos = 0;
    limiterGain = 1.0f;
    limiterHoldCounter = 0;
    truePeakCountdown = 0;
    limiterBlend.setCurrentAndTargetValue (limiterBlendAtReset ? 1.0f : 0.0f);
}

void TruePeakLimiter::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool autoMakeupOn)
{
    limiterBlend.setTargetValue (autoMakeupOn ? 1.0f : 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        double samplePeak = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = sanitised (buffer.getSample (ch, i));
            lookaheadDelay[(size_t) ch][(size_t) delayWritePos] = x;
            truePeakHistory[(size_t) ch][(size_t) historyWritePos] = x;
            truePeakHistory[(size_t) ch][(size_t) (historyWritePos + filterLength)] = x;
            samplePeak = std::max (samplePeak, (double) std::abs (x));
        }

        bool interpolate = false;
        // Below the trigger no interpolated value can pass the ceiling, so the plain sample peak
        // is enough.
        if (samplePeak > truePeakTrigger)
        {
            // Runs on this sample and the 128 after it: until it has passed the window's centre.
            truePeakCountdown = filterLength;
            interpolate = true;
        }
        else if (truePeakCountdown > 0)
        {
            --truePeakCountdown;
            interpolate = truePeakCountdown > 0;
        }

        const double truePeak = interpolate ? std::max (samplePeak, interpolatedPeak (numChannels)) : samplePeak;
        // A true peak of twice the ceiling, for example, asks for a gain of 0.5.
        const float targetGain = truePeak > ceiling ? (float) (ceiling / truePeak) : 1.0f;

        // Advancing first makes readSlot the oldest slot, written limiterLatency samples ago and
        // read here before the next sample overwrites it.
        delayWritePos = (delayWritePos + 1) % delayLength;
        const int readSlot = delayWritePos;

        // Only a deeper requirement plans a ramp; going back up is left to the envelope's hold and
        // release.
        if (limiterGain > targetGain)
            rampAhead (readSlot, targetGain);

        advanceGainEnvelope (readSlot);

        const float blend = limiterBlend.getNextValue();
        // Blend 0 passes unity and 1 the full limiter gain; limiterGain 0.6 at blend 0.5 gives
        // 0.8.
        float gain = 1.0f + (limiterGain - 1.0f) * blend;

        float outputPeak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            outputPeak = std::max (outputPeak, std::abs (lookaheadDelay[(size_t) ch][(size_t) readSlot]));

        // The clamp applies only with the switch fully on, never during the crossfade. It scales
        // by the delayed samples' own peak, so no output sample exceeds safetyCeiling.
        if (exactlyEqual (blend, 1.0f) && gain * outputPeak > safetyCeiling)
            gain = safetyCeiling / outputPeak;

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.getWritePointer (ch)[i] = lookaheadDelay[(size_t) ch][(size_t) readSlot] * gain;

        // Advanced after the interpolator ran, so each call reads the window that ends at the
        // sample just written.
        historyWritePos = (historyWritePos + 1) % filterLength;
    }
}

double TruePeakLimiter::interpolatedPeak (int numChannels) const
{
    double peak = 0.0;

    // numChannels may not exceed the two delay lines and the two histories.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The newest sample sits at historyWritePos + filterLength and meets tap -64.
        const float* newest = truePeakHistory[(size_t) ch].data() + historyWritePos + filterLength;

        for (int p = 0; p < phases; ++p)
        {
            double y = 0.0;
            for (int k = 0; k < filterLength; ++k)
                y += truePeakTable[(size_t) k][(size_t) p] * newest[-k];
            // One peak over both channels and all phases, so the limiter is linked.
            peak = std::max (peak, std::abs (y));
        }
    }

    return peak;
}

void TruePeakLimiter::rampAhead (int readSlot, float targetGain)
{
    // Glide from the present gain to the target over L - 2 samples, then hold it until L + 2
    // samples ahead: the interpolated peak (64 samples old now) reaches the output in L samples.
    const float rampLength = (float) (std::max (lookaheadSamples, 3) - 2);

    // Slot readSlot + j is read j samples from now, and min keeps any deeper plan already there.
    // With a lookahead of 5, rampLength is 3 and t runs 0, 1/3, 2/3, then 1 for j = 3 to 7.
    for (int j = 0; j <= lookaheadSamples + 2; ++j)
    {
        const float t = std::min ((float) j / rampLength, 1.0f);
        const auto slot = (size_t) ((readSlot + j) % delayLength);
        lookaheadGain[slot] = std::min (lookaheadGain[slot], (1.0f - t) * limiterGain + t * targetGain);
    }
}

void TruePeakLimiter::advanceGainEnvelope (int readSlot)
{
    const float slotGain = lookaheadGain[(size_t) readSlot];

    // The attack is instant because the plan already ramps; each new reduction restarts the hold.
    if (limiterGain > slotGain)
    {
        limiterGain = slotGain;
        limiterHoldCounter = limiterHoldSamples;
    }
    else if (limiterHoldCounter > 0)
    {
        --limiterHoldCounter;
    }
    else
    {
        // The release is capped by the plan, so it never rises past a ramp already planned.
        limiterGain = std::min (limiterGain + (1.0f - limiterGain) * limiterRelease, slotGain);
    }

    // Back to unity, since this slot next comes up as the farthest-ahead slot of the plan.
    lookaheadGain[(size_t) readSlot] = 1.0f;
}
} // namespace reference
