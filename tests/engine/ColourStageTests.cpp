#include "FloatBits.h"
#include "SimdLevelNames.h"
#include "dsp/colour/ColourShaper.h"
#include "dsp/colour/ColourStage.h"
#include "dsp/maths/FastMath.h"
#include "reference/colour/ColourStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int blockSize = 512;

struct ColourRig
{
    ColourStage stage;
    juce::AudioBuffer<float> reduction { 2, blockSize };
    std::vector<float> harm, attack;

    ColourRig (double sampleRate, float reductionDb, float harmAmount)
        : harm ((size_t) blockSize, harmAmount), attack ((size_t) blockSize, 8.0f)
    {
        stage.prepare (sampleRate, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (reduction.getWritePointer (ch), reductionDb, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer, RatioMode ratioMode = RatioMode::standard)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            stage.applyNonlinearColourStage (view, reduction, harm, attack, buffer.getNumChannels(), n, 0.34f, ratioMode);
        }
    }
};

juce::AudioBuffer<float> noise (int numSamples, float level, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

double magnitudeDb (const DoubleBiquad& f, double hz, double rate)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    const auto h = (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

// The soft clip that ends the shaper, lane by lane as the shaper runs it.
TEST (ColourShaper, SoftClipIsBoundedWhateverComesIn)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static_assert (simd::lanes == 8);
    const simd::Floats y { 0.5f, 1.5f, 10.0f, 1.0e30f, -3.0f, -1.0e30f, infinity, nan };
    const auto clipped = ColourShaper::softClipOf (y);

    // 1.4 - 0.085 * 1.4^3 = 1.16676
    for (int lane = 0; lane < 6; ++lane)
        EXPECT_LE (std::abs (clipped[lane]), 1.16676f) << y[lane];

    EXPECT_FLOAT_EQ (clipped[0], 0.46f - 0.085f * 0.46f * 0.46f * 0.46f); // below the limit: a gentle curve
    EXPECT_FLOAT_EQ (clipped[3], 1.16676f);
    EXPECT_FLOAT_EQ (clipped[5], -1.16676f);
    EXPECT_EQ (clipped[6], 0.0f);
    EXPECT_EQ (clipped[7], 0.0f);
}

TEST (ColourStage, SilenceAfterSettlingIsExactlyZero)
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread
    for (const auto mode : { RatioMode::standard, RatioMode::ninetyNine, RatioMode::allIn })
    {
        ColourRig rig (48000.0, 6.0f, 0.8f);
        auto loud = noise (48000, 0.9f, engineIndex (mode));
        rig.process (loud, mode);

        // The slowest state, the 10 Hz bell, needs about nine seconds to fall below float range.
        auto silence = juce::AudioBuffer<float> (2, 20 * 48000);
        silence.clear();
        rig.process (silence, mode);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = silence.getNumSamples() - 4800; i < silence.getNumSamples(); ++i)
                ASSERT_EQ (silence.getSample (ch, i), 0.0f) << "mode " << engineIndex (mode) << ", sample " << i;
    }
}

TEST (ColourStage, WithoutHarmTheFiltersContributeNothing)
{
    // Two stages whose harmonic and tilt filters hold very different states: one has been
    // playing with harm fully up. Once the shaper's own short memory has passed, harm 0 makes
    // them agree, because only the shaper and the soft clip act.
    ColourRig warmed (48000.0, 6.0f, 0.8f), fresh (48000.0, 6.0f, 0.0f);
    auto a = noise (48000, 0.7f, 1);
    auto b = a;
    warmed.process (a);
    fresh.process (b);
    ASSERT_GT (std::abs (a.getSample (0, 40000) - b.getSample (0, 40000)), 1e-4f);

    std::fill (warmed.harm.begin(), warmed.harm.end(), 0.0f);
    auto c = noise (24000, 0.7f, 2);
    auto d = c;
    warmed.process (c);
    fresh.process (d);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 4800; i < c.getNumSamples(); ++i)
            ASSERT_NEAR (c.getSample (ch, i), d.getSample (ch, i), 1e-6f) << "sample " << i;
}

TEST (ColourStage, HarmonicAndTiltFiltersKeepRunningWhileHarmIsZero)
{
    // At harm 0 the filters add nothing, but their states follow the signal all the same, so that
    // harm, when it rises, brings them in settled rather than from wherever they stopped.
    ColourRig rig (48000.0, 6.0f, 0.0f);
    auto a = noise (4800, 0.7f, 3);
    rig.process (a);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& channel = rig.stage.getChannel (ch);
        const auto& glue = channel.glue.filters;
        for (const auto* filter : { &glue.highPassIn, &glue.lowPassIn, &glue.highPassOut, &glue.lowPassOut,
                                    &channel.lowBell, &channel.highShelf })
            EXPECT_NE (filter->y1, 0.0) << "channel " << ch;
    }
}

