/*
 * Colours the wet signal. When prepared, it upsamples by two first. In chunks, it interpolates the
 * per-sample controls (harm, attack, gain reduction) onto the sample grid, then runs a kernel
 * chosen by ratio mode, channel count and SIMD level. Each kernel shapes the input through a
 * blended atan/tanh driven by the gain reduction, low-passes the shaped signal, mixes and
 * soft-clips it, and adds a tanh layer. It then band-limits the clipped signal into a harmonic
 * generator and adds its filtered products and a low bell and high shelf, all scaled by harm. The
 * passes share the chunk's arrays; recursive filters keep their state per channel across chunks.
 * Before prepare, the stage runs at the base rate without the oversampler.
 */
#include "ColourStage.h"

#include "Clamp.h"
#include "ColourFilters.h"
#include "FloatComparison.h"
#include "VectorMath.h"

#include <cmath>

namespace
{
// Corner of the one-pole low-pass on the shaper's output, turned into a coefficient against the
// oversampled rate in prepare.
constexpr double lowpassHz = 1900.0;
constexpr float harmonicScale = 0.8f; // the harm amount 0..0.8 becomes 0..1
// Vector width of the per-lane passes; the chunk arrays are read and written in whole vectors of
// this many floats.
constexpr int lanes = simd::lanes;

// Per ratio mode: the shaper's tanh gain and blend, and the constants of its wet mix.
struct EngineColour
{
    float tanhGain;  // aw
    float tanhBlend; // ay
    float e, d, aj, ah;
};

// Indexed through engineIndex(ratioMode), so the row order must follow it. e and d give k2 = e·b +
// d in mixAndClip; ah and aj give the weight ah·b + aj of the tanh difference there.
constexpr EngineColour engineColours[] = {
    { 0.72f, 0.48f, 0.0f, 0.75f, 0.16f, 0.0f },   // standard
    { 0.76f, 0.58f, 0.08f, 0.8f, 0.15f, 0.12f },  // "99:1"
    { 0.82f, 0.78f, 0.22f, 1.08f, 0.28f, 0.2f },  // "ALL IN"
};

// The standard engine drives its atan with a fixed slope and its tanh with a fixed bias.
constexpr float standardSlope = 1.35f;
constexpr float standardBias = 0.016f * 1.0f;

// What a chunk needs besides its arrays.
struct ChunkSettings
{
    EngineColour engine;
    float colourAmount;
    float lowpassCoefficient;
    // Only the standard engine reads these two. Its slope and bias are constant, so atan(slope)
    // and tanh(bias) are computed once in prepare instead of per lane.
    float standardAtanOfSlope; // from the float library, as a per-sample evaluation gets them
    float standardTanhOfBias;
};

// The float functions of the shaper, through the double vector versions rounded once to float:
// the correctly rounded tanh and atan for all but about two in a million tanh values, where the
// approximation's error crosses a rounding boundary. (glibc's tanhf and atanf are a unit off on
// about 14 % and 7 % of inputs.)
TOLLOVANE_ALWAYS_INLINE simd::Floats tanhOf (simd::Floats x)
{
    // Each lane is widened, evaluated in double and narrowed, so its result depends only on that
    // lane's input.
    return simd::toFloats (simd::tanh (simd::toDoubles (x)));
}

TOLLOVANE_ALWAYS_INLINE simd::Floats atanOf (simd::Floats x)
{
    return simd::toFloats (simd::atan (simd::toDoubles (x)));
}

TOLLOVANE_ALWAYS_INLINE simd::Floats softClipOf (simd::Floats y)
{
    // y - y is 0 for every finite y and NaN for infinities and NaN, so this mask marks the lanes
    // the scalar softClip would reject.
    const auto finite = (y - y) == 0.0f;
    // Example: y = 1 gives 0.92 - 0.085·0.92³ ≈ 0.854. Any y at or above about 1.52 clips to 1.4
    // and gives 1.4 - 0.085·2.744 ≈ 1.167.
    const simd::Floats clipped = simd::limit (-1.4f, 1.4f, 0.92f * y);
    const simd::Floats result = clipped - 0.085f * clipped * clipped * clipped;
    // Non-finite lanes become 0, as in the scalar softClip.
    return finite ? result : simd::Floats {};
}

// The drive of the shaper and the shaper itself, up to its output w before the low-pass. The
// scalar expressions of the per-sample stage, written over vectors in the same order.
template <RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void shape (const ColourStage::Chunk& chunk, ColourStage::Chunk::Channel& c,
                                    const ChunkSettings& settings, int length)
{
    const auto& engine = settings.engine;
    const float colourAmount = settings.colourAmount;

    // Steps a whole vector at a time, so it reads up to the padded length that readChannel fills.
    for (int i = 0; i < length; i += lanes)
    {
        const auto t = simd::load (c.input.data() + i);
        const auto reductionDb = simd::load (c.reductionDb.data() + i);

        // hG is the reduction as 0..1 over 0..24 dB and aN the attack as 0..1 over 0..35 ms. u is
        // the change of reduction since the previous oversampled sample, with 6 dB or more
        // counting as 1. v is the input level, full at |t| ≥ 1/1.35 ≈ 0.74.
        const auto hG = simd::limit (0.0f, 1.0f, reductionDb / 24.0f);
        const auto aN = simd::limit (0.0f, 1.0f, simd::load (chunk.attackMs.data() + i) / 35.0f);
        const auto u = simd::min (simd::abs (reductionDb - simd::load (c.previousReductionDb.data() + i)) / 6.0f,
                                  simd::broadcast (1.0f));
        const auto v = simd::limit (0.0f, 1.0f, 1.35f * simd::abs (t));

        simd::Floats b, slope, biasBase, wetAmount;
        // The mode is a template argument, so each kernel compiles only one of these branches.
        if constexpr (Mode == RatioMode::ninetyNine)
        {
            // Example: v = 0.5, hG = 0.5, u = 0, aN = 0 gives b = 0.07 + 0.2 = 0.27, slope ≈ 1.54
            // and biasBase ≈ 0.92.
            b = simd::limit (0.0f, 1.0f, 0.14f * v + 0.4f * hG + 0.18f * u + 0.22f * aN);
            slope = 1.42f + 0.45f * b;
            biasBase = 0.8f + 0.45f * b;
            // Grows from 0.55·colour with no reduction towards colour + 0.05 at full reduction.
            wetAmount = 0.55f * colourAmount
                        + (0.45f * colourAmount + 0.05f) * simd::limit (0.0f, 1.0f, 0.85f * hG + 0.15f * u);
        }
        else if constexpr (Mode == RatioMode::allIn)
        {
            b = simd::limit (0.0f, 1.0f, 0.34f * v + 0.46f * hG + 0.32f * u);
            slope = 1.55f + 0.9f * b;
            biasBase = 1.3f + 0.7f * b;
            wetAmount = simd::broadcast (colourAmount + 0.08f);
        }
        else
        {
            b = simd::limit (0.0f, 1.0f, 0.18f * v + 0.22f * hG);
            slope = simd::broadcast (standardSlope);
            biasBase = simd::broadcast (1.0f);
            wetAmount = simd::broadcast (colourAmount + 0.08f);
        }

        // Example: 12 dB of reduction gives hG = 0.5 and q = 1.275.
        const auto q = 1.0f + 0.55f * hG; // input drive grows with the gain reduction

        const auto atanOfSlope = Mode == RatioMode::standard ? simd::broadcast (settings.standardAtanOfSlope) : atanOf (slope);
        // Dividing by atan(slope) makes a = 1 where q·t = 1, so the atan branch reaches unity at
        // unit drive.
        const auto a = atanOf (q * t * slope) / atanOfSlope;
        const auto bias = 0.016f * biasBase;
        const auto tanhOfBias = Mode == RatioMode::standard ? simd::broadcast (settings.standardTanhOfBias) : tanhOf (bias);
        // Subtracting tanh(bias) keeps s at 0 for a silent input, so the bias bends the curve
        // without shifting its resting level.
        const auto s = tanhOf (q * t * engine.tanhGain + bias) - tanhOfBias;
        // tanhBlend 0 gives the atan branch a alone, 1 gives the tanh branch s alone.
        const auto w = a + engine.tanhBlend * (s - a);

        // Stored for mixAndClip. The recursive low-pass of w has to run over the whole chunk
        // between the two passes.
        simd::store (c.drive.data() + i, b);
        simd::store (c.inputDrive.data() + i, q);
        simd::store (c.wetAmount.data() + i, wetAmount);
        simd::store (c.shaped.data() + i, w);
    }
}

// The wet mix of the shaper around its low-passed output, the soft clip, and the soft tanh layer
// of "harm" (in double from here on).
template <RatioMode Mode>
TOLLOVANE_ALWAYS_INLINE void mixAndClip (const ColourStage::Chunk& chunk, ColourStage::Chunk::Channel& c,
                                         const ChunkSettings& settings, int length)
{
    const auto& engine = settings.engine;

    for (int i = 0; i < length; i += lanes)
    {
        const auto t = simd::load (c.input.data() + i);
        const auto b = simd::load (c.drive.data() + i);
        const auto q = simd::load (c.inputDrive.data() + i);
        const auto w = simd::load (c.shaped.data() + i);
        const auto e = simd::load (c.lowpassed.data() + i);

        // In standard mode driveBoost is 1, so the inner drive factor is just 0.3·q + 1.
        const auto driveBoost = Mode == RatioMode::ninetyNine ? 1.02f + 0.08f * b
                                : Mode == RatioMode::allIn    ? 1.28f + 0.18f * b
                                                              : simd::broadcast (1.0f);
        const auto k2 = engine.e * b + engine.d;
        // f1 - f2 is the difference between a harder-driven tanh of w, pushed further by its high
        // part w - e through k2, and a gentler tanh of w. y weights it by ah·b + aj.
        const auto f1 = tanhOf ((0.3f * q * driveBoost + 1.0f) * w + k2 * (w - e));
        const auto f2 = tanhOf (0.95f * w);
        // wetAmount moves t towards the coloured signal: with wetAmount 0, y equals t.
        const auto y = t + simd::load (c.wetAmount.data() + i) * ((engine.ah * b + engine.aj) * (f1 - f2) + w
                                                                  + (0.16f * k2 + 0.18f) * (w - e) - t);

        // From here on the work is in double, for the tanh layer and the recursive filters that
        // follow.
        const auto l = simd::toDoubles (softClipOf (y));
        simd::store (c.clipped.data() + i, l);

        // With harm at 0 the layer adds exactly +0, which leaves l as it is (and -0 as +0).
        if (chunk.harmonicLayerOff)
        {
            simd::store (c.withTanhLayer.data() + i, l + 0.0);
            continue;
        }
        const auto h = simd::toDoubles (simd::load (chunk.harmonicAmount.data() + i));
        // Example: h = 1, l = 0.5: tanh(0.6)/1.2 ≈ 0.4475, so the layer adds (0.4475 - 0.5)/8 ≈
        // -0.0066.
        simd::store (c.withTanhLayer.data() + i, l + (h / 8.0) * (simd::tanh (1.2 * l) / 1.2 - l));
    }
}

// The products of the harmonic generator's tanh, for the band-limited samples of a channel.
TOLLOVANE_ALWAYS_INLINE void generateHarmonics (ColourStage::Chunk::Channel& c, const HarmonicGlue& glue, int length)
{
    // Only the per-lane tanh runs here; the recursive filtering of the products waits for
    // addHarmonicsAndTilt.
    for (int i = 0; i < length; i += lanes)
    {
        const auto s = simd::load (c.bandLimited.data() + i);
        simd::store (c.products.data() + i, glue.distortionProducts (s, simd::tanh (HarmonicGlue::harmonicDrive * s)));
    }
}

// The passes that depend on their own previous output run sample by sample, with both channels
// side by side in the two lanes of a vector.
using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

// One of the filters of both channels (same coefficients), in the arithmetic of DoubleBiquad.
struct BiquadPair
{
    // Coefficients come from the left filter only, so both channels' filters must share them; the
    // right one's coefficients are never read.
    double b0, b1, b2, a1, a2;
    // Each channel's state sits in its own lane: lane 0 left, lane 1 right.
    Pair z1, z2;

