#include "LoudnessMeter.h"
#include "SimdLevelNames.h"
#include "TruePeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// A stretch of steady sine at a peak level in dBFS.
struct Segment
{
    double peakDbfs;
    double seconds;
};

enum class Channels { mono, stereo, leftOnly };

// A sine running through the segments without a break in phase, so that a level change is a
// step of loudness and nothing else.
juce::AudioBuffer<float> sineSegments (Channels channels, double sampleRate, double hz, const std::vector<Segment>& segments)
{
    int total = 0;
    for (const auto& segment : segments)
        total += (int) std::lround (segment.seconds * sampleRate);

    juce::AudioBuffer<float> buffer (channels == Channels::mono ? 1 : 2, total);
    buffer.clear();
    int i = 0;
    for (const auto& segment : segments)
    {
        const double amplitude = std::pow (10.0, segment.peakDbfs / 20.0);
        for (const int end = i + (int) std::lround (segment.seconds * sampleRate); i < end; ++i)
        {
            const auto x = (float) (amplitude * std::sin (2.0 * pi * hz * i / sampleRate));
            buffer.setSample (0, i, x);
            if (channels == Channels::stereo)
                buffer.setSample (1, i, x);
        }
    }
    return buffer;
}

LoudnessMeter::Reading measure (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    LoudnessMeter meter (buffer.getNumChannels(), sampleRate);
    meter.process (buffer, buffer.getNumSamples());
    return meter.finish();
}

double decibels (double linear)
{
    return LoudnessMeter::decibels (linear);
}

struct LoudnessCase
{
    const char* name;
    Channels channels;
    double sampleRate;
    double hz;
    std::vector<Segment> segments;
    double integratedLufs;
    double rangeLu;
    double tolerance;
};

