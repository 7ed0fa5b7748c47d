/*
 * Exercises the processor through the test harness: parameter layout, skew and snapshot gathering,
 * bus layouts, identity, latency, bypass, splitting of host blocks, non-finite input, stereo width
 * and the published meters. Most tests build a fresh processor, set parameters by ID before
 * calling prepare, then push buffers through process or processBlock. The result is compared
 * either with fixed values or with a second render that differs only in the thing under test.
 * Tempo reaches the processor only through a play head during a processing call, so tests that
 * depend on it first run one silent block.
 */
#include "FixedTempoPlayHead.h"
#include "Parameters.h"
#include "ProcessorHarness.h"
#include "dsp/MeterScale.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProcessorHarness;

namespace
{
// The oversampler's latency, measured on an oversampler of our own with the plug-in's settings.
int oversamplerLatency()
{
    // The arguments follow JUCE's order: two channels, one stage (2x oversampling), half-band
    // polyphase IIR filters, maximum quality and integer latency.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                              true, true);
    reference.initProcessing (512);
    // getLatencyInSamples returns a double; with integer latency requested it is already whole, so
    // the rounding only changes the type.
    return juce::roundToInt (reference.getLatencyInSamples());
}

// The tempo reaches the snapshot through one processing call, as in a host.
void processOneBlockAtTempo (TamberAudioProcessor& processor, double bpm)
{
    FixedTempoPlayHead head (bpm);
    // The processor keeps a pointer to this stack object, which is why it is cleared again before
    // returning.
    processor.setPlayHead (&head);
    prepare (processor, 48000.0, 64);
    // A cleared block makes the call depend only on the tempo, not on the audio.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    process (processor, block, 64);
    processor.setPlayHead (nullptr);
}
} // namespace

TEST (Parameters, SkewedRangesPutTheirMidpointsWhereExpected)
{
    TamberAudioProcessor processor;
    auto* threshold = processor.valueTreeState.getParameter ("threshold");
    // setValueNotifyingHost takes a normalised value, so 0.5 is the slider's midpoint; a skewed
    // range puts it at -24.5 dB rather than halfway between the ends.
    threshold->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (processor.gatherParameters().thresholdDb, -24.5f, 0.05f);

    auto* attack = processor.valueTreeState.getParameter ("attack");
    // The attack's slider midpoint lands at about 5.19 ms, showing that range is skewed too.
    EXPECT_NEAR (attack->convertFrom0to1 (0.5f), 5.19f, 0.01f);
    // A fresh processor holds the default, which sits at 0.550 of the attack slider.
    EXPECT_NEAR (attack->getValue(), 0.550f, 0.001f);
    // The inverse mapping: -12 dB sits about 72% of the way along the threshold slider.
    EXPECT_NEAR (threshold->convertTo0to1 (-12.0f), 0.722f, 0.001f);
}

TEST (Parameters, HostsSeeTwelveParametersInLayoutOrder)
{
    TamberAudioProcessor processor;
    // Index order matters: hosts address parameters by position, so this list is also the order a
    // session recalls them in.
    const juce::StringArray expectedIds { "detector", "sync", "wide", "threshold", "attack", "release",
                                          "ratio", "mix", "makeup", "harm", "autoMakeup", "sidechainHp" };
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), expectedIds.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expectedIds[i]);
        // Each parameter carries version hint 1.
        EXPECT_EQ (withId->getVersionHint(), 1);
    }
    // Index 6 is ratio and index 5 is release; their default text shows a ratio and a release
    // given both in milliseconds and as a note value.
    EXPECT_EQ (parameters[6]->getCurrentValueAsText(), "4:1");
    EXPECT_EQ (parameters[5]->getCurrentValueAsText(), "300 ms / 1/16");
}