    BiquadPair (const DoubleBiquad& left, const DoubleBiquad& right)
        : b0 (left.b0), b1 (left.b1), b2 (left.b2), a1 (left.a1), a2 (left.a2), z1 { left.z1, right.z1 },
          z2 { left.z2, right.z2 }
    {
    }

    TOLLOVANE_ALWAYS_INLINE Pair process (Pair x)
    {
        // Transposed direct form II. The output comes from the input and z1, then both states are
        // updated from the input and that new output.
        const Pair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Writes the states back; a mono chunk leaves the right channel's filter alone.
    void storeInto (DoubleBiquad& left, DoubleBiquad& right, int channels) const
    {
        left.z1 = z1[0];
        left.z2 = z2[0];
        if (channels > 1)
        {
            right.z1 = z1[1];
            right.z2 = z2[1];
        }
    }
};

// With one channel, both lanes carry the left value, so the right lane computes a copy that
// storeInto never writes back.
TOLLOVANE_ALWAYS_INLINE Pair pairOf (const ColourStage::Chunk& chunk, ColourStage::Chunk::PerSample<double> ColourStage::Chunk::Channel::*values,
                                     int channels, size_t i)
{
    const double left = (chunk.channels[0].*values)[i];
    return Pair { left, channels > 1 ? (chunk.channels[1].*values)[i] : left };
}

template <int Channels>
TOLLOVANE_ALWAYS_INLINE void lowpassShaped (ColourStage::Chunk& chunk, ColourStage::ColourChannel* colour,
                                            float coefficient, int length)
{
    // The filter state lives in locals for the chunk and is written back once at the end.
    float lowpass[(size_t) Channels];
    for (int ch = 0; ch < Channels; ++ch)
        lowpass[ch] = colour[ch].colourLowpass;

    // Samples form the outer loop because each output depends on the previous one of its channel.
    for (int i = 0; i < length; ++i)
    {
        for (int ch = 0; ch < Channels; ++ch)
        {
            auto& c = chunk.channels[(size_t) ch];
            // Example: at 48 kHz the oversampled rate is 96 kHz and the coefficient is
            // exp(-2π·1900/96000) ≈ 0.883, so each new sample contributes about 11.7 %.
            lowpass[ch] = coefficient * lowpass[ch] + (1.0f - coefficient) * c.shaped[(size_t) i];
            c.lowpassed[(size_t) i] = lowpass[ch];
        }
    }

    for (int ch = 0; ch < Channels; ++ch)
        colour[ch].colourLowpass = lowpass[ch];
}

template <int Channels>
TOLLOVANE_ALWAYS_INLINE void bandLimitClipped (ColourStage::Chunk& chunk, ColourStage::ColourChannel* colour, int length)
{
    // With one channel both references name channel 0's filters, and storeInto writes back only
    // lane 0.
    auto& left = colour[0].glue.filters;
    auto& right = colour[Channels - 1].glue.filters;
    BiquadPair highPass (left.highPassIn, right.highPassIn), lowPass (left.lowPassIn, right.lowPassIn);

    for (int i = 0; i < length; ++i)
    {
        const auto k = (size_t) i;
        // High-pass then low-pass of the soft-clipped signal; these band-limited samples feed
        // generateHarmonics.
        const Pair s = lowPass.process (highPass.process (pairOf (chunk, &ColourStage::Chunk::Channel::clipped, Channels, k)));
        for (int ch = 0; ch < Channels; ++ch)
            chunk.channels[(size_t) ch].bandLimited[k] = s[ch];
    }

    // The states are written back so the next chunk continues the filters without a jump.
    highPass.storeInto (left.highPassIn, right.highPassIn, Channels);
    lowPass.storeInto (left.lowPassIn, right.lowPassIn, Channels);
}

// The harmonic layer and the tilt; "harm" scales what they add.
template <int Channels>
TOLLOVANE_ALWAYS_INLINE void addHarmonicsAndTilt (ColourStage::Chunk& chunk, ColourStage::ColourChannel* colour,
                                                  float* const* samples, int length)
{
    auto& leftGlue = colour[0].glue.filters;
    auto& rightGlue = colour[Channels - 1].glue.filters;
    auto& left = colour[0];
    auto& right = colour[Channels - 1];
    BiquadPair highPass (leftGlue.highPassOut, rightGlue.highPassOut), lowPass (leftGlue.lowPassOut, rightGlue.lowPassOut);
    BiquadPair lowBell (left.lowBell, right.lowBell), highShelf (left.highShelf, right.highShelf);

    for (int i = 0; i < length; ++i)
    {
        const auto k = (size_t) i;
        // One harm value serves both channels.
        const double h = chunk.harmonicAmount[k];
        const Pair harmonics = lowPass.process (highPass.process (pairOf (chunk, &ColourStage::Chunk::Channel::products, Channels, k)));
        // The filtered products enter at h/32. At h = 0 the output is the tanh-layered signal,
        // though all four filters still advance their state.
        const Pair o1 = pairOf (chunk, &ColourStage::Chunk::Channel::withTanhLayer, Channels, k) + (h / 32.0) * harmonics;
        // Each tilt filter is mixed in by h: h = 1 takes its output, h = 0.5 half of its change.
        const Pair o2 = o1 + h * (lowBell.process (o1) - o1);
        const Pair o3 = o2 + h * (highShelf.process (o2) - o2);
        for (int ch = 0; ch < Channels; ++ch)
            samples[ch][i] = (float) o3[ch];
    }

    highPass.storeInto (leftGlue.highPassOut, rightGlue.highPassOut, Channels);
    lowPass.storeInto (leftGlue.lowPassOut, rightGlue.lowPassOut, Channels);
    lowBell.storeInto (left.lowBell, right.lowBell, Channels);
    highShelf.storeInto (left.highShelf, right.highShelf, Channels);
}

template <RatioMode Mode, int Channels>
TOLLOVANE_ALWAYS_INLINE void colourChunkBody (ColourStage::Chunk& chunk, ColourStage::ColourChannel* colour,
                                              const ChunkSettings& settings, float* const* samples, int length)
{
    // The order matters. shape fills shaped, which the low-pass turns into lowpassed. mixAndClip
    // reads both, band-limiting reads clipped, the harmonics read bandLimited, and the last pass
    // reads products and withTanhLayer.
    for (int ch = 0; ch < Channels; ++ch)
        shape<Mode> (chunk, chunk.channels[(size_t) ch], settings, length);

    lowpassShaped<Channels> (chunk, colour, settings.lowpassCoefficient, length);

    for (int ch = 0; ch < Channels; ++ch)
        mixAndClip<Mode> (chunk, chunk.channels[(size_t) ch], settings, length);

    bandLimitClipped<Channels> (chunk, colour, length);

    for (int ch = 0; ch < Channels; ++ch)
        generateHarmonics (chunk.channels[(size_t) ch], colour[ch].glue, length);

    addHarmonicsAndTilt<Channels> (chunk, colour, samples, length);
}

using ChunkKernel = void (*) (ColourStage::Chunk&, ColourStage::ColourChannel*, const ChunkSettings&, float* const*, int);

// The baseline, AVX2 and AVX-512 wrappers all instantiate the same body. The latter two are
// compiled with those instruction sets enabled, so the inlined helpers are built for them.
template <RatioMode Mode, int Channels>
void colourChunkBaseline (ColourStage::Chunk& c, ColourStage::ColourChannel* ch, const ChunkSettings& s,
                          float* const* x, int n)
{
    colourChunkBody<Mode, Channels> (c, ch, s, x, n);
}

#if TOLLOVANE_X86_DISPATCH
template <RatioMode Mode, int Channels>
TOLLOVANE_TARGET_AVX2 void colourChunkAvx2 (ColourStage::Chunk& c, ColourStage::ColourChannel* ch,
                                            const ChunkSettings& s, float* const* x, int n)
{
    colourChunkBody<Mode, Channels> (c, ch, s, x, n);
}

template <RatioMode Mode, int Channels>
TOLLOVANE_TARGET_AVX512 void colourChunkAvx512 (ColourStage::Chunk& c, ColourStage::ColourChannel* ch,
                                                const ChunkSettings& s, float* const* x, int n)
{
    colourChunkBody<Mode, Channels> (c, ch, s, x, n);
}
#endif

// Picks the widest set that simdLevel allows. Without x86 dispatch only the baseline exists and
// level goes unused.
template <RatioMode Mode, int Channels>
ChunkKernel kernelFor (SimdLevel level)
{
#if TOLLOVANE_X86_DISPATCH
    if (level == SimdLevel::avx512)
        return colourChunkAvx512<Mode, Channels>;
    if (level == SimdLevel::avx2)
        return colourChunkAvx2<Mode, Channels>;
#endif
    juce::ignoreUnused (level);
    return colourChunkBaseline<Mode, Channels>;
}

// Any mode other than ninetyNine and allIn runs the standard engine.
template <int Channels>
ChunkKernel kernelFor (SimdLevel level, RatioMode mode)
{
    if (mode == RatioMode::ninetyNine)
        return kernelFor<RatioMode::ninetyNine, Channels> (level);
    if (mode == RatioMode::allIn)
        return kernelFor<RatioMode::allIn, Channels> (level);
    return kernelFor<RatioMode::standard, Channels> (level);
}

// The controls arrive per base-rate sample; they are interpolated onto the oversampled grid the
// way a sample-by-sample loop would: value k plus the step to value k + 1 times the fraction
// m - k, with m = i / samplesPerControl.
void interpolate (const float* values, int numControls, int samplesPerControl, int start, int length, float* out)
{
    // Two samples per control is the prepared, oversampled case.
    if (samplesPerControl == 2)
    {
        // m = i / 2 exactly: the fraction is 0 for even i and 0.5 for odd i. Away from the last
        // control, value k and value k + 1 are neighbours, and the pairs of outputs vectorise.
        int j = 0;
        if (start % 2 == 0)
        {
            // Pairs stop before the last control so that v[p + 1] stays inside values. Example:
            // start 0, length 8, four controls: three pairs fill outputs 0–5, and the loop below
            // gives outputs 6 and 7 value 3, since k + 1 is clamped to the last control.
            const int pairs = std::max (0, std::min (length / 2, numControls - 1 - start / 2));
            const float* v = values + start / 2;
            for (int p = 0; p < pairs; ++p)
            {
                const float step = v[p + 1] - v[p];
                // Written as the general formula, value plus step times fraction, so each output
                // matches what the loop below would give.
                out[2 * p] = v[p] + step * 0.0f;
                out[2 * p + 1] = v[p] + step * 0.5f;
            }
            j = 2 * pairs;
        }

        // Also covers an odd start, whose pairs would straddle two controls.
        for (; j < length; ++j)
        {
            const int i = start + j;
            const int k = std::min (i >> 1, numControls - 1);
            const int k1 = std::min (k + 1, numControls - 1);
            out[j] = values[k] + (values[k1] - values[k]) * ((i & 1) != 0 ? 0.5f : 0.0f);
        }
        return;
    }

    for (int j = 0; j < length; ++j)
    {
        const int i = start + j;
        // Example: samplesPerControl 3 and i = 4 give m ≈ 1.333 and k = 1, so the output lies a
        // third of the way from value 1 to value 2.
        const float m = (float) i / (float) samplesPerControl;
        const int k = juce::jlimit (0, numControls - 1, i / samplesPerControl);
        const int k1 = std::min (k + 1, numControls - 1);
        out[j] = values[k] + (values[k1] - values[k]) * (m - (float) k);
    }
}
} // namespace

void ColourStage::prepare (double sampleRate, int maxBlockSize)
{
    const double fs = std::max (sampleRate, 1.0);
    // The filters run at the oversampled rate, twice the base rate and never below 100 Hz.
    const double rate = std::max (2.0 * fs, 100.0);

    // prepared is set only here, so until the first prepare the stage bypasses the oversampler.
    oversampler.prepare (std::max (1, maxBlockSize));
    prepared = true;

    // exp(-2π·fc/rate) is the pole of the one-pole low-pass at the oversampled rate; the max keeps
    // the divisor positive.
    colourLowpassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * lowpassHz / std::max (2.0 * fs, 1.0));
    standardAtanOfSlope = (float) std::atan ((double) standardSlope); // rounded as atanOf() rounds
    standardTanhOfBias = (float) std::tanh ((double) standardBias);