// BS.1770 loudness is -0.691 + 10 log10 (sum over channels of the mean square of the K-weighted
// signal). The K-weighting lifts 997 Hz by the 0.691 dB the constant takes away, so a sine of peak
// A there counts its mean square, A^2 / 2, per channel. Both channels at A = -23 dBFS peak:
// 10 log10 (2 * A^2 / 2) = 20 log10 A = -23 LUFS. One channel alone: 10 log10 (A^2 / 2) = -26.01.
//
// The gated cases are EBU Tech 3341's: blocks under -70 LUFS never count, and blocks more than
// 10 LU under the loudness of the rest do not count either. -36 next to 60 s of -23: the rest
// integrates to 10 log10 ((60 * 10^-2.3 + 20 * 10^-3.6) / 80) = -24.2 LUFS, which puts the gate at
// -34.2 and the -36 blocks under it; only the -23 blocks remain. The range gates 20 LU under
// instead, so there the -36 passages count: 13 LU.
//
// The range cases are EBU Tech 3342's: the spread between the 10th and the 95th percentile of the
// short-term loudness, so 20 s at one level and 20 s at another measure their difference. Both
// halves pass the gate and integrate to 10 log10 ((10^-2 + 10^-3) / 2) = -22.60 LUFS and
// 10 log10 ((10^-2 + 10^-1.5) / 2) = -16.82 LUFS.
//
// EBU's tolerance is 0.1 LU for the loudness and 1 LU for the range; the library does better.
const LoudnessCase loudnessCases[] = {
    { "StereoSineAtMinus23At44k", Channels::stereo, 44100.0, 997.0, { { -23.0, 20.0 } }, -23.0, 0.0, 0.02 },
    { "StereoSineAtMinus23At48k", Channels::stereo, 48000.0, 997.0, { { -23.0, 20.0 } }, -23.0, 0.0, 0.02 },
    { "StereoSineAtMinus23At96k", Channels::stereo, 96000.0, 997.0, { { -23.0, 20.0 } }, -23.0, 0.0, 0.02 },
    { "MonoSineCountsOneChannel", Channels::mono, 48000.0, 997.0, { { -23.0, 20.0 } }, -26.01, 0.0, 0.02 },
    { "LeftChannelAloneCountsAsMono", Channels::leftOnly, 48000.0, 997.0, { { -23.0, 20.0 } }, -26.01, 0.0, 0.02 },
    { "QuietPassagesFallUnderTheRelativeGate", Channels::stereo, 48000.0, 1000.0,
      { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0, 13.0, 0.1 },
    { "NearSilenceFallsUnderTheAbsoluteGate", Channels::stereo, 48000.0, 1000.0,
      { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0, 13.0, 0.1 },
    { "RangeOfTenLu", Channels::stereo, 48000.0, 1000.0, { { -20.0, 20.0 }, { -30.0, 20.0 } }, -22.60, 10.0, 0.1 },
    { "RangeOfFiveLu", Channels::stereo, 48000.0, 1000.0, { { -20.0, 20.0 }, { -15.0, 20.0 } }, -16.82, 5.0, 0.1 },
};

class KnownLoudness : public testing::TestWithParam<LoudnessCase>
{
};
} // namespace

TEST_P (KnownLoudness, MatchesTheArithmetic)
{
    const auto& c = GetParam();
    const auto reading = measure (sineSegments (c.channels, c.sampleRate, c.hz, c.segments), c.sampleRate);
    EXPECT_NEAR (reading.integratedLufs, c.integratedLufs, c.tolerance);
    EXPECT_NEAR (reading.loudnessRangeLu, c.rangeLu, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, KnownLoudness, testing::ValuesIn (loudnessCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
struct TruePeakCase
{
    const char* name;
    double sampleRate;
};

// 44.1 and 48 kHz are oversampled 4x, 96 kHz 2x.
const TruePeakCase truePeakCases[] = { { "At44k", 44100.0 }, { "At48k", 48000.0 }, { "At96k", 96000.0 } };

class TruePeak : public testing::TestWithParam<TruePeakCase>
{
};
} // namespace

TEST_P (TruePeak, FindsTheCrestBetweenTheSamplesOfAQuarterRateSine)
{
    // 0.5 sin(pi/2 n + pi/4) puts every sample at +-0.5 / sqrt 2 (-9.03 dBFS), an eighth of a
    // period from each crest at 0.5 (-6.02 dBTP). It fades in and out over 50 ms: a sine that
    // starts or stops abruptly overshoots its crest there, and so does any reconstruction of it.
    const double rate = GetParam().sampleRate;
    const int length = (int) rate, fadeLength = (int) (0.05 * rate);
    juce::AudioBuffer<float> sine (2, length);
    for (int i = 0; i < length; ++i)
    {
        const int fromEdge = std::min (i, length - 1 - i);
        const double fade = fromEdge < fadeLength ? 0.5 - 0.5 * std::cos (pi * fromEdge / fadeLength) : 1.0;
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, (float) (fade * 0.5 * std::sin (pi / 2 * i + pi / 4)));
    }

    const auto reading = measure (sine, rate);
    EXPECT_NEAR (decibels (reading.samplePeak), -9.03, 0.01);
    EXPECT_NEAR (decibels (reading.truePeak), -6.02, 0.05);
}

TEST_P (TruePeak, SeesACrestBetweenTheLastTwoSamples)
{
    // Two equal samples of 0.5 after silence: the band-limited signal through them peaks midway at
    // 0.5 * (sinc 0.5 + sinc 0.5) = 0.5 * 4 / pi = 0.637 (-3.92 dBTP). A short interpolator reads
    // a little less; one that never lets the stream's last samples through reads the 0.5 (-6.02).
    const double rate = GetParam().sampleRate;
    juce::AudioBuffer<float> stream (1, (int) (0.1 * rate));
    stream.clear();
    stream.setSample (0, stream.getNumSamples() - 2, 0.5f);
    stream.setSample (0, stream.getNumSamples() - 1, 0.5f);

    EXPECT_NEAR (decibels (measure (stream, rate).truePeak), -3.92, 0.2);
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, TruePeak, testing::ValuesIn (truePeakCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (LoudnessMeter, SilenceHasNoLoudnessAndNoPeak)
{
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    const auto reading = measure (silence, 48000.0);
    EXPECT_TRUE (std::isinf (reading.integratedLufs) && reading.integratedLufs < 0.0);
    EXPECT_DOUBLE_EQ (reading.loudnessRangeLu, 0.0);
    EXPECT_DOUBLE_EQ (reading.truePeak, 0.0);
    EXPECT_TRUE (std::isinf (decibels (reading.truePeak)));
}

TEST (LoudnessMeter, ReadsTheSameHoweverTheStreamIsCut)
{
    // Blocks of one sample, odd sizes, and one larger than the meter's own chunk of 4096 frames.
    auto signal = sineSegments (Channels::stereo, 48000.0, 3000.0, { { -10.0, 2.0 }, { -30.0, 2.0 }, { -3.0, 1.0 } });
    for (int i = 0; i < signal.getNumSamples(); ++i)
        signal.setSample (1, i, signal.getSample (1, i) * (float) std::cos (i * 0.001)); // the channels differ
    const auto whole = measure (signal, 48000.0);

    for (const int blockSize : { 1, 441, 4096, 10007 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        LoudnessMeter meter (2, 48000.0);
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, signal.getNumSamples() - start);
            const juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, n);
            meter.process (block, n);
        }
        const auto cut = meter.finish();
        EXPECT_EQ (cut.integratedLufs, whole.integratedLufs);
        EXPECT_EQ (cut.loudnessRangeLu, whole.loudnessRangeLu);
        EXPECT_EQ (cut.truePeak, whole.truePeak);
        EXPECT_EQ (cut.samplePeak, whole.samplePeak);
    }
}

TEST (LoudnessMeter, RefusesARateTheMethodHasNoFilterFor)
{
    EXPECT_THROW (LoudnessMeter (2, 10.0e6), std::runtime_error);
}

//==============================================================================
// The renderer's own true-peak meter repeats libebur128's interpolator: on any stream, cut into
// any blocks, it reads the library's true peak to the last bit.
namespace
{
struct EqualityCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    int blockSize;
    bool oversampled; // below 192 kHz
};

void PrintTo (const EqualityCase& c, std::ostream* os)
{
    *os << c.name;
}

class TruePeakAgainstTheLibrary : public testing::TestWithParam<EqualityCase>
{
};

double libraryTruePeak (const juce::AudioBuffer<float>& stream, double sampleRate)
{
    const int channels = stream.getNumChannels();
    auto* state = ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved ((size_t) (stream.getNumSamples() + 32) * (size_t) channels, 0.0f);
    for (int i = 0; i < stream.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) (i * channels + ch)] = stream.getSample (ch, i);
    ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / (size_t) channels);

    double largest = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double peak = 0.0;
        ebur128_true_peak (state, (unsigned int) ch, &peak);
        largest = std::max (largest, peak);
    }
    ebur128_destroy (&state);
    return largest;
}

