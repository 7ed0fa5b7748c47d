/*
 * Builds the stereo audio the benchmarks run over: a rendered demo, seeded noise, or files read
 * through JUCE's basic formats. fromArguments removes each --material=NAME=PATH from argv, reads
 * that file, and falls back to the demo and the noise at 48 kHz when none was given.
 */
#include "BenchMaterial.h"

#include "DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <stdexcept>

namespace
{
constexpr const char* materialFlag = "--material=";
constexpr double noiseSeconds = 10.0;
// A fixed seed gives every run the same noise samples.
constexpr juce::int64 noiseSeed = 20240611;
} // namespace

BenchMaterial BenchMaterial::demo (double rate)
{
    return { "demo", rate, DemoSignal::render (rate) };
}

BenchMaterial BenchMaterial::noise (double rate)
{
    juce::Random random (noiseSeed);
    juce::AudioBuffer<float> audio (2, (int) (noiseSeconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
    return { "noise", rate, std::move (audio) };
}

BenchMaterial BenchMaterial::fromFile (const std::string& materialName, const std::string& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + path);

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, length);
    const bool mono = reader->numChannels == 1;
    // For a mono file only the reader's left channel is requested; copyFrom then duplicates
    // channel 0 into channel 1.
    reader->read (&audio, 0, length, 0, true, ! mono);
    if (mono)
        audio.copyFrom (1, 0, audio, 0, 0, length);

    return { materialName, reader->sampleRate, std::move (audio) };
}

std::vector<BenchMaterial> BenchMaterial::fromArguments (int& argc, char** argv)
{
    std::vector<BenchMaterial> materials;
    int kept = 1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        // The second '=' is searched for after the flag: "--material=drums=a.wav" gives the name
        // "drums" (from index 11 up to the '=' at 16) and the path "a.wav". A flag with no second
        // '=' is passed on.
        const auto equals = argument.find ('=', std::strlen (materialFlag));
        if (argument.rfind (materialFlag, 0) == 0 && equals != std::string::npos)
        {
            const auto start = std::strlen (materialFlag);
            materials.push_back (fromFile (argument.substr (start, equals - start), argument.substr (equals + 1)));
        }
        else
        {
            // Kept arguments move to the front of argv in order, after argv[0].
            argv[kept++] = argv[i];
        }
    }

    argc = kept;
    if (materials.empty())
    {
        materials.push_back (demo (48000.0));
        materials.push_back (noise (48000.0));
    }
    return materials;
}
