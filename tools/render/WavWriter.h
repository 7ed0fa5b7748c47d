#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV writer on the stream: 32 bits are IEEE float, 24 and 16 bits integer. On success the writer
// owns the stream and the pointer is left empty; on failure the stream stays with the caller.
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream, double sampleRate,
                                                          int numChannels, int bitsPerSample);
