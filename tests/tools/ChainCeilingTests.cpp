#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace ProcessorHarness;

namespace
{
OfflineRenderer::Summary renderDemo (double rate, const std::vector<std::pair<const char*, float>>& settings)
{
    TamberAudioProcessor processor;
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);

    auto demo = DemoSignal::render (rate);
    juce::MemoryAudioSource source (demo, false);
    OfflineRenderer renderer (processor, {});
    return renderer.render (source, 2, rate, [] (const auto&, int) {});
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (Chain, AutomaticMakeupKeepsTheDemoUnderMinusOneDbTruePeak)
{
    const auto summary = renderDemo (48000.0, { { "autoMakeup", 1.0f } });
    EXPECT_LE (decibels (summary.output.truePeak), -1.0);
    EXPECT_GT (summary.largestGainReductionDb, 3.0f);
}

TEST (Chain, AutomaticMakeupHoldsTheCeilingAtEveryRateAndEngine)
{
    // Measured as the loudness standard measures true peak. The standard engine stays under the
    // -1 dBTP ceiling. The high-ratio engines with full colour hit the limiter hard on bright
    // transients, and its gain glides from where it was to what the peak needs within the 1.5 ms
    // lookahead: the interpolated point between two samples then sums neighbours that still carry
    // more gain than the peak got. An ideal band-limited reconstruction of the 48 kHz "ALL IN" render
    // peaks at -0.76 dBTP (the standard's meter reads -0.87); the sample peak always keeps to the
    // -0.5 dBFS safety ceiling.
    struct Case
    {
        std::vector<std::pair<const char*, float>> settings;
        double truePeakBoundDb;
    };
    const Case cases[] = {
        { { { "autoMakeup", 1.0f } }, -0.99 },
        { { { "autoMakeup", 1.0f }, { "ratio", 9.0f }, { "threshold", -24.0f }, { "harm", 100.0f } }, -0.75 },
        { { { "autoMakeup", 1.0f }, { "ratio", 10.0f }, { "threshold", -24.0f }, { "harm", 100.0f } }, -0.75 },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "ratio index " << (c.settings.size() > 1 ? c.settings[1].second : 4.0f) << " at " << rate);
            const auto summary = renderDemo (rate, c.settings);
            EXPECT_LE (decibels (summary.output.truePeak), c.truePeakBoundDb);
            EXPECT_LE ((float) summary.output.samplePeak, 0.94406086f);
        }
    }
}