// Every instruction-set variant of the stage colours bit for bit like the baseline one: same
// arithmetic, no fused multiply-add. Blocks of uneven length put chunk and vector ends in many
// places; the reduction, harm and attack move, and harm rests at 0 for a while, which takes the
// shortcut past the tanh layer.
namespace
{
struct EngineCase
{
    const char* name;
    RatioMode ratioMode;
    int numChannels;
};

void PrintTo (const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourStageLevels : public testing::TestWithParam<EngineCase>
{
};

juce::AudioBuffer<float> colourAtLevel (SimdLevel level, const EngineCase& c, const juce::AudioBuffer<float>& input)
{
    constexpr int blockSizes[] = { 512, 37, 200, 1, 129 };
    ColourStage stage;
    stage.setSimdLevel (level);
    stage.prepare (48000.0, blockSize);

    auto output = input;
    juce::AudioBuffer<float> reduction (2, blockSize);
    std::vector<float> harm ((size_t) blockSize), attack ((size_t) blockSize);
    for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
    {
        const int n = std::min (blockSizes[block % 5], output.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
        {
            const int t = start + i;
            const float phase = (float) t / (float) output.getNumSamples();
            for (int ch = 0; ch < 2; ++ch)
                reduction.setSample (ch, i, 18.0f * std::abs (std::sin (0.002f * (float) t + (float) ch)));
            harm[(size_t) i] = phase < 0.3f ? 0.0f : 0.8f * phase;
            attack[(size_t) i] = 0.05f + 60.0f * phase;
        }
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), c.numChannels, start, n);
        stage.applyNonlinearColourStage (view, reduction, harm, attack, c.numChannels, n, 0.4f, c.ratioMode);
        start += n;
    }
    return output;
}
} // namespace

TEST_P (ColourStageLevels, EveryInstructionSetColoursBitForBitAlike)
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread
    const auto& c = GetParam();
    auto input = noise (24000, 0.9f, 7);
    input.applyGainRamp (0, input.getNumSamples(), 0.1f, 1.5f);

    const auto baseline = colourAtLevel (SimdLevel::baseline, c, input);
    for (const auto level : simd::availableLevels())
    {
        const auto output = colourAtLevel (level, c, input);
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits (output.getSample (ch, i), baseline.getSample (ch, i)))
                    << simd::levelName (level) << ", channel " << ch << ", sample " << i;
    }
}

const EngineCase levelCases[] = {
    { "StandardStereo", RatioMode::standard, 2 }, { "NinetyNineStereo", RatioMode::ninetyNine, 2 },
    { "AllInStereo", RatioMode::allIn, 2 },       { "StandardMono", RatioMode::standard, 1 },
    { "NinetyNineMono", RatioMode::ninetyNine, 1 }, { "AllInMono", RatioMode::allIn, 1 },
};

