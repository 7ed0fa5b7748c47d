/*
 * Builds a WAV writer over the caller's stream that stores IEEE float samples at 32 bits and
 * integer samples at any other depth. It uses whichever writer-creation call the JUCE version in
 * use offers.
 */
#include "WavWriter.h"

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream, double sampleRate,
                                                          int numChannels, int bitsPerSample)
{
    juce::WavAudioFormat wav;

    // JUCE 8 takes the settings as options and deprecates the call JUCE 7 has.
#if JUCE_MAJOR_VERSION >= 8
    using Format = juce::AudioFormatWriterOptions::SampleFormat;
    const auto options = juce::AudioFormatWriterOptions()
                             .withSampleRate (sampleRate)
                             .withNumChannels (numChannels)
                             .withBitsPerSample (bitsPerSample)
                             .withSampleFormat (bitsPerSample == 32 ? Format::floatingPoint : Format::integral);
    return wav.createWriterFor (stream, options);
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    // Releasing only once a writer exists means the writer takes over the stream on success. On
    // failure the caller's pointer still holds the stream, as the header promises.
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
#endif
}
