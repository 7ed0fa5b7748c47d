#pragma once

#include "dsp/FourEngineCompressor.h"

// Drives FourEngineCompressor directly, without the processor or a host.
namespace EngineHarness
{
constexpr double sampleRate = 48000.0;

ParameterSnapshot snapshotWith (float thresholdDb, float ratio, RatioMode ratioMode = RatioMode::standard);

void prepare (FourEngineCompressor& engine, const ParameterSnapshot& snapshot, int numChannels = 2,
              int blockSize = 512, double rate = sampleRate);

// Processes the buffer in place, block by block; returns the meter readings of the last block.
MeterScale::Readings process (FourEngineCompressor& engine, juce::AudioBuffer<float>& buffer,
                              const ParameterSnapshot& snapshot, int blockSize = 512);

// A constant level: the peak detector sees exactly this value on every sample.
juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float level);

float gainDb (const FourEngineCompressor& engine);
} // namespace EngineHarness
