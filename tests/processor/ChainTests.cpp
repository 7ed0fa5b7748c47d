#include "ProcessorHarness.h"
#include "dsp/limiter/TruePeakLimiter.h"

#include <gtest/gtest.h>

using namespace ProcessorHarness;

TEST (Chain, DryOnlyMixIsTheInputDelayedAndNeverGainedUp)
{
    // At mix 0 the makeup acts on the wet path only: what comes out is the dry input, delayed
    // by the oversampler inside the mixer and by the limiter, which is the plug-in latency.
    TamberAudioProcessor processor;
    setParameter (processor, "mix", 0.0f);
    setParameter (processor, "makeup", 24.0f);
    prepare (processor, 48000.0, 512);
    const int latency = processor.getLatencySamples();

    const auto input = makeProgramme (2, 9600, 48000.0);
    auto output = input;
    process (processor, output, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "sample " << i;
}

TEST (Chain, DryOnlyMixIsStillProtectedByTheLimiterWithAutomaticMakeup)
{
    TamberAudioProcessor processor;
    setParameter (processor, "mix", 0.0f);
    setParameter (processor, "autoMakeup", 1.0f);
    prepare (processor, 48000.0, 512);

    auto hot = makeSine (2, 24000, 48000.0, 997.0, 1.5f); // 3.5 dB over full scale
    process (processor, hot, 512);
    EXPECT_LE (hot.getMagnitude (0, hot.getNumSamples()), TruePeakLimiter::safetyCeiling);
}
