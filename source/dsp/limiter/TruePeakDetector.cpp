#include "TruePeakDetector.h"

#include "dsp/maths/SimdVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Tables = TruePeakDetector::Tables;
using Workspace = TruePeakDetector::Workspace;

constexpr int filterLength = TruePeakDetector::filterLength;
constexpr int centreTap = TruePeakDetector::centreTap;
constexpr int centreTaps = TruePeakDetector::centreTaps;
constexpr int outerTaps = TruePeakDetector::outerTaps;
constexpr int historyLength = TruePeakDetector::historyLength;
// The bound is computed in double from sums of a few hundred terms; its rounding stays below
// 1e-13 of the largest alternating prefix sum. This margin covers that many times over.
constexpr double boundMargin = 1.0e-9;

static_assert (TruePeakDetector::phases == simd::lanes, "one vector holds the eight phases");

// What the outer taps of one side can add to a phase, per unit of the largest partial alternating
// sum of the samples under them. Counted outwards from the centre, the taps are h(t) = s (-1)^t u(t).
// With v the largest non-increasing, non-negative sequence under u and r = u - v, Abel's
// inequality bounds the sum over v by v(0) times that partial sum, and every sample is at most
// twice it, which bounds the sum over r. For the sinc, u falls like 1 / t and r is rounding.
template <typename TapOutwards>
double outerTapBound (TapOutwards tapOutwards)
{
    const double sign = tapOutwards (0) < 0.0 ? -1.0 : 1.0;
    double envelope = std::numeric_limits<double>::max();
    double first = 0.0, leftover = 0.0;

    for (int t = 0; t < outerTaps; ++t)
    {
        const double u = sign * (t % 2 == 0 ? tapOutwards (t) : -tapOutwards (t));
        envelope = std::min (envelope, std::max (u, 0.0));
        if (t == 0)
            first = envelope;
        leftover += std::abs (u - envelope);
    }

    return first + 2.0 * leftover;
}

// Running extremes within consecutive blocks of the outer-tap length, forwards and backwards: any
// window of that length is then covered by one backward and one forward value (van Herk and
// Gil-Werman).
void findBlockExtremes (Workspace& w, int length)
{
    const double* prefix = w.prefix.data();

    for (int blockStart = 0; blockStart < length; blockStart += outerTaps)
    {
        const int blockEnd = std::min (blockStart + outerTaps, length) - 1;

        double highest = prefix[blockStart], lowest = highest;
        for (int j = blockStart; j <= blockEnd; ++j)
        {
            highest = std::max (highest, prefix[j]);
            lowest = std::min (lowest, prefix[j]);
            w.forwardMax[(size_t) j] = highest;
            w.forwardMin[(size_t) j] = lowest;
        }

        highest = lowest = prefix[blockEnd];
        for (int j = blockEnd; j >= blockStart; --j)
        {
            highest = std::max (highest, prefix[j]);
            lowest = std::min (lowest, prefix[j]);
            w.backwardMax[(size_t) j] = highest;
            w.backwardMin[(size_t) j] = lowest;
        }
    }
}

// The largest |prefix[reference] - prefix[e]| over the outer-tap window of prefixes ending at end.
double largestPartialSum (const Workspace& w, int end, int reference)
{
    const auto start = (size_t) (end - outerTaps + 1);
    const double highest = std::max (w.backwardMax[start], w.forwardMax[(size_t) end]);
    const double lowest = std::min (w.backwardMin[start], w.forwardMin[(size_t) end]);
    const double r = w.prefix[(size_t) reference];
    return std::max (highest - r, r - lowest);
}

// For every window of the chunk that needs it: the largest partial alternating sums under its
// older and its newer outer taps. Returns the largest |prefix sum|, which scales the margin.
double findPartialSums (Workspace& w, int channel, int numSamples)
{
    // prefix[j + 1] = sum over i <= j of (-1)^i x(i), over the history and the chunk.
    const float* x = w.history[(size_t) channel].data();
    const int length = historyLength + numSamples + 1;
    double sum = 0.0, largest = 0.0;
    w.prefix[0] = 0.0;
    for (int i = 0; i + 1 < length; ++i)
    {
        sum += i % 2 == 0 ? (double) x[i] : -(double) x[i];
        w.prefix[(size_t) i + 1] = sum;
        largest = std::max (largest, std::abs (sum));
    }

    findBlockExtremes (w, length);

    // Window i has its newest sample at n = 128 + i. Its older outer taps meet x(n - 128) ..
    // x(n - 65 - centreTaps), summed outwards from prefix[n - 64 - centreTaps]; its newer ones
    // x(n - 63 + centreTaps) .. x(n), summed outwards from prefix[n - 63 + centreTaps].
    for (int i = 0; i < numSamples; ++i)
    {
        if (! w.needsInterpolation[(size_t) i])
            continue;
        const int n = historyLength + i;
        w.olderPartialSums[(size_t) channel][(size_t) i] = largestPartialSum (w, n - 65 - centreTaps, n - 64 - centreTaps);
        w.newerPartialSums[(size_t) channel][(size_t) i] = largestPartialSum (w, n + 1, n - 63 + centreTaps);
    }

    return largest;
}

