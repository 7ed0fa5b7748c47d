#include "BenchMaterial.h"
#include "ChainSettings.h"

#include "StateDocument.h"
#include "dsp/FourEngineCompressor.h"
#include "presets/TollovaneFactoryPresets.h"
#include "reference/FourEngineCompressor.h"

#include <cstdio>
#include <exception>
#include <iterator>

// tollovane_equivalence [--material=NAME=PATH]...: the largest per-sample difference between the
// optimised engine and the plain one in reference/ built with the same maths kernels, over whole
// files, for every benchmark setting and then every factory preset, running at 44.1, 48 and
// 96 kHz (the same samples taken at each rate).
//
// Where the two engines' float arithmetic rounds a sample a unit apart and that sample meets a
// hold decision at a near-tie (a new peak equal to the held one), the two holds start at different
// samples, and the outputs can then differ by far more than rounding for as long as the hold and
// its release last. The tables count the samples that differ by more than 1e-6 (of the sample
// itself above full scale, where one unit of float rounding is already that much) and the longest
// stretch of them, which shows such an event.
namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int blockSize = 512;
constexpr double divergence = 1.0e-6;

template <typename Engine>
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double rate, const ParameterSnapshot& snapshot)
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread
    Engine engine;
    engine.prepare (rate, blockSize, 2, snapshot);
    auto output = input;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        engine.processSubBlock (view, 2, n, snapshot);
    }
    return output;
}

struct Difference
{
    double largest = 0.0;
    int samplesAbove = 0;  // samples where either channel differs by more than `divergence` of max(1, |sample|)
    int longestStretch = 0; // the longest run of such samples, allowing gaps of up to 10 ms
};

Difference differenceBetween (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double rate)
{
    const int gapAllowed = (int) (0.01 * rate);
    Difference d;
    int stretchStart = -1, lastAbove = -gapAllowed - 1;
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        double here = 0.0, relative = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double difference = std::abs ((double) a.getSample (ch, i) - (double) b.getSample (ch, i));
            here = std::max (here, difference);
            relative = std::max (relative, difference / std::max (1.0, std::abs ((double) b.getSample (ch, i))));
        }
        d.largest = std::max (d.largest, here);
        if (relative <= divergence)
            continue;

        ++d.samplesAbove;
        if (i - lastAbove > gapAllowed)
            stretchStart = i;
        lastAbove = i;
        d.longestStretch = std::max (d.longestStretch, i - stretchStart + 1);
    }
    return d;
}

void compare (const BenchMaterial& material, const char* settingName, const ParameterSnapshot& snapshot)
{
    for (const double rate : rates)
    {
        const auto optimised = render<FourEngineCompressor> (material.audio, rate, snapshot);
        const auto plain = render<reference::FourEngineCompressor<MathKernels::Engine>> (material.audio, rate, snapshot);
        const auto d = differenceBetween (optimised, plain, rate);
        std::printf ("%-10s %-20s %8.0f %12.3g %10d %12.1f %10.3f\n", material.name.c_str(), settingName, rate, d.largest,
                     d.samplesAbove, 1000.0 * d.longestStretch / rate, plain.getMagnitude (0, plain.getNumSamples()));
        std::fflush (stdout);
    }
}

// What the processor's snapshot holds once the preset is loaded (with no tempo reported).
ParameterSnapshot factoryPreset (int index)
{
    constexpr float noTempoReported = 120.0f;
    return Parameters::snapshotOf (StateDocument::parameterValues (TollovaneFactoryPresets::loadState (index)),
                                   noTempoReported);
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        juce::ScopedJuceInitialiser_GUI juceSupport; // the processor's parameters post to a message loop
        const auto materials = BenchMaterial::fromArguments (argc, argv);
        std::printf ("%-10s %-20s %8s %12s %10s %12s %10s\n", "material", "setting", "rate", "max |diff|",
                     "> 1e-6", "stretch ms", "peak out");
        for (const auto& material : materials)
            for (const auto& setting : ChainSettings::settings)
                compare (material, setting.name, ChainSettings::snapshotFor (setting));

        for (const auto& material : materials)
            for (int index = 0; index < (int) std::size (TollovaneFactoryPresets::names); ++index)
                compare (material, TollovaneFactoryPresets::names[index], factoryPreset (index));
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "tollovane_equivalence: %s\n", e.what());
        return 1;
    }
    return 0;
}