TEST (Parameters, GatherParametersReadsEveryParameterAndTheReportedTempo)
{
    // Every parameter away from its default, in host order.
    const Parameters::Values values { 1.0f, 1.0f, 40.0f, -20.5f, 33.3f, 5.0f, 9.0f, 70.0f, -6.5f, 25.0f, 1.0f, 120.0f };
    TamberAudioProcessor processor;
    // Values are indexed by table position, so they must follow the table's order: detector, sync,
    // wide and so on through sidechainHp.
    for (int i = 0; i < Parameters::count; ++i)
        setParameter (processor, Parameters::table[(size_t) i].id, values[(size_t) i]);

    // Sync is on (second value), so the release of 5 needs this tempo to become a time.
    processOneBlockAtTempo (processor, 60.0);

    // Reading back what the state holds, rather than reusing the requested values, keeps the
    // expectation true even if the state snaps a value to its range.
    Parameters::Values held {};
    for (int i = 0; i < Parameters::count; ++i)
        held[(size_t) i] = processor.valueTreeState.getRawParameterValue (Parameters::table[(size_t) i].id)->load();

    const auto s = processor.gatherParameters();
    // snapshotOf is the reference conversion from raw values and tempo; gatherParameters must
    // agree with it field by field.
    const auto e = Parameters::snapshotOf (held, 60.0f);
    EXPECT_EQ (s.releaseMs, 1000.0f); // a quarter note at 60 BPM
    EXPECT_EQ (s.thresholdDb, e.thresholdDb);
    EXPECT_EQ (s.attackMs, e.attackMs);
    EXPECT_EQ (s.releaseMs, e.releaseMs);
    EXPECT_EQ (s.ratio, e.ratio);
    EXPECT_EQ (s.mix, e.mix);
    EXPECT_EQ (s.makeupDb, e.makeupDb);
    EXPECT_EQ (s.width, e.width);
    EXPECT_EQ (s.sidechainHpHz, e.sidechainHpHz);
    EXPECT_EQ (s.harmAmount, e.harmAmount);
    EXPECT_EQ (s.ratioMode, e.ratioMode);
    EXPECT_EQ (s.rmsDetector, e.rmsDetector);
    EXPECT_EQ (s.autoRelease, e.autoRelease);
    EXPECT_EQ (s.autoMakeup, e.autoMakeup);
}

TEST (Parameters, ABrokenHostTempoIsIgnored)
{
    TamberAudioProcessor processor;
    setParameter (processor, "sync", 1.0f);
    setParameter (processor, "release", 5.0f);
    // A NaN tempo from the play head must not reach the snapshot.
    processOneBlockAtTempo (processor, std::numeric_limits<double>::quiet_NaN());

    // With sync on, release 5 is a quarter note: 60000 / 120 = 500 ms, the same value it has
    // before any tempo arrives.
    EXPECT_FLOAT_EQ (processor.gatherParameters().releaseMs, 500.0f); // still 120 BPM
}

