/*
 * Drives the processor as a host would, one host block at a time. It prepares the processor, then
 * feeds the input followed by as many silent samples as the reported latency. It drops that
 * latency from the front of the output and passes the aligned rest to the consumer. Along the way
 * it moves automation ramps, measures input and output through BackgroundMeters, and reports each
 * block to the observer.
 */
#include "OfflineRenderer.h"

#include "BackgroundMeters.h"
#include "FixedTempoPlayHead.h"
#include "PluginProcessor.h"

namespace
{
void configureBuses (TamberAudioProcessor& processor, int numChannels)
{
    // A count of 1 gets mono buses and any other count gets stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}
} // namespace

OfflineRenderer::OfflineRenderer (TamberAudioProcessor& p, Settings s)
    : processor (p), settings (s)
{
}

// The proportion runs from 0 to 1 over the input. A ramp from -12 to 0 at 0.25 sets -9, given in
// the parameter's own units and normalised before it is set.
void OfflineRenderer::moveRamps (double proportion)
{
    for (const auto& ramp : settings.ramps)
        ramp.parameter->setValueNotifyingHost (
            ramp.parameter->convertTo0to1 (ramp.from + (ramp.to - ramp.from) * (float) proportion));
}

OfflineRenderer::Summary OfflineRenderer::render (juce::PositionableAudioSource& input, int numChannels,
                                                  double sampleRate, const Consumer& consume, const Progress& progress,
                                                  const Observer& observe)
{
    const int blockSize = std::max (1, settings.blockSize);
    BackgroundMeters meters (numChannels, sampleRate);
    std::optional<FixedTempoPlayHead> playHead;
    if (settings.bpm)
        playHead.emplace (*settings.bpm);
    // The play head lives in this function's scope, so it is cleared again before the function
    // returns.
    processor.setPlayHead (playHead ? &*playHead : nullptr);

    // Set before prepareToPlay, so the processor prepares with each ramp's starting value.
    moveRamps (0.0); // automation starts where it starts, as in a host that begins playback
    configureBuses (processor, numChannels);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    Summary summary;
    // Read after prepareToPlay, once the processor has its rate and block size.
    summary.latencySamples = processor.getLatencySamples();

    const juce::int64 inputLength = input.getTotalLength();
    // With the latency kept nothing is skipped and no silence is added, so the output's last
    // latency samples of processed input never come out.
    const juce::int64 skip = settings.keepLatency ? 0 : summary.latencySamples;
    const juce::int64 outputLength = inputLength;
    input.setNextReadPosition (0);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    juce::int64 consumed = 0, produced = 0;
    double processingSeconds = 0.0;

    while (produced < outputLength)
    {
        // The loop reads inputLength + skip samples in all. For example, 1000 input samples, a
        // latency of 64 and a block size of 512 give blocks of 512, 512 and 40.
        const int n = (int) std::min<juce::int64> (blockSize, inputLength + skip - consumed);
        // The last true argument avoids reallocating when the final block shrinks.
        block.setSize (numChannels, n, false, false, true);
        // Cleared so samples past the end of the input are silence that flushes the tail.
        block.clear();

        const int fromInput = (int) juce::jlimit<juce::int64> (0, n, inputLength - consumed);
        float inputPeak = 0.0f;
        if (fromInput > 0)
        {
            juce::AudioSourceChannelInfo info (&block, 0, fromInput);
            input.getNextAudioBlock (info);
            inputPeak = block.getMagnitude (0, fromInput);
            meters.addInput (block, fromInput);
        }
        const double inputSeconds = (double) consumed / sampleRate;
        consumed += n;

        // Uses the block's start position; tail blocks past the input stay at the ramp's end
        // value.
        moveRamps (inputLength > 0 ? std::min (1.0, (double) (consumed - n) / (double) inputLength) : 0.0);

        const double started = juce::Time::getMillisecondCounterHiRes();
        if (settings.bypass)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        // Only the processing call is timed, not reading, metering or writing.
        processingSeconds += (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;

        const float reductionDb = std::max (processor.meterGainReductionLeftDb.load(),
                                            processor.meterGainReductionRightDb.load());
        summary.largestGainReductionDb = std::max (summary.largestGainReductionDb, reductionDb);

        // Drop the first `skip` samples of the stream: the latency the host would compensate.
        const int offset = (int) juce::jlimit<juce::int64> (0, n, skip - (consumed - n));
        const int keep = (int) std::max<juce::int64> (0, std::min<juce::int64> (n - offset, outputLength - produced));
        const double outputSeconds = (double) produced / sampleRate;
        float outputPeak = 0.0f;
        if (keep > 0)
        {
            // Refers to block's own memory starting at offset, without copying.
            juce::AudioBuffer<float> kept (block.getArrayOfWritePointers(), numChannels, offset, keep);
            outputPeak = kept.getMagnitude (0, keep);
            meters.addOutput (kept, keep);
            consume (kept, keep);
            produced += keep;
        }

        if (observe)
            observe ({ inputSeconds, inputPeak, reductionDb, outputSeconds, outputPeak, keep });

        if (progress && outputLength > 0)
            progress ((double) produced / (double) outputLength);
    }

    // Released before the local play head goes out of scope.
    processor.releaseResources();
    processor.setPlayHead (nullptr);

    const auto readings = meters.finish();
    summary.input = readings.input;
    summary.output = readings.output;
    summary.numSamples = produced;
    summary.audioSeconds = (double) produced / sampleRate;
    summary.processingSeconds = processingSeconds;
    return summary;
}