// The full interpolation of several windows at once, each of one channel: window j's newest sample
// is newest[j][0]. Each window sums its taps in the order of a plain filter loop, the eight
// phases in one vector; the windows' sums don't depend on one another, so their additions overlap
// in the pipeline instead of each waiting for its own previous one.
template <int jobsAtOnce>
TOLLOVANE_ALWAYS_INLINE void interpolateTogether (const Tables& tables, const double* const* newest, double* peaks)
{
    simd::Doubles sums[(size_t) jobsAtOnce] {};
    for (int k = 0; k < filterLength; ++k)
    {
        const auto taps = simd::load (tables.table[(size_t) k].data());
        for (int j = 0; j < jobsAtOnce; ++j)
            sums[j] += taps * simd::broadcast (newest[j][-k]);
    }

    for (int j = 0; j < jobsAtOnce; ++j)
        peaks[j] = simd::largest (simd::abs (sums[j]));
}

// The samples in double, for the interpolation to broadcast straight from memory.
TOLLOVANE_ALWAYS_INLINE void widenSamples (Workspace& w, int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* x = w.history[(size_t) ch].data();
        double* wide = w.wideHistory[(size_t) ch].data();
        for (int i = 0; i < historyLength + numSamples; ++i)
            wide[i] = (double) x[i];
    }
}

// Every job's interpolated peak, jobsAtOnce at a time; the list is padded with copies of its last
// job to a whole number of groups.
template <int jobsAtOnce>
TOLLOVANE_ALWAYS_INLINE void interpolateJobs (const Tables& tables, Workspace& w, int numJobs)
{
    for (int j = numJobs; j % jobsAtOnce != 0; ++j)
        w.jobs[(size_t) j] = w.jobs[(size_t) numJobs - 1];

    for (int first = 0; first < numJobs; first += jobsAtOnce)
    {
        const double* newest[(size_t) jobsAtOnce];
        for (int j = 0; j < jobsAtOnce; ++j)
        {
            const auto& job = w.jobs[(size_t) (first + j)];
            newest[j] = w.wideHistory[(size_t) job.channel].data() + historyLength + job.sample;
        }
        interpolateTogether<jobsAtOnce> (tables, newest, w.jobPeaks.data() + first);
    }
}

// The most any phase of one channel can reach in window i: the centre taps summed, the outer taps
// bounded.
TOLLOVANE_ALWAYS_INLINE double peakBound (const Tables& tables, const Workspace& w, int channel, int i)
{
    const auto ch = (size_t) channel;
    const float* x = w.history[ch].data() + historyLength + i;
    simd::Doubles centre {};
    for (int k = centreTap - centreTaps; k <= centreTap + centreTaps; ++k)
        centre += simd::load (tables.table[(size_t) k].data()) * simd::broadcast ((double) x[-k]);

    const auto older = simd::broadcast (w.olderPartialSums[ch][(size_t) i]);
    const auto newer = simd::broadcast (w.newerPartialSums[ch][(size_t) i]);
    const auto outer = simd::load (tables.olderOuterBound.data()) * older + simd::load (tables.newerOuterBound.data()) * newer;
    return simd::largest (simd::abs (centre) + outer);
}

