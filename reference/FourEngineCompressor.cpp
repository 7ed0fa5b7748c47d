/*
 * Compresses one sub-block at a time and returns meter readings for it. processSubBlock copies the
 * input into dry and wet work buffers, with non-finite samples made zero. runCompressor then
 * drives a linked envelope and gain from per-sample smoothed parameters and fills the
 * gain-reduction, harm and attack arrays that the colour stage reads next. The wet path goes on
 * through stereo width, makeup, the dry/wet mixer and the limiter before writeOutput copies it
 * back. channelState[0] holds the linked envelope, gain and side low-pass, while each channel also
 * keeps its own sidechain low-pass and mean square. prepare sizes the buffers, seeds the smoothers
 * and resets every stage, so it has to come before any processing.
 */
#include "FourEngineCompressor.h"

#include "compressor/SoftKneeCurve.h"
#include "dsp/PipelineConstants.h"
#include "dsp/compressor/CompressorConstants.h"
#include "dsp/maths/FloatComparison.h"

#include <cmath>

namespace reference
{
namespace
{
using namespace CompressorConstants;
using namespace PipelineConstants;

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

// A sample peak on the meters' scale: 20 log10 of it, floored, and at most the loudest level shown.
float meterLevelDb (float peak)
{
    // A peak of 0.5 reads about −6 dB. A peak of 0 or below reads the floor rather than taking a
    // logarithm.
    const float levelDb = peak > 0.0f ? std::max (20.0f * std::log10 (peak), MeterScale::levelFloorDb) : MeterScale::levelFloorDb;
    return std::min (levelDb, MeterScale::levelCeilingDb);
}

// A reduction on the meters' scale: none when it is too small to see or not finite, capped.
float meterReductionDb (float reductionDb)
{
    // A NaN fails every comparison, so the isfinite test is what keeps it off the meter.
    if (! std::isfinite (reductionDb) || reductionDb < MeterScale::smallestShownReductionDb)
        return 0.0f;
    return std::min (reductionDb, MeterScale::largestReductionDb);
}

template <typename Kernels>
float appliedReductionDb (float gain)
{
    // Decibels of reduction actually applied by a linear gain, kept within
    // 0..deepestAppliedReductionDb. A gain of 0 or below reads the deepest reduction, and a boost
    // reads 0.
    return gain <= 0.0f ? deepestAppliedReductionDb
                        : std::max (0.0f, -std::max (Kernels::gainToDecibels (gain), -deepestAppliedReductionDb));
}
} // namespace

template <typename Kernels>
FourEngineCompressor<Kernels>::FourEngineCompressor()
    : mixer (maxMixerLatencySamples)
{
}

template <typename Kernels>
float FourEngineCompressor<Kernels>::coefficientForMs (float timeMs) const
{
    // Times at or below minimumTimeMs fall back to minimumTimeSeconds. The time reaches onePole in
    // samples, so 10 ms at 48 kHz is 480.
    const double seconds = timeMs > minimumTimeMs ? timeMs * 0.001 : minimumTimeSeconds;
    return Kernels::onePole (seconds * sampleRate);
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::prepare (double newSampleRate, int newMaxBlockSize, int newNumChannels,
                                    const ParameterSnapshot& snapshot)
{
    sampleRate = std::max (newSampleRate, 1.0);
    numChannels = juce::jlimit (1, maxChannels, newNumChannels);
    maxBlockSize = std::max (1, newMaxBlockSize);

    // The buffers always have maxChannels channels of maxBlockSize samples, whatever the channel
    // count. They are only resized when that shape changes, so repeating prepare with the same
    // block size keeps their allocation.
    for (auto* buffer : { &dryBuffer, &wetBuffer, &gainReductionBuffer })
        if (buffer->getNumChannels() != maxChannels || buffer->getNumSamples() != maxBlockSize)
            buffer->setSize (maxChannels, maxBlockSize);
    harmPerSample.resize ((size_t) maxBlockSize);
    attackPerSample.resize ((size_t) maxBlockSize);

    colourStage.prepare (sampleRate, maxBlockSize);

    // Prepared for two channels, like the oversampler: mono only means "use the first one". Its
    // gains start at the current mix, like the smoothers, instead of gliding there from 100 %.
    mixer.setWetMixProportion (clamp01 (snapshot.mix));
    mixer.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) maxChannels });
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    // The mixer delays the dry signal by the colour stage's latency so both paths line up; the
    // request is capped at the delay the mixer was built with.
    mixer.setWetLatency (std::min (colourStage.getLatencySamples(), (float) maxMixerLatencySamples));

    // Each smoother starts at the snapshot's value with no glide. Mix and width are clamped here
    // the same way setSmootherTargets clamps their targets.
    const std::pair<LinearSmoother*, float> seeds[] = {
        { &thresholdSmoother, snapshot.thresholdDb },
        { &attackSmoother, snapshot.attackMs },
        { &releaseSmoother, snapshot.releaseMs },
        { &ratioSmoother, snapshot.ratio },
        { &mixSmoother, clamp01 (snapshot.mix) },
        { &makeupSmoother, snapshot.makeupDb },
        { &widthSmoother, juce::jlimit (0.0f, widestWidth, snapshot.width) },
        { &sidechainSmoother, snapshot.sidechainHpHz },
        { &harmSmoother, snapshot.harmAmount },
    };
    for (auto& [smoother, value] : seeds)
    {
        smoother->reset (sampleRate, smoothingSeconds);
        smoother->setCurrentAndTargetValue (value);
    }

    // rmsCoefficient averages the squared detector over rmsSeconds; sideLowpassCoefficient splits
    // off the low side signal for applyStereoWidth.
    rmsCoefficient = (float) std::exp (-1.0 / (rmsSeconds * sampleRate));
    sideLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * sideLowpassHz / sampleRate);
    // −1 differs from any non-negative time or frequency, so the first processed sample computes
    // fresh attack, release and sidechain coefficients.
    cachedAttackMs = cachedReleaseMs = cachedSidechainHz = -1.0f;

    highRatioStages.prepare (sampleRate);

    makeup.prepare (sampleRate, snapshot.autoMakeup);
    limiter.prepare (sampleRate, snapshot.autoMakeup);

    // reset clears channel state and stage history but leaves alone the smoothers and coefficients
    // set above.
    reset();
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::reset()
{
    for (auto& state : channelState)
        state = EngineChannelState {};

    highRatioStages.reset();
    colourStage.reset();
    mixer.reset();
    makeup.reset();
    limiter.reset();
}

