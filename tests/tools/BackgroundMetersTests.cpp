#include "BackgroundMeters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

// Metering on a thread of its own in chunks reads exactly what metering the streams in place
// reads, however the render cuts them into blocks.
namespace
{
constexpr double sampleRate = 48000.0;

// Eight seconds of a sine that steps in level, a different one per stream and channel.
juce::AudioBuffer<float> stream (double hz, float depth)
{
    juce::AudioBuffer<float> buffer (2, 8 * (int) sampleRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float level = (i / 24000) % 2 == 0 ? 0.5f : 0.5f * depth;
            buffer.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (hz + 50.0 * ch) * i / sampleRate));
        }
    return buffer;
}

LoudnessMeter::Reading inPlace (const juce::AudioBuffer<float>& buffer)
{
    LoudnessMeter meter (2, sampleRate);
    meter.process (buffer, buffer.getNumSamples());
    return meter.finish();
}

void expectSame (const LoudnessMeter::Reading& a, const LoudnessMeter::Reading& b)
{
    EXPECT_EQ (a.integratedLufs, b.integratedLufs);
    EXPECT_EQ (a.loudnessRangeLu, b.loudnessRangeLu);
    EXPECT_EQ (a.truePeak, b.truePeak);
    EXPECT_EQ (a.samplePeak, b.samplePeak);
}

class BackgroundMetersBlocks : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (BackgroundMetersBlocks, ReadWhatMeteringInPlaceReads)
{
    // The output stream starts later, as a render's does after its latency.
    auto input = stream (997.0, 0.1f), output = stream (5000.0, 0.5f);
    constexpr int outputDelay = 140;
    const int blockSize = GetParam();

    BackgroundMeters meters (2, sampleRate);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, input.getNumSamples() - start);
        meters.addInput (juce::AudioBuffer<float> (input.getArrayOfWritePointers(), 2, start, n), n);
        const int outputStart = std::max (0, start - outputDelay), outputEnd = std::max (0, start + n - outputDelay);
        if (outputEnd > outputStart)
            meters.addOutput (juce::AudioBuffer<float> (output.getArrayOfWritePointers(), 2, outputStart, outputEnd - outputStart),
                              outputEnd - outputStart);
    }
    const int tailStart = input.getNumSamples() - outputDelay;
    meters.addOutput (juce::AudioBuffer<float> (output.getArrayOfWritePointers(), 2, tailStart, outputDelay), outputDelay);
    const auto readings = meters.finish();

    expectSame (readings.input, inPlace (input));
    expectSame (readings.output, inPlace (output));
}

// Single samples, a host block, exactly the chunk the meters copy into, and more than two chunks.
INSTANTIATE_TEST_SUITE_P (RenderMeters, BackgroundMetersBlocks, testing::Values (1, 512, 16384, 40000),
                          [] (const auto& row) { return "BlocksOf" + std::to_string (row.param); });

TEST (BackgroundMeters, RefuseARateTheMethodHasNoFilterFor)
{
    EXPECT_THROW (BackgroundMeters (2, 10.0e6), std::runtime_error);
}
