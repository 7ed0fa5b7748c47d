/*
 * Checks MakeupStage's automatic makeup target, its output protection, its peak hold, the
 * crossfade between manual and automatic makeup, and plain manual gain. Each test builds a
 * Settings through settingsFor, calls prepare, then feeds constant-level stereo blocks through
 * process and reads the stage's getters or output samples. State carries from one process call to
 * the next, so tests run many blocks before they assert on settled values.
 */
#include "dsp/MakeupStage.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;

// Settings is filled in declaration order, with ratio passed twice, and the threshold offset is
// looked up by engineIndex of the ratio mode.
MakeupStage::Settings settingsFor (float thresholdDb, float ratio, RatioMode ratioMode, bool autoMakeup,
                                   float makeupDb = 0.0f)
{
    constexpr float offsets[] = { 0.0f, 1.6f, 2.2f }; // the engines' threshold offsets
    return { thresholdDb, ratio, makeupDb, ratio, offsets[engineIndex (ratioMode)], ratioMode, autoMakeup };
}

// Both channels get the same level, matching the two channels every test passes to process.
juce::AudioBuffer<float> constant (int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);
    return buffer;
}
} // namespace

TEST (MakeupStage, AutomaticTargetFollowsThresholdRatioAndEngine)
{
    const struct
    {
        const char* name;
        MakeupStage::Settings settings;
        float expectedDb;
    } cases[] = {
        // k = 0.75, rn = 3/19: (0.32 + 0.18 * 3/19) * 20 * 0.75 = 5.226
        { "4:1 at -20", settingsFor (-20.0f, 4.0f, RatioMode::standard, true), 5.2263f },
        // T = 0 + 2.2 > 0, so only the bonus: k * 1.0 = 1 - 1/99 = 0.9899
        { "ALL IN at 0", settingsFor (0.0f, 99.0f, RatioMode::allIn, true), 0.98990f },
        { "standard at 0", settingsFor (0.0f, 4.0f, RatioMode::standard, true), 0.0f },
        { "unity", settingsFor (-36.0f, 1.0f, RatioMode::standard, true), 0.0f },
        // (0.32 + 0.18) * 37.6 * 0.9899 + 0.45 * 0.9899 = 19.06, capped at 14
        { "99:1 at -36", settingsFor (-36.0f, 99.0f, RatioMode::ninetyNine, true), 14.0f },
    };

    // Each expected value is worked out by hand in the comment above its case and must hold to
    // within 0.001 dB.
    for (const auto& c : cases)
        EXPECT_NEAR (MakeupStage::automaticTargetDb (c.settings), c.expectedDb, 1e-3f) << c.name;
}

TEST (MakeupStage, ProtectionSettlesSoTheHeldPeakEndsAtMinus1Point5)
{
    // A steady -3 dBFS peak and an automatic target of 5 dB: the protection settles at
    // -1.5 - (-3) - 5 = -3.5 dB and the wet peak ends near -1.5 dBFS.
    const float thresholdFor5Db = -5.0f / (0.75f * (0.32f + 0.18f * 3.0f / 19.0f));
    const auto settings = settingsFor (thresholdFor5Db, 4.0f, RatioMode::standard, true);
    ASSERT_NEAR (MakeupStage::automaticTargetDb (settings), 5.0f, 1e-4f);

    MakeupStage makeup;
    makeup.prepare (sampleRate, true);
    const float peak = std::pow (10.0f, -3.0f / 20.0f);
    juce::AudioBuffer<float> block;
    // 200 blocks of 480 samples make 2 s at 48 kHz, enough for the makeup and the protection to
    // settle. Because block is reassigned each time, it holds the last output block afterwards.
    for (int i = 0; i < 200; ++i)
    {
        block = constant (480, peak);
        makeup.process (block, 2, 480, settings);
    }

    EXPECT_NEAR (makeup.getAutoMakeupDb(), 5.0f, 0.01f);
    EXPECT_NEAR (makeup.getProtectionDb(), -3.5f, 0.02f);
    EXPECT_NEAR (20.0f * std::log10 (block.getSample (0, 479)), -1.5f, 0.02f);
}

