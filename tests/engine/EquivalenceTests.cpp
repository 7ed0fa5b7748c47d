#include "EngineRenders.h"
#include "FloatBits.h"
#include "SimdLevelNames.h"
#include "dsp/FourEngineCompressor.h"
#include "reference/FourEngineCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

// The optimised engine against the plain one kept in reference/, built with the same maths
// kernels: the same settings and the same programme through both, sample by sample. That holds
// every restructuring of the optimised engine to the plain formulas; what the kernels themselves
// change is measured against the C library in KernelLevelTests.cpp. The tolerance, 1e-6 of full
// scale, is far below anything audible (-120 dBFS) and well above float rounding at full scale
// (6e-8). Above full scale (manual makeup can put the wet signal 25 dB over) it is 1e-6 of the
// sample itself, since one unit of float rounding alone is 1e-6 at a level of 8.
namespace
{
using namespace EngineRenders;

constexpr double tolerance = 1.0e-6;

// Renders through both engines and checks the optimised one against the plain one: the largest
// reduction of every sub-block exactly (the dynamics take the same kernel calls in the same
// order), every sample within the tolerance.
void expectEquivalentRenders (const juce::AudioBuffer<float>& input, const Automation& snapshotAt, double rate,
                              int numChannels, const std::vector<int>& blockSizes)
{
    const auto optimisedRender = render<FourEngineCompressor> (input, snapshotAt, rate, numChannels, blockSizes);
    const auto plainRender = render<reference::FourEngineCompressor<MathKernels::Engine>> (input, snapshotAt, rate, numChannels, blockSizes);
    const auto& optimised = optimisedRender.output;
    const auto& plain = plainRender.output;

    EXPECT_EQ (optimisedRender.reductionMeters, plainRender.reductionMeters);

    double largest = 0.0, largestRelativeToScale = 0.0;
    int where = 0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double expected = plain.getSample (ch, i);
            const double difference = std::abs ((double) optimised.getSample (ch, i) - expected);
            largest = std::max (largest, difference);
            const double relative = difference / std::max (1.0, std::abs (expected));
            if (relative > largestRelativeToScale)
            {
                largestRelativeToScale = relative;
                where = i;
            }
        }
    }

    testing::Test::RecordProperty ("maxAbsDifference", testing::PrintToString (largest));
    EXPECT_LE (largestRelativeToScale, tolerance) << "at sample " << where;

    // A difference of zero would also pass if both engines produced silence.
    EXPECT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.5f);
}

struct EquivalenceCase
{
    std::string name;
    RatioStep ratioStep;
    float harmPercent;
    double rate;
    bool autoMakeup = true;
    float makeupDb = 0.0f;
    int numChannels = 2;
    int blockSize = 512;
    bool rmsAutoReleaseSidechain = false;
};

ParameterSnapshot snapshotFor (const EquivalenceCase& c)
{
    ParameterSnapshot snapshot;
    snapshot.thresholdDb = -24.0f;
    snapshot.attackMs = 5.0f;
    setRatioStep (snapshot, c.ratioStep);
    snapshot.harmAmount = 0.8f * c.harmPercent / 100.0f;
    snapshot.autoMakeup = c.autoMakeup;
    snapshot.makeupDb = c.makeupDb;
    snapshot.width = 1.25f;
    if (c.rmsAutoReleaseSidechain)
    {
        snapshot.rmsDetector = true;
        snapshot.autoRelease = true;
        snapshot.sidechainHpHz = 150.0f;
        snapshot.mix = 0.6f;
    }
    return snapshot;
}