    // Every channel slot is prepared, whatever channel count later blocks use.
    for (auto& channel : colourChannel)
    {
        channel.lowBell.setCoefficients (ColourFilters::lowBell (rate));
        channel.highShelf.setCoefficients (ColourFilters::highShelf (rate));
        channel.glue.prepare (rate);
    }

    // Reset after the coefficients are set, so no filter state from the old rate survives.
    reset();
}

void ColourStage::reset()
{
    for (auto& channel : colourChannel)
    {
        channel.lowBell.reset();
        channel.highShelf.reset();
        channel.glue.reset();
        // After a reset, the reduction movement u of the first sample is measured against 0 dB.
        channel.colourPreviousGainReductionDb = 0.0f;
        channel.colourLowpass = 0.0f;
    }

    oversampler.reset();
}

float ColourStage::getLatencySamples() const
{
    // Before prepare the stage runs at the base rate and adds no delay.
    return prepared ? oversampler.getLatencySamples() : 0.0f;
}

void ColourStage::applyNonlinearColourStage (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& gainReduction,
                                             const std::vector<float>& harm, const std::vector<float>& attack,
                                             int numChannels, int numSamples, float colourAmount, RatioMode ratioMode)
{
    float* const* channels = wet.getArrayOfWritePointers();

    if (! prepared)
    {
        // Unprepared: colours the base-rate samples in place, one control per sample.
        colourBlock (channels, numChannels, numSamples, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
        return;
    }

    // The oversampler upsamples by two into its own buffers; the colour runs there, and the result
    // is downsampled back into wet.
    oversampler.processSamplesUp (channels, numChannels, numSamples);
    float* oversampled[2] = { oversampler.getOversampledChannel (0), oversampler.getOversampledChannel (1) };
    colourBlock (oversampled, numChannels, 2 * numSamples, gainReduction, harm, attack, numSamples, colourAmount, ratioMode);
    oversampler.processSamplesDown (channels, numChannels, numSamples);
}

void ColourStage::colourBlock (float* const* channels, int numChannels, int total, const juce::AudioBuffer<float>& gainReduction,
                               const std::vector<float>& harm, const std::vector<float>& attack, int numSamples,
                               float colourAmount, RatioMode ratioMode)
{
    // Example: a 64-sample block oversampled to 128 gives 64 controls at 2 samples each. An empty
    // block gives one control and no chunks.
    const int numControls = std::max (numSamples, 1);
    const int samplesPerControl = std::max (1, total / numControls);

    const ChunkSettings settings { engineColours[engineIndex (ratioMode)], colourAmount, colourLowpassCoefficient, standardAtanOfSlope,
                                   standardTanhOfBias };
    // Chosen once per block; any channel count other than 2 takes the one-channel kernel.
    const auto kernel = numChannels == 2 ? kernelFor<2> (simdLevel, ratioMode) : kernelFor<1> (simdLevel, ratioMode);

    // Chunks bound the work arrays to chunkLength samples, while filter and low-pass state carry
    // from one chunk to the next.
    for (int start = 0; start < total; start += chunkLength)
    {
        const int length = std::min (chunkLength, total - start);
        // Positions count from the block's start, so chunk boundaries do not change the
        // interpolation.
        interpolateControls (harm.data(), attack.data(), numControls, samplesPerControl, start, length);

        float* samples[2] {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            samples[ch] = channels[ch] + start;
            readChannel (ch, samples[ch], gainReduction.getReadPointer (ch), numControls, samplesPerControl, start, length);
        }

        kernel (chunk, colourChannel, settings, samples, length);
    }
}

void ColourStage::interpolateControls (const float* harm, const float* attack, int numControls, int samplesPerControl,
                                       int start, int length)
{
    interpolate (harm, numControls, samplesPerControl, start, length, chunk.harmonicAmount.data());
    interpolate (attack, numControls, samplesPerControl, start, length, chunk.attackMs.data());

    // True only when every sample of the chunk has harm exactly 0, letting mixAndClip skip the
    // tanh layer.
    bool layerOff = true;
    for (int j = 0; j < length; ++j)
    {
        auto& amount = chunk.harmonicAmount[(size_t) j];
        // Example: harm 0.4 becomes 0.5; 0.8 and above become 1.
        amount = clamp01 (amount / harmonicScale);
        layerOff = layerOff && exactlyEqual (amount, 0.0f);
    }
    chunk.harmonicLayerOff = layerOff;
}

void ColourStage::readChannel (int channel, const float* samples, const float* reduction, int numControls,
                               int samplesPerControl, int start, int length)
{
    auto& c = chunk.channels[(size_t) channel];
    interpolate (reduction, numControls, samplesPerControl, start, length, c.reductionDb.data());

    // Whole vectors: the lanes past the end get silence and are never written back.
    const int padded = (length + lanes - 1) / lanes * lanes;
    std::copy (samples, samples + length, c.input.begin());
    std::fill (c.input.begin() + length, c.input.begin() + padded, 0.0f);
    std::fill (c.reductionDb.begin() + length, c.reductionDb.begin() + padded, 0.0f);

    // The movement of the reduction is measured from one oversampled sample to the next.
    auto& colour = colourChannel[channel];
    c.previousReductionDb[0] = colour.colourPreviousGainReductionDb;
    // previousReductionDb[j] is reductionDb[j - 1], with slot 0 holding the last reduction of the
    // previous chunk.
    std::copy (c.reductionDb.begin(), c.reductionDb.begin() + padded - 1, c.previousReductionDb.begin() + 1);
    // Keeps the last real sample, not padding, for the next chunk; length is at least 1 here.
    colour.colourPreviousGainReductionDb = c.reductionDb[(size_t) length - 1];
}

float ColourStage::softClip (float y)
{
    // Non-finite input gives 0, matching softClipOf's lanes.
    if (! std::isfinite (y))
        return 0.0f;
    const float clipped = juce::jlimit (-1.4f, 1.4f, 0.92f * y);
    return clipped - 0.085f * clipped * clipped * clipped;
}