template <typename Kernels>
int FourEngineCompressor<Kernels>::getLatencySamples() const
{
    // The colour stage's latency, rounded to whole samples, plus the limiter's.
    return juce::roundToInt (colourStage.getLatencySamples()) + limiter.getLatencySamples();
}

template <typename Kernels>
MeterScale::Readings FourEngineCompressor<Kernels>::processSubBlock (juce::AudioBuffer<float>& view, int channels,
                                                            int numSamples, const ParameterSnapshot& snapshot)
{
    // A block larger than prepare sized the buffers for, or an empty one, is left untouched and
    // yields default readings.
    if (numSamples > maxBlockSize || numSamples <= 0)
        return {};

    // Channels beyond maxChannels are ignored, and a count below 1 is treated as mono.
    const int c = juce::jlimit (1, maxChannels, channels);
    const auto model = EngineModel::forRatioMode (snapshot.ratioMode);

    setSmootherTargets (snapshot);
    copyInputToWorkBuffers (view, c, numSamples);

    float inputPeaks[maxChannels] = {};
    float reductionPeaks[maxChannels] = {};
    // Must come before the colour stage: it fills gainReductionBuffer, harmPerSample and
    // attackPerSample, and it advances the mix and makeup smoothers whose current values the later
    // stages read.
    runCompressor (c, numSamples, snapshot, model, inputPeaks, reductionPeaks);

    colourStage.applyNonlinearColourStage (wetBuffer, gainReductionBuffer, harmPerSample, attackPerSample, c,
                                           numSamples, model.colourAmount, snapshot.ratioMode);
    applyStereoWidth (c, numSamples);

    // Threshold and ratio are the values the smoothers reached at the block's end; the raw
    // snapshot ratio is passed alongside.
    const typename MakeupStage<Kernels>::Settings makeupSettings { thresholdSmoother.getCurrentValue(),
                                                 ratioSmoother.getCurrentValue(),
                                                 makeupSmoother.getCurrentValue(),
                                                 snapshot.ratio,
                                                 model.thresholdOffsetDb,
                                                 snapshot.ratioMode,
                                                 snapshot.autoMakeup };
    makeup.process (wetBuffer, c, numSamples, makeupSettings);

    mixDryAndWet (c, numSamples);
    limiter.process (wetBuffer, c, numSamples, snapshot.autoMakeup);

    float outputPeaks[maxChannels] = {};
    writeOutput (view, c, numSamples, outputPeaks);

    // In mono, right is 0, so both sides of every meter show channel 0.
    const int right = c - 1;
    return { meterLevelDb (inputPeaks[0]),          meterLevelDb (inputPeaks[right]),
             meterLevelDb (outputPeaks[0]),         meterLevelDb (outputPeaks[right]),
             meterReductionDb (reductionPeaks[0]), meterReductionDb (reductionPeaks[right]) };
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::setSmootherTargets (const ParameterSnapshot& snapshot)
{
    thresholdSmoother.setTargetValue (snapshot.thresholdDb);
    attackSmoother.setTargetValue (snapshot.attackMs);
    releaseSmoother.setTargetValue (snapshot.releaseMs);
    ratioSmoother.setTargetValue (snapshot.ratio);
    mixSmoother.setTargetValue (clamp01 (snapshot.mix));
    makeupSmoother.setTargetValue (snapshot.makeupDb);
    widthSmoother.setTargetValue (juce::jlimit (0.0f, widestWidth, snapshot.width));
    sidechainSmoother.setTargetValue (snapshot.sidechainHpHz);
    harmSmoother.setTargetValue (snapshot.harmAmount);
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::copyInputToWorkBuffers (const juce::AudioBuffer<float>& view, int c, int numSamples)
{
    // All maxChannels channels are cleared over the block, so channels beyond c stay zero in every
    // work buffer.
    for (auto* buffer : { &dryBuffer, &wetBuffer, &gainReductionBuffer })
        buffer->clear (0, numSamples);

    for (int ch = 0; ch < c; ++ch)
    {
        auto* dry = dryBuffer.getWritePointer (ch);
        auto* wet = wetBuffer.getWritePointer (ch);
        const auto* input = view.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            // Non-finite input becomes silence in both paths, so it never reaches the detector or
            // the mixer.
            const float x = std::isfinite (input[i]) ? input[i] : 0.0f;
            dry[i] = x;
            wet[i] = x;
        }
    }
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::updateCachedCoefficients (float engineAttackMs, float engineReleaseMs)
{
    // Exact comparisons: the exponential is only paid while a time is gliding.
    const float attackMs = std::max (engineAttackMs, minimumTimeMs);
    if (! exactlyEqual (attackMs, cachedAttackMs))
    {
        cachedAttackMs = attackMs;
        attackCoefficient = coefficientForMs (attackMs);
    }

    const float releaseMs = std::max (engineReleaseMs, minimumTimeMs);
    if (! exactlyEqual (releaseMs, cachedReleaseMs))
    {
        cachedReleaseMs = releaseMs;
        releaseCoefficient = coefficientForMs (releaseMs);
    }
}

template <typename Kernels>
typename FourEngineCompressor<Kernels>::DetectorResult FourEngineCompressor<Kernels>::detect (int c, int sample, float sidechainHz,
                                                                   const ParameterSnapshot& snapshot,
                                                                   const EngineModel& model)
{
    // The low-pass coefficient is recomputed only while the sidechain filter is on and its
    // frequency has moved. The frequency is floored at lowestSidechainHz.
    const bool sidechainActive = sidechainHz > sidechainOffHz;
    if (sidechainActive && ! exactlyEqual (sidechainHz, cachedSidechainHz))
    {
        cachedSidechainHz = sidechainHz;
        sidechainLowpassCoefficient =
            (float) std::exp (-juce::MathConstants<double>::twoPi * std::max (sidechainHz, lowestSidechainHz) / sampleRate);
    }

    // The high-pass works on the rectified signal: it blends the level with its part above a
    // one-pole low-pass, growing to 35 % level plus 75 % excess at 300 Hz.
    const float h = clamp01 (sidechainHz / fullSidechainHz);
    const float p = sidechainLowpassCoefficient;
    // Still the previous sample's gain, because runCompressor updates it only after detect
    // returns.
    const float linkedGain = channelState[0].gain;

    DetectorResult result { 0.0f, 0.0f, 0.0f };

    for (int ch = 0; ch < c; ++ch)
    {
        auto& state = channelState[ch];
        float x = wetBuffer.getSample (ch, sample);
        if (snapshot.ratioMode == RatioMode::allIn)
            x *= linkedGain; // "ALL IN" detects after the gain stage

        // The rectified input is capped at detectorInputCeiling before it feeds any detector
        // state.
        const float a = std::min (std::abs (x), detectorInputCeiling);
        float d = a;

        if (sidechainActive)
        {
            // While the sidechain is off, this low-pass is not updated, so it picks up from its
            // old value when the filter returns.
            state.sidechainLowpass = p * state.sidechainLowpass + (1.0f - p) * a;
            d = std::max ((1.0f - sidechainLevelCut * h) * a + sidechainExcessShare * h * std::max (a - state.sidechainLowpass, 0.0f),
                          0.0f);
        }

        // The mean square is tracked in both detector modes. Switching to RMS therefore starts
        // from a settled average, and the high-ratio stages always get largestMeanSquare.
        state.meanSquare = rmsCoefficient * state.meanSquare + (1.0f - rmsCoefficient) * d * d;
        if (snapshot.rmsDetector)
            d = std::sqrt (std::max (state.meanSquare, 0.0f));

        d *= model.detectorGain;

        result.rectifiedPeak = std::max (result.rectifiedPeak, a);
        result.largestMeanSquare = std::max (result.largestMeanSquare, state.meanSquare);
        // Taking the maximum over channels links them: the loudest channel drives the shared
        // envelope.
        result.linkedDetector = std::max (result.linkedDetector, d);
    }

    return result;
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::runCompressor (int c, int numSamples, const ParameterSnapshot& snapshot,
                                          const EngineModel& model, float* inputPeaks, float* reductionPeaks)
{
    auto& linked = channelState[0];
    const bool unity = snapshot.ratio <= unityRatio;
    const bool usesHighRatioEngine = snapshot.ratioMode != RatioMode::standard;

    for (int i = 0; i < numSamples; ++i)
    {
        const float threshold = thresholdSmoother.getNextValue();
        const float attackMs = attackSmoother.getNextValue();
        const float releaseMs = releaseSmoother.getNextValue();
        const float smoothedRatio = ratioSmoother.getNextValue();
        // Mix and makeup are only advanced here, to keep them in step with the block; later stages
        // read their current values once per block.
        mixSmoother.getNextValue();
        makeupSmoother.getNextValue();
        const float sidechainHz = sidechainSmoother.getNextValue();
        harmPerSample[(size_t) i] = harmSmoother.getNextValue();
        attackPerSample[(size_t) i] = attackMs;

        const float effectiveThreshold = threshold + model.thresholdOffsetDb;
        // Ratios below 1 are treated as 1 by the gain curves.
        const float effectiveRatio = std::max (smoothedRatio, 1.0f);
        const float engineReleaseMs = releaseMs * model.releaseScale;
        updateCachedCoefficients (attackMs * model.attackScale, engineReleaseMs);

        for (int ch = 0; ch < c; ++ch)
            inputPeaks[ch] = std::max (inputPeaks[ch], std::abs (dryBuffer.getSample (ch, i)));

        const auto detector = detect (c, i, sidechainHz, snapshot, model);
        const float level = detector.linkedDetector;

        // Louder programme, longer release: 70 ms at silence, 970 ms at full scale, before scaling.
        const float envelopeRelease =
            snapshot.autoRelease ? coefficientForMs (std::max ((autoReleaseMs + autoReleaseMsPerLevel * level) * model.releaseScale,
                                                               minimumTimeMs))
                                 : releaseCoefficient;

        // Attack while the detector is above the envelope, release while it is below. Each sample,
        // the envelope moves (1 − coefficient) of the remaining distance.
        const float envelopeCoefficient = linked.envelope < level ? attackCoefficient : envelopeRelease;
        linked.envelope += (1.0f - envelopeCoefficient) * (level - linked.envelope);
        // Floored before the logarithm and again after it, so silence gives a finite level.
        const float levelDbValue = std::max (Kernels::gainToDecibels (std::max (linked.envelope, envelopeFloor)), levelFloorDb);

        float reductionDb = 0.0f;

        // Unity is judged on the snapshot ratio, but the standard engine also checks the gliding
        // ratio. A ratio rising from unity therefore adds no reduction until the smoothed value
        // passes unityRatio.
        if (unity)
        {
            linked.gain = 1.0f;
        }
        else
        {
            float gainRelease = envelopeRelease;

            if (usesHighRatioEngine)
            {
                const auto outcome = highRatioStages.process (
                    snapshot.ratioMode, { detector.rectifiedPeak, detector.largestMeanSquare, level, levelDbValue,
                                          effectiveThreshold, smoothedRatio, effectiveRatio, attackMs, engineReleaseMs,
                                          linked.previousGainReductionDb });
                reductionDb = outcome.targetReductionDb;
                // The high-ratio stages choose their own release coefficient, which replaces the
                // auto or fixed release for the gain.
                gainRelease = outcome.releaseCoefficient;
            }
            else
            {
                reductionDb = smoothedRatio <= unityRatio
                                  ? 0.0f
                                  : staticReductionDb (levelDbValue, effectiveThreshold, std::max (model.widestKneeDb, 0.0f),
                                                       effectiveRatio);
            }

            // Reductions at or beyond silencingReductionDb mute the wet signal instead of
            // converting a huge decibel value.
            const float targetGain = reductionDb < silencingReductionDb ? Kernels::decibelsToGain (-reductionDb) : 0.0f;
            // The gain falls with the attack coefficient and recovers with the release one.
            const float gainCoefficient = targetGain < linked.gain ? attackCoefficient : gainRelease;
            linked.gain += (1.0f - gainCoefficient) * (targetGain - linked.gain);
        }

        const float applied = unity ? 0.0f : appliedReductionDb<Kernels> (linked.gain);
        // The colour stage gets the larger of the target and the applied reduction, so it already
        // reacts at the start of an attack, before the gain has caught up.
        const float colourReduction = unity ? 0.0f : std::max (applied, reductionDb);

        for (int ch = 0; ch < c; ++ch)
        {
            wetBuffer.getWritePointer (ch)[i] *= linked.gain;
            gainReductionBuffer.setSample (ch, i, colourReduction);
            reductionPeaks[ch] = std::max (reductionPeaks[ch], applied);
        }

        // Becomes the previous reduction that the next sample passes to the high-ratio stages.
        linked.previousGainReductionDb = colourReduction;
    }
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::applyStereoWidth (int c, int numSamples)
{
    if (c < 2)
    {
        // In mono the width smoother is still advanced by the block, so it stays in time with the
        // other smoothers.
        widthSmoother.skip (numSamples);
        return;
    }

    auto* left = wetBuffer.getWritePointer (0);
    auto* right = wetBuffer.getWritePointer (1);
    float& sideLowpass = channelState[0].sideLowpass;
    const float a = sideLowpassCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        // Only the side signal above about 160 Hz is widened, so bass stays mono-compatible.
        const float width = widthSmoother.getNextValue();
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]);
        sideLowpass = a * sideLowpass + (1.0f - a) * side;
        // A width of 1 gives back the original side and leaves the pair as it was, and 0 keeps
        // only the low-passed side. Larger widths scale up only the part above the low-pass.
        const float widened = sideLowpass + width * (side - sideLowpass);
        left[i] = mid + widened;
        right[i] = mid - widened;
    }
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::mixDryAndWet (int c, int numSamples)
{
    // Set once per block, from the smoother's value after runCompressor advanced it to the block's
    // end.
    mixer.setWetMixProportion (clamp01 (mixSmoother.getCurrentValue()));
    mixer.pushDrySamples (juce::dsp::AudioBlock<float> (dryBuffer).getSubsetChannelBlock (0, (size_t) c)
                              .getSubBlock (0, (size_t) numSamples));
    auto wet = juce::dsp::AudioBlock<float> (wetBuffer).getSubsetChannelBlock (0, (size_t) c)
                   .getSubBlock (0, (size_t) numSamples);
    // The blend is written back into the wet buffer, with the dry signal delayed by the wet
    // latency set in prepare.
    mixer.mixWetSamples (wet);
}

template <typename Kernels>
void FourEngineCompressor<Kernels>::writeOutput (juce::AudioBuffer<float>& view, int c, int numSamples, float* outputPeaks)
{
    for (int ch = 0; ch < c; ++ch)
    {
        const auto* wet = wetBuffer.getReadPointer (ch);
        auto* out = view.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            // A last non-finite check keeps NaN and infinity out of the caller's buffer and the
            // output meters. Channels beyond c in view are left as they were.
            const float y = std::isfinite (wet[i]) ? wet[i] : 0.0f;
            out[i] = y;
            outputPeaks[ch] = std::max (outputPeaks[ch], std::abs (y));
        }
    }
}
// Explicit instantiations for both kernel sets, so the template bodies defined in this file can be
// linked from elsewhere.
template class FourEngineCompressor<MathKernels::Library>;
template class FourEngineCompressor<MathKernels::Fast>;
} // namespace reference
