#include "EngineRenders.h"
#include "dsp/FourEngineCompressor.h"
#include "reference/FourEngineCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

// The engine on its own maths kernels against the plain engine built with the C library's: not
// sample for sample, since the kernels round differently, but as a level. On the test programme
// the two differ by float rounding (about -135 dB, a few units in the last place per sample) in
// every engine but "ALL IN". There the one-pole coefficients recomputed per sample matter: a
// coefficient near 1 that rounds a unit apart moves its time constant by a few parts in ten
// thousand, and "ALL IN", which detects after its own gain, carries that round its loop (about
// -97 dB). Its largest difference, some 5e-5, is where a hold decision at a near-tie (a value
// just over or just under the one it is compared with) goes the other way in the two engines.
//
// The bounds leave a margin of 10 dB or more and a factor of about 5 over what is measured, and
// little more, so that a kernel with one coefficient off by 0.1 % fails them: the exponential's
// linear term puts every row at -67 to -80 dB, the tanh's cubic term every row but "ALL IN" at -97
// to -108 dB. (The unit tests of the kernels hold each to its accuracy far more tightly.)
namespace
{
using namespace EngineRenders;

struct LevelCase
{
    const char* name;
    RatioStep ratioStep;
    float harmPercent;
    bool autoMakeup;
    float makeupDb;
    double boundDb; // for the difference's level below the plain output
    double boundLargest; // for the largest difference, of max(1, |sample|)
};

void PrintTo (const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

ParameterSnapshot snapshotFor (const LevelCase& c)
{
    ParameterSnapshot snapshot;
    snapshot.thresholdDb = -24.0f;
    snapshot.attackMs = 5.0f;
    setRatioStep (snapshot, c.ratioStep);
    snapshot.harmAmount = 0.8f * c.harmPercent / 100.0f;
    snapshot.autoMakeup = c.autoMakeup;
    snapshot.makeupDb = c.makeupDb;
    snapshot.width = 1.25f;
    return snapshot;
}

struct Difference
{
    double levelDb; // the difference's energy over the plain output's, in dB
    double largest; // per sample, of max(1, |sample|) as in the equivalence tests
    int largestAt;
};

Difference differenceBetween (const juce::AudioBuffer<float>& fast, const juce::AudioBuffer<float>& plain)
{
    double differenceEnergy = 0.0, signalEnergy = 0.0;
    Difference d { 0.0, 0.0, 0 };
    for (int ch = 0; ch < plain.getNumChannels(); ++ch)
    {
        for (int i = 0; i < plain.getNumSamples(); ++i)
        {
            const double expected = plain.getSample (ch, i);
            const double difference = (double) fast.getSample (ch, i) - expected;
            differenceEnergy += difference * difference;
            signalEnergy += expected * expected;
            const double relative = std::abs (difference) / std::max (1.0, std::abs (expected));
            if (relative > d.largest)
            {
                d.largest = relative;
                d.largestAt = i;
            }
        }
    }
    d.levelDb = 10.0 * std::log10 (std::max (differenceEnergy, 1.0e-300) / signalEnergy);
    return d;
}

class KernelLevel : public testing::TestWithParam<LevelCase>
{
};

TEST_P (KernelLevel, TheEngineStaysWithinItsBoundOfTheCLibrarysResult)
{
    constexpr double rate = 48000.0;
    const auto& c = GetParam();
    const auto snapshot = snapshotFor (c);
    const auto fixed = [&] (double) { return snapshot; };
    const auto input = programme (rate);

    const auto fast = render<FourEngineCompressor> (input, fixed, rate, 2, { 512 }).output;
    const auto plain = render<reference::FourEngineCompressor<MathKernels::Library>> (input, fixed, rate, 2, { 512 }).output;
    const auto d = differenceBetween (fast, plain);

    testing::Test::RecordProperty ("differenceDb", testing::PrintToString (d.levelDb));
    testing::Test::RecordProperty ("largestDifference", testing::PrintToString (d.largest));
    EXPECT_LE (d.levelDb, c.boundDb);
    EXPECT_LE (d.largest, c.boundLargest) << "at " << d.largestAt / rate << " s";

    // A difference far down would also be measured against silence.
    EXPECT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.5f);
}

constexpr double roundingDb = -120.0, roundingLargest = 1.0e-5;
constexpr double allInDb = -85.0, allInLargest = 1.0e-3;

const LevelCase levelCases[] = {
    { "UnityHarm0", unity, 0.0f, true, 0.0f, roundingDb, roundingLargest },
    { "UnityHarm100", unity, 100.0f, true, 0.0f, roundingDb, roundingLargest },
    { "StandardHarm0", fourToOne, 0.0f, true, 0.0f, roundingDb, roundingLargest },
    { "StandardHarm100", fourToOne, 100.0f, true, 0.0f, roundingDb, roundingLargest },
    { "NinetyNineHarm0", ninetyNine, 0.0f, true, 0.0f, roundingDb, roundingLargest },
    { "NinetyNineHarm100", ninetyNine, 100.0f, true, 0.0f, roundingDb, roundingLargest },
    { "AllInHarm0", allIn, 0.0f, true, 0.0f, allInDb, allInLargest },
    { "AllInHarm100", allIn, 100.0f, true, 0.0f, allInDb, allInLargest },
    // Manual makeup far up with the limiter off: the largest differences sit above full scale.
    { "StandardManualMakeupPlus24", fourToOne, 50.0f, false, 24.0f, roundingDb, roundingLargest },
    { "AllInManualMakeupPlus24", allIn, 50.0f, false, 24.0f, allInDb, allInLargest },
};

INSTANTIATE_TEST_SUITE_P (EveryEngine, KernelLevel, testing::ValuesIn (levelCases),
                          [] (const auto& row) { return std::string (row.param.name); });
} // namespace
