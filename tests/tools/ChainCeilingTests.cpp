#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "ProcessorHarness.h"
#include "dsp/limiter/TruePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProcessorHarness;

// The demo through the whole chain with automatic makeup, read on the renderer's meter, which reads
// true peak as the loudness standard does and shares nothing with the limiter.
namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

OfflineRenderer::Summary renderDemo (double rate, const Settings& settings)
{
    TamberAudioProcessor processor;
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);

    auto demo = DemoSignal::render (rate);
    juce::MemoryAudioSource source (demo, false);
    OfflineRenderer renderer (processor, {});
    return renderer.render (source, 2, rate, [] (const auto&, int) {});
}

// The output is float: a peak held at the ceiling reads as the float nearest it, which may lie above
// it by a unit of the float (3e-7 dB). Anything louder passes the ceiling.
double heldCeiling()
{
    const auto ceiling = (float) TruePeakLimiter::ceiling;
    return ceiling >= TruePeakLimiter::ceiling ? ceiling : std::nextafter (ceiling, 1.0f);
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

// The high-ratio engines with full colour drive bright transients hard into the limiter.
TEST (Chain, AutomaticMakeupHoldsTheCeilingAtEveryRateAndEngine)
{
    struct Case
    {
        const char* engine;
        Settings settings;
    };
    const Case cases[] = {
        { "4:1", { { "autoMakeup", 1.0f } } },
        { "99:1", { { "autoMakeup", 1.0f }, { "ratio", 9.0f }, { "threshold", -24.0f }, { "harm", 100.0f } } },
        { "ALL IN", { { "autoMakeup", 1.0f }, { "ratio", 10.0f }, { "threshold", -24.0f }, { "harm", 100.0f } } },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.engine << " at " << rate << " Hz");
            const auto summary = renderDemo (rate, c.settings);
            EXPECT_LE (summary.output.truePeak, heldCeiling()) << decibels (summary.output.truePeak) << " dBTP";
            EXPECT_LE ((float) summary.output.samplePeak, TruePeakLimiter::safetyCeiling);
        }
    }
}
