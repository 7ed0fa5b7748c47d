#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "PlainTruePeak.h"
#include "ProcessorHarness.h"
#include "dsp/limiter/LimiterConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProcessorHarness;

// The demo through the whole chain with automatic makeup, its true peak read two ways: as the
// limiter defines it (eight points between every two samples), by an interpolation written plainly
// in the test; and on the renderer's meter, which reads true peak as the loudness standard does
// (four points, a shorter filter), sharing nothing with the limiter.
namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

using LimiterConstants::ceiling;
using LimiterConstants::safetyCeiling;

TamberAudioProcessor& withSettings (TamberAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);
    return processor;
}

OfflineRenderer::Summary renderDemo (double rate, const Settings& settings)
{
    TamberAudioProcessor processor;
    auto demo = DemoSignal::render (rate);
    juce::MemoryAudioSource source (demo, false);
    OfflineRenderer renderer (withSettings (processor, settings), {});
    return renderer.render (source, 2, rate, [] (const auto&, int) {});
}

juce::AudioBuffer<float> processDemo (double rate, const Settings& settings)
{
    constexpr int blockSize = 512;
    TamberAudioProcessor processor;
    withSettings (processor, settings);
    prepare (processor, rate, blockSize);
    auto demo = DemoSignal::render (rate);
    process (processor, demo, blockSize);
    return demo;
}

double plainTruePeak (const juce::AudioBuffer<float>& buffer)
{
    double peak = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, PlainTruePeak::ofSamples (buffer.getReadPointer (ch), buffer.getNumSamples(), ceiling));
    return peak;
}

// The output is float: a peak held at the ceiling reads as the float nearest it, which may lie above
// it by a unit of the float (3e-7 dB). Anything louder passes the ceiling.
double heldCeiling()
{
    const auto held = (float) ceiling;
    return held >= ceiling ? held : std::nextafter (held, 1.0f);
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (Chain, AutomaticMakeupKeepsTheDemoUnderMinusOneDbTruePeak)
{
    const auto summary = renderDemo (48000.0, { { "autoMakeup", 1.0f } });
    EXPECT_LE (summary.output.truePeak, heldCeiling()) << decibels (summary.output.truePeak) << " dBTP";
    EXPECT_GT (summary.largestGainReductionDb, 3.0f);
}

// Every engine at every rate, the high-ratio ones with full colour, which drive bright transients
// hard into the limiter.
struct EngineSettings
{
    const char* engine;
    Settings settings;
};

const EngineSettings engines[] = {
    { "4:1", { { "autoMakeup", 1.0f } } },
    { "99:1", { { "autoMakeup", 1.0f }, { "ratio", 9.0f }, { "threshold", -24.0f }, { "harm", 100.0f } } },
    { "ALL IN", { { "autoMakeup", 1.0f }, { "ratio", 10.0f }, { "threshold", -24.0f }, { "harm", 100.0f } } },
};

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };

// The limiter sets its gain from the interpolated peaks of what comes in; the gain then glides
// within the 129 samples an interpolated point spans, so the output's interpolated peak can pass
// the input's times the gain by a few thousandths of a decibel (at most 0.006 dB here, "99:1" at
// 96 kHz).
constexpr double glideAllowanceDb = 0.01;

TEST (Chain, AutomaticMakeupHoldsTheCeilingAtEveryRateAndEngine)
{
    for (const double rate : rates)
    {
        for (const auto& e : engines)
        {
            SCOPED_TRACE (testing::Message() << e.engine << " at " << rate << " Hz");
            const auto output = processDemo (rate, e.settings);
            const double truePeak = plainTruePeak (output);
            EXPECT_LE (decibels (truePeak), decibels (heldCeiling()) + glideAllowanceDb) << decibels (truePeak) << " dBTP";
            EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), safetyCeiling);
        }
    }
}

// The loudness standard's meter interpolates with a shorter filter at four points, and reads
// content in the top kHz of the band high: the 48 kHz "ALL IN" render, at the ceiling by the
// limiter's eight points (-1.0006 dBTP) and by a reconstruction of +-1024 taps at 64 points
// (-0.9993), reads -0.87 dBTP there; the same stretch low-passed at 23 kHz reads -1.05. So what
// that meter shows is held within a quarter of a decibel over the ceiling, and the standard
// engine, whose colour is mild, to the ceiling within a hundredth.
TEST (Chain, TheLoudnessMeterReadsTheCeilingWithinItsOwnOverreading)
{
    for (const double rate : rates)
    {
        for (const auto& e : engines)
        {
            SCOPED_TRACE (testing::Message() << e.engine << " at " << rate << " Hz");
            const auto summary = renderDemo (rate, e.settings);
            const double allowanceDb = std::string (e.engine) == "4:1" ? 0.01 : 0.25;
            EXPECT_LE (decibels (summary.output.truePeak), decibels (ceiling) + allowanceDb);
            EXPECT_LE ((float) summary.output.samplePeak, safetyCeiling);
        }
    }
}