TEST (MakeupStage, SilenceFreezesHoldAndProtection)
{
    MakeupStage makeup;
    makeup.prepare (sampleRate, true);
    const auto settings = settingsFor (-20.0f, 4.0f, RatioMode::standard, true);
    // 100 ms at 0.9 is loud enough to drive the protection below -1 dB before the quiet part
    // begins.
    auto loud = constant (4800, 0.9f);
    makeup.process (loud, 2, 4800, settings);
    const float hold = makeup.getOutputPeakHold(), protection = makeup.getProtectionDb();
    ASSERT_LT (protection, -1.0f);

    auto quiet = constant (48000, 0.0001f); // not above the -80 dBFS gate
    makeup.process (quiet, 2, 48000, settings);
    // Exact equality is required: below the gate, neither the hold nor the protection may move at
    // all, while the automatic makeup keeps changing.
    EXPECT_EQ (makeup.getOutputPeakHold(), hold);
    EXPECT_EQ (makeup.getProtectionDb(), protection);
    EXPECT_GT (makeup.getAutoMakeupDb(), 5.0f); // still gliding to its 5.23 dB target
}

TEST (MakeupStage, PeakHoldStaysFor300msThenDecays)
{
    MakeupStage makeup;
    makeup.prepare (sampleRate, false);
    const auto settings = settingsFor (-20.0f, 4.0f, RatioMode::standard, false);
    auto burst = constant (1, 0.8f);
    makeup.process (burst, 2, 1, settings);

    // The one-sample burst plus 14399 samples adds up to exactly 14400, so the hold has not yet
    // run out.
    auto low = constant (14399, 0.1f); // 300 ms = 14400 samples of hold
    makeup.process (low, 2, low.getNumSamples(), settings);
    EXPECT_EQ (makeup.getOutputPeakHold(), 0.8f);

    auto more = constant (4800, 0.1f); // then 100 ms of decay with the 300 ms time constant
    makeup.process (more, 2, more.getNumSamples(), settings);
    // The exponent counts one sample fewer than the block holds, so one of these samples still
    // falls inside the hold.
    EXPECT_NEAR (makeup.getOutputPeakHold(), 0.8f * std::exp (-4799.0f / 14400.0f), 0.002f);
}

TEST (MakeupStage, SwitchingCrossfadesWithinOneMillisecond)
{
    // Manual makeup 0 dB, automatic 5.23 dB on a quiet signal that needs no protection: the gain
    // glides from 1 to 1.825 over 48 samples without a step.
    auto settings = settingsFor (-20.0f, 4.0f, RatioMode::standard, false);
    MakeupStage makeup;
    makeup.prepare (sampleRate, false);
    // Two seconds at -40 dBFS let the automatic target settle while manual makeup is still in use.
    auto settle = constant (96000, 0.01f);
    makeup.process (settle, 2, 96000, settings);
    ASSERT_NEAR (makeup.getAutoMakeupDb(), 5.2263f, 0.005f);

    settings.autoMakeup = true;
    auto block = constant (96, 0.01f);
    makeup.process (block, 2, 96, settings);

    const float automatic = std::pow (10.0f, makeup.getAutoMakeupDb() / 20.0f);
    float previous = 1.0f;
    for (int i = 0; i < 96; ++i)
    {
        const float gain = block.getSample (0, i) / 0.01f;
        // The whole rise of about 0.825 spread over 48 samples comes to roughly 0.017 per sample,
        // so any step of 0.02 or more would show as a jump.
        EXPECT_LT (gain - previous, 0.02f) << "sample " << i;
        EXPECT_GE (gain, previous) << "sample " << i;
        previous = gain;
        // Samples 0 to 47 make up the 48-sample glide, so from index 47 on the gain must already
        // equal the automatic value.
        if (i >= 47)
        {
            EXPECT_NEAR (gain, automatic, 1e-3f) << "sample " << i;
        }
    }
}

TEST (MakeupStage, ManualMakeupIsAPlainGain)
{
    MakeupStage makeup;
    makeup.prepare (sampleRate, false);
    // 0.01 is far too quiet to need protection, so the output is the input times the manual gain
    // alone.
    auto block = constant (64, 0.01f);
    makeup.process (block, 2, 64, settingsFor (-20.0f, 4.0f, RatioMode::standard, false, 24.0f));
    EXPECT_NEAR (block.getSample (1, 63), 0.01f * 15.8489f, 1e-5f); // 10^(24/20)
}