//==============================================================================
TEST (Buses, AcceptsMatchingMonoOrStereoOnly)
{
    TamberAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    // Only the same set on input and output, and only mono or stereo, is accepted; a disabled
    // input or 5.1 on both sides is rejected.
    const struct
    {
        juce::AudioChannelSet in, out;
        bool supported;
    } cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { disabled, stereo, false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        // One input and one output bus per layout, matching the processor's single pair of buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The streamed descriptions name the failing row, since the loop otherwise reports only
        // the line.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Lifecycle, IdentityProgramsAndMidi)
{
    TamberAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Tollovane");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    // The editor belongs to the plug-in's processor (TamberPlugin): this one runs without.
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    // With no bypass parameter, the bypass tests below drive bypass through processBlockBypassed.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Lifecycle, BeforePrepareLatencyIsFourAndBlocksPassUntouched)
{
    TamberAudioProcessor processor;
    // Before prepare, the reported latency is 4 samples and the tail is zero.
    EXPECT_EQ (processor.getLatencySamples(), 4);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    auto buffer = makeProgramme (2, 512, 48000.0);
    // A copy of the input is kept so the output can be compared with it bit for bit.
    const auto original = buffer;
    process (processor, buffer, 512);
    EXPECT_TRUE (identical (buffer, original));
}

TEST (Lifecycle, AfterReleaseBlocksPassUntouched)
{
    TamberAudioProcessor processor;
    prepare (processor, 48000.0, 512);
    // After releaseResources the processor goes back to passing audio through unchanged, as before
    // prepare.
    processor.releaseResources();

    auto buffer = makeProgramme (2, 512, 48000.0);
    const auto original = buffer;
    process (processor, buffer, 512);
    EXPECT_TRUE (identical (buffer, original));
}

// Each row is a sample rate and the part of the latency that is not the oversampler's.
class LatencyAtRate : public testing::TestWithParam<std::pair<double, int>>
{
};

TEST_P (LatencyAtRate, IsOversamplerPlusLookaheadPlus64)
{
    const auto [rate, limiterPart] = GetParam();
    TamberAudioProcessor processor;
    prepare (processor, rate, 512);
    // The lookahead is 72 samples at 48 kHz (1.5 ms) and 66 at 44.1 kHz (66.15 in whole samples),
    // each plus 64; so at 48 kHz the total is the oversampler's latency plus 136.
    const int latency = oversamplerLatency() + limiterPart;
    EXPECT_EQ (processor.getLatencySamples(), latency);
    // The tail equals the latency expressed in seconds, for example latency / 48000 at 48 kHz.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), latency / rate);
}

INSTANTIATE_TEST_SUITE_P (Processor, LatencyAtRate,
                          testing::Values (std::make_pair (44100.0, 66 + 64), std::make_pair (48000.0, 72 + 64)),
                          [] (const auto& row) { return "At" + std::to_string ((int) row.param.first) + "Hz"; });

//==============================================================================
TEST (Bypass, OutputIsTheInputDelayedByExactlyTheLatency)
{
    TamberAudioProcessor processor;
    // Auto makeup is switched on to show that the bypassed path applies no gain even when gain
    // compensation is enabled.
    setParameter (processor, "autoMakeup", 1.0f);
    prepare (processor, 48000.0, 256);
    const int latency = processor.getLatencySamples();

    // Host blocks of 1000 are larger than the prepared 256.
    juce::AudioBuffer<float> buffer (2, 3000);
    buffer.clear();
    // Impulses of different size on neighbouring samples show a wrong delay, a channel swap or a
    // gain change.
    buffer.setSample (0, 300, 1.0f);
    buffer.setSample (1, 301, -0.5f);
    // The final true runs the blocks through the bypassed path.
    process (processor, buffer, 1000, true);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Every sample other than the delayed impulse must be exactly zero, so the bypassed path
        // is a pure delay with unity gain.
        ASSERT_EQ (buffer.getSample (0, i), i == 300 + latency ? 1.0f : 0.0f) << "sample " << i;
        ASSERT_EQ (buffer.getSample (1, i), i == 301 + latency ? -0.5f : 0.0f) << "sample " << i;
    }
}

TEST (Bypass, EngineKeepsRunningSoUnbypassingContinuesSeamlessly)
{
    const auto input = makeProgramme (2, 48000, 48000.0);
    constexpr int block = 480;

    // Renders the same input, bypassing blocks firstBypassedBlock to lastBypassedBlock; -1, -1
    // bypasses none.
    auto runWithBypassFor = [&] (int firstBypassedBlock, int lastBypassedBlock)
    {
        TamberAudioProcessor processor;
        setParameter (processor, "threshold", -30.0f);
        prepare (processor, 48000.0, block);
        auto buffer = input;
        juce::MidiBuffer midi;
        for (int b = 0; b * block < buffer.getNumSamples(); ++b)
        {
            // The view points into buffer's channels at offset b * block, so processing writes in
            // place; 48000 / 480 gives 100 blocks.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, b * block, block);
            if (b >= firstBypassedBlock && b <= lastBypassedBlock)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);
        }
        return buffer;
    };

    const auto neverBypassed = runWithBypassFor (-1, -1);
    // Blocks 20 to 40 are bypassed; from block 41 onward the output must match exactly, which
    // holds only if the engine's state advanced during bypass just as it would have unbypassed.
    const auto bypassedForAWhile = runWithBypassFor (20, 40);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 41 * block; i < input.getNumSamples(); ++i)
            ASSERT_EQ (bypassedForAWhile.getSample (ch, i), neverBypassed.getSample (ch, i)) << "sample " << i;
}