// Fills truePeaks and bounds for the chunk; returns how many windows needed the full interpolation.
// A window's limit is the larger of its sample peak and the floor: only an interpolated value above
// it can change what the caller does with the window, so a channel whose bound stays at or below
// it is settled, and the rest are interpolated together.
template <int jobsAtOnce>
TOLLOVANE_ALWAYS_INLINE int findTruePeaksBody (const Tables& tables, Workspace& w, int numChannels, int numSamples,
                                               double floor)
{
    double largestPrefix = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
        largestPrefix = std::max (largestPrefix, findPartialSums (w, ch, numSamples));
    const double margin = boundMargin * (1.0 + largestPrefix);

    int numJobs = 0, windows = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = (size_t) i;
        w.truePeaks[sample] = w.samplePeaks[sample];
        if (! w.needsInterpolation[sample])
            continue;

        const double limit = std::max (w.samplePeaks[sample], floor);
        const int jobsBefore = numJobs;
        w.bounds[sample] = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double bound = peakBound (tables, w, ch, i) + margin;
            w.bounds[sample] = std::max (w.bounds[sample], bound);
            if (bound > limit)
                w.jobs[(size_t) numJobs++] = { ch, i };
        }
        windows += numJobs > jobsBefore ? 1 : 0;
    }

    if (numJobs == 0)
        return 0;

    widenSamples (w, numChannels, numSamples);
    interpolateJobs<jobsAtOnce> (tables, w, numJobs);

    for (int j = 0; j < numJobs; ++j)
    {
        const auto sample = (size_t) w.jobs[(size_t) j].sample;
        const double peak = w.jobPeaks[(size_t) j];
        if (peak > std::max (w.samplePeaks[sample], floor))
            w.truePeaks[sample] = std::max (w.truePeaks[sample], peak);
    }
    return windows;
}

// Enough windows at once to fill the pipeline, but their sums still fit in the registers: eight
// doubles take four SSE2, two AVX2 or one AVX-512 register.
constexpr int jobsAtOnceFor (SimdLevel level)
{
    return level == SimdLevel::avx512 ? 8 : (level == SimdLevel::avx2 ? 4 : 2);
}
static_assert (TruePeakDetector::jobPadding >= jobsAtOnceFor (SimdLevel::avx512) - 1, "room to pad the jobs to whole groups");
} // namespace

TruePeakDetector::TruePeakDetector()
{
    buildTables();
}

void TruePeakDetector::buildTables()
{
    auto& table = tables.table;
    table = designInterpolatorTable();
    largestNorm = 1.0;

    for (int p = 0; p < phases; ++p)
    {
        const auto phase = (size_t) p;
        double norm = 0.0;
        for (int k = 0; k < filterLength; ++k)
            norm += std::abs (table[(size_t) k][phase]);
        largestNorm = std::max (largestNorm, norm);

        tables.olderOuterBound[phase] =
            outerTapBound ([&] (int t) { return table[(size_t) (centreTap + centreTaps + 1 + t)][phase]; });
        tables.newerOuterBound[phase] =
            outerTapBound ([&] (int t) { return table[(size_t) (centreTap - centreTaps - 1 - t)][phase]; });
    }
}

void TruePeakDetector::reset()
{
    for (auto& channel : workspace.history)
        channel.fill (0.0f);
    windowsJudged = 0;
    fullInterpolations = 0;
}

void TruePeakDetector::findTruePeaks (int numChannels, int numSamples, double floor)
{
    int judged = 0;
    for (int i = 0; i < numSamples; ++i)
        judged += workspace.needsInterpolation[(size_t) i] ? 1 : 0;
    windowsJudged += judged;

    if (judged == 0)
    {
        std::copy_n (workspace.samplePeaks.begin(), numSamples, workspace.truePeaks.begin());
        return;
    }

    fullInterpolations += simd::dispatch (simdLevel,
                                          [&] (auto level) TOLLOVANE_ALWAYS_INLINE_LAMBDA
                                          {
                                              return findTruePeaksBody<jobsAtOnceFor (decltype (level)::value)> (
                                                  tables, workspace, numChannels, numSamples, floor);
                                          });
}

double TruePeakDetector::interpolatedPeak (int numChannels, int sample)
{
    widenSamples (workspace, numChannels, sample + 1);
    for (int ch = 0; ch < numChannels; ++ch)
        workspace.jobs[(size_t) ch] = { ch, sample };
    interpolateJobs<jobsAtOnceFor (SimdLevel::baseline)> (tables, workspace, numChannels);
    return *std::max_element (workspace.jobPeaks.begin(), workspace.jobPeaks.begin() + numChannels);
}

void TruePeakDetector::nextChunk (int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* channel = workspace.history[(size_t) ch].data();
        std::memmove (channel, channel + numSamples, sizeof (float) * historyLength);
    }
}