void PrintTo (const EquivalenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Equivalence : public testing::TestWithParam<EquivalenceCase>
{
};

TEST_P (Equivalence, OptimisedEngineMatchesThePlainOne)
{
    const auto& c = GetParam();
    const auto snapshot = snapshotFor (c);
    expectEquivalentRenders (programme (c.rate), [&] (double) { return snapshot; }, c.rate, c.numChannels,
                             { c.blockSize });
}

std::vector<EquivalenceCase> everyEngineHarmAndRate()
{
    std::vector<EquivalenceCase> cases;
    const std::pair<const char*, RatioStep> engines[] = {
        { "Unity", unity }, { "Standard", fourToOne }, { "NinetyNine", ninetyNine }, { "AllIn", allIn }
    };
    const std::pair<const char*, double> rates[] = { { "44k", 44100.0 }, { "48k", 48000.0 }, { "96k", 96000.0 } };

    for (const auto& [engineName, ratioStep] : engines)
        for (const float harm : { 0.0f, 100.0f })
            for (const auto& [rateName, rate] : rates)
                cases.push_back ({ std::string (engineName) + "Harm" + std::to_string ((int) harm) + "At" + rateName,
                                   ratioStep, harm, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryEngine, Equivalence, testing::ValuesIn (everyEngineHarmAndRate()),
                          [] (const auto& row) { return row.param.name; });

// Settings that take other branches: manual makeup far up with the limiter off (with "ALL IN" too,
// whose shaper carries a unit of rounding furthest), RMS detection
// with AUTO release and the sidechain filter at 60 % mix, mono, and host blocks that do not
// divide the internal chunking.
INSTANTIATE_TEST_SUITE_P (
    OtherPaths, Equivalence,
    testing::Values (EquivalenceCase { "ManualMakeupPlus24", fourToOne, 50.0f, 48000.0, false, 24.0f },
                     EquivalenceCase { "AllInManualMakeupPlus24", allIn, 50.0f, 48000.0, false, 24.0f },
                     EquivalenceCase { "RmsAutoReleaseSidechainMix", ninetyNine, 100.0f, 48000.0, true, 0.0f, 2, 512, true },
                     EquivalenceCase { "Mono", allIn, 100.0f, 44100.0, true, 0.0f, 1 },
                     EquivalenceCase { "OddBlocks", allIn, 100.0f, 48000.0, true, 0.0f, 2, 333 },
                     EquivalenceCase { "SingleSampleBlocks", fourToOne, 100.0f, 48000.0, true, 0.0f, 2, 1 }),
    [] (const auto& row) { return row.param.name; });

// Settings that move while the render runs, the way a host's automation and a user's clicks move
// them: every continuous control swept, the engine and the makeup mode switched mid-render, the
// synced release following a tempo change, at every rate the plug-in meets, in mono, and in host
// blocks of odd sizes. The material is the demo's loud chorus and the noise bursts, short enough
// that the plain engine renders it in about a second at 192 kHz.
struct AutomatedCase
{
    const char* name;
    double rate;
    int numChannels;
    std::vector<int> blockSizes; // in turn
    Automation snapshotAt;
};

void PrintTo (const AutomatedCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::AudioBuffer<float> chorusAndBursts (double rate)
{
    constexpr double seconds = 4.0;
    const auto full = programme (rate);
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> excerpt (2, length);
    for (int ch = 0; ch < 2; ++ch)
        excerpt.copyFrom (ch, 0, full, ch, full.getNumSamples() - length, length);
    return excerpt;
}

// A ramp from `from` to `to` over the render, and one that goes there and back.
float sweep (double progress, float from, float to)
{
    return from + (float) progress * (to - from);
}

float thereAndBack (double progress, float from, float to)
{
    return sweep (1.0 - std::abs (2.0 * progress - 1.0), from, to);
}

// The standard engine's ratios from 1.5:1 to 20:1, jumping from step to step as a host that
// automates the ratio choice moves them.
float standardRatioAt (double progress)
{
    constexpr float ratios[] = { 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 20.0f };
    constexpr int stepCount = (int) std::size (ratios);
    return ratios[std::min ((int) (progress * stepCount), stepCount - 1)];
}

// Standard 4:1, "99:1", "ALL IN", standard again: each a quarter of the render.
ParameterSnapshot withEngineSwitched (ParameterSnapshot snapshot, double progress)
{
    constexpr RatioStep steps[] = { fourToOne, ninetyNine, allIn, fourToOne };
    setRatioStep (snapshot, steps[std::min ((int) (progress * 4.0), 3)]);
    return snapshot;
}

ParameterSnapshot baseSnapshot()
{
    ParameterSnapshot snapshot;
    snapshot.thresholdDb = -24.0f;
    snapshot.attackMs = 5.0f;
    snapshot.width = 1.25f;
    snapshot.harmAmount = 0.4f;
    snapshot.autoMakeup = true;
    return snapshot;
}

ParameterSnapshot continuousControlsSwept (double progress)
{
    auto snapshot = baseSnapshot();
    snapshot.thresholdDb = sweep (progress, -36.0f, -6.0f);
    snapshot.ratio = standardRatioAt (progress);
    snapshot.mix = thereAndBack (progress, 1.0f, 0.3f);
    snapshot.harmAmount = thereAndBack (progress, 0.0f, 0.8f);
    return snapshot;
}

// Automatic makeup on and off five times, manual makeup +6 dB in between.
ParameterSnapshot engineAndMakeupSwitched (double progress)
{
    auto snapshot = withEngineSwitched (baseSnapshot(), progress);
    snapshot.autoMakeup = (int) (progress * 10.0) % 2 == 0;
    snapshot.makeupDb = 6.0f;
    return snapshot;
}

// A sixteenth note at the host's tempo, which drops from 128 to 87 BPM halfway.
ParameterSnapshot tempoSyncedRelease (double progress)
{
    auto snapshot = baseSnapshot();
    const float bpm = progress < 0.5 ? 128.0f : 87.0f;
    snapshot.releaseMs = 60000.0f / bpm * 0.25f;
    return snapshot;
}

ParameterSnapshot allInWithThresholdSwept (double progress)
{
    auto snapshot = baseSnapshot();
    snapshot.ratioMode = RatioMode::allIn;
    snapshot.ratio = 99.0f;
    snapshot.thresholdDb = sweep (progress, -30.0f, -10.0f);
    return snapshot;
}

ParameterSnapshot ninetyNineWithHarmSwept (double progress)
{
    auto snapshot = baseSnapshot();
    snapshot.ratioMode = RatioMode::ninetyNine;
    snapshot.ratio = 99.0f;
    snapshot.harmAmount = sweep (progress, 0.8f, 0.0f);
    return snapshot;
}

class EquivalenceUnderAutomation : public testing::TestWithParam<AutomatedCase>
{
};

TEST_P (EquivalenceUnderAutomation, OptimisedEngineMatchesThePlainOne)
{
    const auto& c = GetParam();
    expectEquivalentRenders (chorusAndBursts (c.rate), c.snapshotAt, c.rate, c.numChannels, c.blockSizes);
}

// Every instruction-set variant of the vector loops (the compressor's conversions, the colour
// stage, the limiter's interpolation) renders bit for bit like the baseline one: the levels share
// one arithmetic.
TEST_P (EquivalenceUnderAutomation, EveryInstructionSetRendersBitForBitAlike)
{
    const auto& c = GetParam();
    const auto input = chorusAndBursts (c.rate);
    const auto renderAt = [&] (SimdLevel level)
    {
        return render<FourEngineCompressor> (input, c.snapshotAt, c.rate, c.numChannels, c.blockSizes,
                                             [level] (FourEngineCompressor& engine) { engine.setSimdLevel (level); });
    };

    const auto baseline = renderAt (SimdLevel::baseline);
    for (const auto level : simd::availableLevels())
    {
        const auto rendered = renderAt (level);
        EXPECT_EQ (rendered.reductionMeters, baseline.reductionMeters) << simd::levelName (level);
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits (rendered.output.getSample (ch, i), baseline.output.getSample (ch, i)))
                    << simd::levelName (level) << ", channel " << ch << ", sample " << i << ": "
                    << rendered.output.getSample (ch, i) << " instead of " << baseline.output.getSample (ch, i);
    }
}

INSTANTIATE_TEST_SUITE_P (
    MovingSettings, EquivalenceUnderAutomation,
    testing::Values (AutomatedCase { "ThresholdRatioMixHarmSweptAt48k", 48000.0, 2, { 512 }, continuousControlsSwept },
                     AutomatedCase { "EngineAndAutoMakeupSwitchedAt44k", 44100.0, 2, { 512 }, engineAndMakeupSwitched },
                     AutomatedCase { "TempoSyncedReleaseAt96k", 96000.0, 2, { 512 }, tempoSyncedRelease },
                     AutomatedCase { "AllInAt22k", 22050.0, 2, { 256 }, allInWithThresholdSwept },
                     AutomatedCase { "NinetyNineAt192k", 192000.0, 2, { 1024 }, ninetyNineWithHarmSwept },
                     AutomatedCase { "MonoStandardSwept", 48000.0, 1, { 512 }, continuousControlsSwept },
                     AutomatedCase { "OddBlocksWithEngineSwitched", 48000.0, 2, { 1, 17, 333, 1000, 64, 255 },
                                     engineAndMakeupSwitched }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