// Noise, a quarter-rate sine whose samples all miss its crests by an eighth of a period (0.64 of
// a 0.9 crest), a sine near the band edge and clicks at the very end, each channel its own: the
// true peak lies well above every sample.
juce::AudioBuffer<float> testStream (int numChannels, double sampleRate, int seed)
{
    juce::Random random (seed);
    const int length = (int) (0.5 * sampleRate), third = length / 3;
    juce::AudioBuffer<float> stream (numChannels, length);
    stream.clear();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < third; ++i)
            stream.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
        for (int i = third; i < 2 * third; ++i)
            stream.setSample (ch, i, (float) (0.9 * std::sin (pi / 2 * i + pi / 4 + pi / 2 * ch)));
        const double hz = 0.45 * sampleRate - 1000.0 * ch;
        for (int i = 2 * third; i < length; ++i)
            stream.setSample (ch, i, (float) (0.6 * std::sin (2.0 * pi * hz * i / sampleRate + ch)));
        stream.setSample (ch, length - 1 - ch, -0.3f);
    }
    return stream;
}
} // namespace

TEST_P (TruePeakAgainstTheLibrary, ReadsTheLibrarysTruePeakBitForBit)
{
    const auto& c = GetParam();
    auto stream = testStream (c.numChannels, c.sampleRate, c.blockSize);
    const double expected = libraryTruePeak (stream, c.sampleRate);

    for (const auto level : simd::availableLevels())
    {
        SCOPED_TRACE (simd::levelName (level));
        TruePeakMeter meter (c.numChannels, c.sampleRate, level);
        for (int start = 0; start < stream.getNumSamples(); start += c.blockSize)
        {
            const int n = std::min (c.blockSize, stream.getNumSamples() - start);
            meter.process (juce::AudioBuffer<float> (stream.getArrayOfWritePointers(), c.numChannels, start, n), n);
        }
        meter.finish();

        EXPECT_EQ (meter.getTruePeak(), expected);
        if (c.oversampled)
            EXPECT_GT (expected, 1.3 * meter.getSamplePeak()) << "the stream should peak between its samples";
        else
            EXPECT_EQ (expected, meter.getSamplePeak());
    }
}

const EqualityCase equalityCases[] = {
    { "StereoAt44kIn512Blocks", 44100.0, 2, 512, true },
    { "StereoAt48kInOddBlocks", 48000.0, 2, 37, true },
    { "MonoAt48kInSingleSamples", 48000.0, 1, 1, true },
    { "StereoAt88kInLongBlocks", 88200.0, 2, 5000, true },
    { "StereoAt96kTwiceOversampled", 96000.0, 2, 512, true },
    { "MonoAt176kTwiceOversampled", 176400.0, 1, 333, true },
    { "StereoAt192kNotOversampled", 192000.0, 2, 512, false },
};

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, TruePeakAgainstTheLibrary, testing::ValuesIn (equalityCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
