/*
 * Test helpers that build a parameter snapshot, prepare the compressor, run a buffer through it in
 * host-sized sub-blocks and read back the first channel's gain in decibels. Call prepare before
 * process, since process works in place on the caller's buffer.
 */
#include "EngineHarness.h"

namespace EngineHarness
{
ParameterSnapshot snapshotWith (float thresholdDb, float ratio, RatioMode ratioMode)
{
    ParameterSnapshot snapshot;
    snapshot.thresholdDb = thresholdDb;
    snapshot.ratio = ratio;
    snapshot.ratioMode = ratioMode;
    return snapshot;
}

void prepare (FourEngineCompressor& engine, const ParameterSnapshot& snapshot, int numChannels, int blockSize,
              double rate)
{
    engine.prepare (rate, blockSize, numChannels, snapshot);
}

MeterScale::Readings process (FourEngineCompressor& engine, juce::AudioBuffer<float>& buffer,
                              const ParameterSnapshot& snapshot, int blockSize)
{
    MeterScale::Readings last;
    // The final block takes what remains: 1000 samples at 512 give blocks of 512 and 488.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // The view points into the caller's buffer at start, so the engine's output lands there
        // with no copy.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        last = engine.processSubBlock (view, buffer.getNumChannels(), n, snapshot);
    }
    return last;
}

juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);
    return buffer;
}

float gainDb (const FourEngineCompressor& engine)
{
    // Reads channel 0 only: a gain of 0.5 gives about -6.02 dB, and a gain of zero gives negative
    // infinity.
    return 20.0f * std::log10 (engine.getChannelState (0).gain);
}
} // namespace EngineHarness