//==============================================================================
TEST (SubBlocks, LargeHostBlocksAreSplitIntoPreparedSizeSubBlocks)
{
    const auto input = makeProgramme (2, 6000, 48000.0);

    // Host blocks cycle through the given sizes.
    auto render = [&] (int preparedSize, std::vector<int> hostBlocks)
    {
        TamberAudioProcessor processor;
        setParameter (processor, "threshold", -30.0f);
        setParameter (processor, "harm", 60.0f);
        setParameter (processor, "wide", 80.0f);
        setParameter (processor, "mix", 70.0f);
        setParameter (processor, "autoMakeup", 1.0f);
        prepare (processor, 48000.0, preparedSize);

        auto buffer = input;
        juce::MidiBuffer midi;
        for (int start = 0, b = 0; start < buffer.getNumSamples(); ++b)
        {
            // b cycles through hostBlocks, and the last block is cut to what is left of the 6000
            // samples.
            const int n = std::min (hostBlocks[(size_t) b % hostBlocks.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (view, midi);
            start += n;
        }
        return buffer;
    };

    // Every stage's state carries over from one sub-block to the next.
    EXPECT_TRUE (identical (render (512, { 1000 }), render (512, { 512, 488 })));
    // 1024 samples at once must equal four 256-sample blocks.
    EXPECT_TRUE (identical (render (256, { 1024 }), render (256, { 256 })));
    EXPECT_TRUE (identical (render (0, { 512 }), render (1, { 1 }))); // a block size of 0 counts as 1
}

//==============================================================================
TEST (Sanitising, NonFiniteInputIsProcessedAsZero)
{
    auto clean = makeProgramme (2, 4800, 48000.0);
    auto dirty = clean;
    for (const int i : { 700, 701, 2000, 3333 })
    {
        // The clean input holds zeros exactly where the dirty one holds non-finite samples: NaN at
        // even indices (700, 2000), +infinity at odd ones (701, 3333) on the left, and -infinity
        // five samples later on the right.
        clean.setSample (0, i, 0.0f);
        clean.setSample (1, i + 5, 0.0f);
        dirty.setSample (0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
        dirty.setSample (1, i + 5, -std::numeric_limits<float>::infinity());
    }

    // Both the processed and the bypassed path must replace non-finite input with zero.
    for (const bool bypassed : { false, true })
    {
        // Two separate processors, so neither render can affect the other's state.
        TamberAudioProcessor a, b;
        prepare (a, 48000.0, 512);
        prepare (b, 48000.0, 512);
        auto expected = clean;
        auto actual = dirty;
        process (a, expected, 512, bypassed);
        process (b, actual, 512, bypassed);
        EXPECT_TRUE (identical (actual, expected)) << (bypassed ? "bypassed" : "processed");
    }
}

//==============================================================================
namespace
{
// RMS of the side signal (L - R) / 2 from sample from to the end; from must be less than the
// sample count, or the division is by zero.
float sideRms (const juce::AudioBuffer<float>& buffer, int from)
{
    double sum = 0.0;
    for (int i = from; i < buffer.getNumSamples(); ++i)
    {
        const double side = 0.5 * (buffer.getSample (0, i) - buffer.getSample (1, i));
        sum += side * side;
    }
    return (float) std::sqrt (sum / (buffer.getNumSamples() - from));
}

juce::AudioBuffer<float> renderWidth (const juce::AudioBuffer<float>& input, float wide)
{
    TamberAudioProcessor processor;
    setParameter (processor, "ratio", 0.0f); // 1:1, so only the width differs
    setParameter (processor, "wide", wide);
    prepare (processor, 48000.0, 512);
    auto buffer = input;
    process (processor, buffer, 512);
    return buffer;
}
} // namespace

TEST (Width, WidensOnlyTheSideAboveAbout160Hz)
{
    const struct
    {
        double hz;
        float low, high; // side gain of wide 100 over wide 0
    } cases[] = {
        { 5000.0, 1.47f, 1.51f }, // fully widened: x1.5
        { 30.0, 0.99f, 1.05f },   // below the side low-pass: nearly untouched
    };

    for (const auto& c : cases)
    {
        // A quiet pure side signal keeps the colour stage close to linear.
        auto side = makeSine (2, 24000, 48000.0, c.hz, 0.01f);
        // Negating the right channel gives L = -R: pure side with no mid.
        side.applyGain (1, 0, side.getNumSamples(), -1.0f);

        // Skipping the first 12000 samples (0.25 s at 48 kHz) leaves out the latency and the
        // filters' settling; the ratio is the side gain of wide 100 over wide 0.
        const float ratio = sideRms (renderWidth (side, 100.0f), 12000) / sideRms (renderWidth (side, 0.0f), 12000);
        EXPECT_GT (ratio, c.low) << c.hz << " Hz";
        EXPECT_LT (ratio, c.high) << c.hz << " Hz";
    }
}

TEST (Width, LeavesAMonoSignalExactlyAlone)
{
    const auto mono = makeProgramme (2, 9600, 48000.0);
    auto sameInBoth = mono;
    // Copying left into right makes the side zero, so any width setting must change nothing, bit
    // for bit.
    sameInBoth.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    EXPECT_TRUE (identical (renderWidth (sameInBoth, 100.0f), renderWidth (sameInBoth, 0.0f)));
}

//==============================================================================
TEST (Meters, AnEmptyBufferPublishesTheFloors)
{
    TamberAudioProcessor processor;
    setParameter (processor, "threshold", -36.0f);
    prepare (processor, 48000.0, 512);
    // A 0.9 sine well above the -36 dB threshold moves every meter off its floor; the assertions
    // that follow stop the empty-block checks from passing trivially.
    auto loud = makeSine (2, 4800, 48000.0, 1000.0, 0.9f);
    process (processor, loud, 512);
    ASSERT_GT (processor.meterInputLeftDb.load(), -3.0f);
    ASSERT_GT (processor.meterGainReductionLeftDb.load(), 1.0f);

    // A zero-length block must still publish: level meters return to their floors and gain
    // reduction to 0.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.meterInputLeftDb.load(), MeterScale::levelFloorDb);
    EXPECT_EQ (processor.meterInputRightDb.load(), MeterScale::levelFloorDb);
    EXPECT_EQ (processor.meterOutputLeftDb.load(), MeterScale::levelFloorDb);
    EXPECT_EQ (processor.meterOutputRightDb.load(), MeterScale::levelFloorDb);
    EXPECT_EQ (processor.meterGainReductionLeftDb.load(), 0.0f);
    EXPECT_EQ (processor.meterGainReductionRightDb.load(), 0.0f);
}

TEST (Meters, BypassShowsTheDelayedInputAndNoReduction)
{
    const struct
    {
        const char* name;
        float left, right;                 // square-wave amplitudes
        float inputLeftDb, inputRightDb;   // the input meters stop at +12 dBFS
        float outputLeftDb, outputRightDb; // the bypassed output meters do not
    } cases[] = {
        // 0.5 and 0.25: -6.02 and -12.04 dBFS.
        { "moderate", 0.5f, 0.25f, -6.02f, -12.04f, -6.02f, -12.04f },
        // 7.943 and 4.5: +18 and +13.06 dBFS, above the engine's published ceiling.
        { "hot", 7.943f, 4.5f, 12.0f, 12.0f, 18.0f, 13.06f },
    };

    for (const auto& c : cases)
    {
        TamberAudioProcessor processor;
        setParameter (processor, "threshold", -36.0f);
        prepare (processor, 48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 4096);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Alternating sign gives every sample the same magnitude, so the reading in dB is the
            // amplitude's, 20 * log10 (0.5) = -6.02 for example.
            const float sign = i % 2 == 0 ? 1.0f : -1.0f;
            buffer.setSample (0, i, sign * c.left);
            buffer.setSample (1, i, sign * c.right);
        }
        // One bypassed 4096-sample block; the threshold of -36 dB would compress these levels if
        // processed, so zero reduction comes from bypass.
        process (processor, buffer, 4096, true);

        EXPECT_NEAR (processor.meterInputLeftDb.load(), c.inputLeftDb, 0.01f) << c.name;
        EXPECT_NEAR (processor.meterInputRightDb.load(), c.inputRightDb, 0.01f) << c.name;
        EXPECT_NEAR (processor.meterOutputLeftDb.load(), c.outputLeftDb, 0.01f) << c.name;
        EXPECT_NEAR (processor.meterOutputRightDb.load(), c.outputRightDb, 0.01f) << c.name;
        EXPECT_EQ (processor.meterGainReductionLeftDb.load(), 0.0f) << c.name;
        EXPECT_EQ (processor.meterGainReductionRightDb.load(), 0.0f) << c.name;
    }
}

TEST (Meters, MonoMirrorsTheLeftChannel)
{
    TamberAudioProcessor processor;
    setParameter (processor, "threshold", -30.0f);
    prepare (processor, 48000.0, 512, 1);
    auto buffer = makeProgramme (1, 4800, 48000.0);
    process (processor, buffer, 512);

    // With one channel the right-hand meters copy the left ones; gain reduction above zero keeps
    // the equality from being a trivial 0 = 0.
    EXPECT_EQ (processor.meterChannelCount.load(), 1);
    EXPECT_EQ (processor.meterInputLeftDb.load(), processor.meterInputRightDb.load());
    EXPECT_EQ (processor.meterOutputLeftDb.load(), processor.meterOutputRightDb.load());
    EXPECT_EQ (processor.meterGainReductionLeftDb.load(), processor.meterGainReductionRightDb.load());
    EXPECT_GT (processor.meterGainReductionLeftDb.load(), 0.0f);
}