INSTANTIATE_TEST_SUITE_P (Engines, ColourStageLevels, testing::ValuesIn (levelCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// Harm comes and goes in bursts of every length from one sample up, gliding while it is on, so
// that the harmonic layer and the tilt come in and go out anywhere in a chunk, in blocks of one
// sample and of many; the stage must colour as the plain one does, sample by sample.
namespace
{
class ColourStageHarmBursts : public testing::TestWithParam<EngineCase>
{
};

// Base-rate sample t lies in a burst of harm when its place in a period of 97 samples comes
// before the burst's length, which grows from 1 to 40 samples from one period to the next.
float harmInBursts (int t)
{
    constexpr int period = 97, longestBurst = 40;
    const int burstLength = 1 + (t / period) % longestBurst;
    if (t % period >= burstLength)
        return 0.0f;
    return 0.8f * (0.2f + 0.8f * std::abs (std::sin (0.01f * (float) t)));
}

template <typename Stage>
juce::AudioBuffer<float> colourInHarmBursts (const EngineCase& c, const juce::AudioBuffer<float>& input)
{
    constexpr int blockSizes[] = { 512, 37, 200, 1, 1, 1, 129 };
    Stage stage;
    stage.prepare (48000.0, blockSize);

    auto output = input;
    juce::AudioBuffer<float> reduction (2, blockSize);
    std::vector<float> harm ((size_t) blockSize), attack ((size_t) blockSize, 8.0f);
    for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
    {
        const int n = std::min (blockSizes[block % 7], output.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
        {
            const int t = start + i;
            for (int ch = 0; ch < 2; ++ch)
                reduction.setSample (ch, i, 12.0f * std::abs (std::sin (0.003f * (float) t + (float) ch)));
            harm[(size_t) i] = harmInBursts (t);
        }
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), c.numChannels, start, n);
        stage.applyNonlinearColourStage (view, reduction, harm, attack, c.numChannels, n, 0.4f, c.ratioMode);
        start += n;
    }
    return output;
}
} // namespace

TEST_P (ColourStageHarmBursts, ColoursLikeThePlainStage)
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread
    const auto& c = GetParam();
    const auto input = noise (48000, 0.8f, 11);

    const auto optimised = colourInHarmBursts<ColourStage> (c, input);
    const auto plain = colourInHarmBursts<reference::ColourStage<MathKernels::Engine>> (c, input);
    for (int ch = 0; ch < c.numChannels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (optimised.getSample (ch, i), plain.getSample (ch, i), 1.0e-6f) << "channel " << ch << ", sample " << i;
}

const EngineCase burstCases[] = {
    { "StandardStereo", RatioMode::standard, 2 },
    { "AllInStereo", RatioMode::allIn, 2 },
    { "StandardMono", RatioMode::standard, 1 },
};

INSTANTIATE_TEST_SUITE_P (Engines, ColourStageHarmBursts, testing::ValuesIn (burstCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (ColourStage, TiltFiltersMatchTheirDesignAtHighRates)
{
    // Combined low-bell and high-shelf response with harm fully up, at the oversampled rates of
    // 44.1 and 48 kHz.
    const struct
    {
        double hz, db;
    } response[] = { { 10, 6.0 }, { 20, 5.7 }, { 50, 3.9 }, { 100, 1.9 },
                     { 1000, 0.1 }, { 5000, 1.2 }, { 10000, 3.0 }, { 20000, 5.0 } };

    for (const double baseRate : { 44100.0, 48000.0 })
    {
        ColourStage stage;
        stage.prepare (baseRate, blockSize);
        const auto& channel = stage.getChannel (0);
        for (const auto& point : response)
        {
            const double db = magnitudeDb (channel.lowBell, point.hz, 2 * baseRate)
                              + magnitudeDb (channel.highShelf, point.hz, 2 * baseRate);
            EXPECT_NEAR (db, point.db, 0.2) << point.hz << " Hz at " << 2 * baseRate << " Hz";
        }
    }
}

// tanh over vectors of doubles, the harmonic layer's (tollovane_fastmath_bench times it against the
// float kernel too). Rounded once to float, it must give the double library's result rounded once,
// but for a rare input whose exact value lies within its tiny error of a rounding boundary.
namespace
{
struct ShaperFunction
{
    const char* name;
    simd::Doubles (*vector) (simd::Doubles);
    double (*plain) (double);
};

void PrintTo (const ShaperFunction& f, std::ostream* os)
{
    *os << f.name;
}

const ShaperFunction shaperFunctions[] = {
    { "Tanh", [] (simd::Doubles x) { return FastMath::tanhInDouble (x); }, [] (double x) { return std::tanh (x); } },
};

class ShaperFunctionRounding : public testing::TestWithParam<ShaperFunction>
{
};

float nextFloatUp (float x)
{
    return std::nextafter (x, std::numeric_limits<float>::infinity());
}
} // namespace

TEST_P (ShaperFunctionRounding, RoundsToFloatLikeTheDoubleLibrary)
{
    // Every 128th float from 1e-4 to 30 with both signs (about 1.8 million inputs): the shaper's
    // arguments stay well inside that. The approximation's relative error is below 1e-11, so its
    // float rounding can only differ from the double library's where the exact value lies within
    // about 1e-11 of a rounding boundary: about 2 in a million of the inputs; 10 in a million
    // leaves room without letting a systematic fault through.
    const auto& f = GetParam();
    constexpr int stride = 128;
    int inputs = 0, differing = 0;
    double largestRelativeError = 0.0;

    std::vector<float> batch;
    const auto check = [&]
    {
        for (size_t first = 0; first + simd::lanes <= batch.size(); first += simd::lanes)
        {
            simd::Floats x;
            std::memcpy (&x, batch.data() + first, sizeof x);
            const auto wide = f.vector (simd::toDoubles (x));
            const auto rounded = simd::toFloats (wide);
            for (int lane = 0; lane < simd::lanes; ++lane)
            {
                const double exact = f.plain ((double) x[lane]);
                const float plainRounded = (float) exact, vectorRounded = rounded[lane];
                largestRelativeError = std::max (largestRelativeError, std::abs (wide[lane] - exact) / std::abs (exact));
                if (! sameBits (vectorRounded, plainRounded))
                {
                    ++differing;
                    const bool oneUnitApart = sameBits (vectorRounded, nextFloatUp (plainRounded))
                                              || sameBits (plainRounded, nextFloatUp (vectorRounded));
                    ASSERT_TRUE (oneUnitApart) << f.name << " (" << x[lane] << ") differs by more than one unit";
                }
                ++inputs;
            }
        }
        batch.clear();
    };

    for (float x = 1.0e-4f; x < 30.0f;)
    {
        batch.push_back (x);
        batch.push_back (-x);
        if (batch.size() == 4096)
            check();
        for (int step = 0; step < stride; ++step)
            x = nextFloatUp (x);
    }
    check();

    ASSERT_GT (inputs, 1500000);
    EXPECT_LT (largestRelativeError, 1.0e-11);
    EXPECT_LE (differing, inputs / 100000) << differing << " of " << inputs;
}

INSTANTIATE_TEST_SUITE_P (VectorVersions, ShaperFunctionRounding, testing::ValuesIn (shaperFunctions),
                          [] (const auto& row) { return std::string (row.param.name); });
