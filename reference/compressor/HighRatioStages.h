#pragma once

#include "dsp/RatioMode.h"
#include "dsp/maths/MathKernels.h"

// The plain engine: the engine's formulas written out as they read, the oracle the optimised engine in
// source/dsp is tested against. Kernels is the set of maths kernels it evaluates its formulas with
// (MathKernels): the optimised engine's own, to check its structure exactly, or the C library's.
namespace reference
{
// The signal-dependent stages of the "99:1" and "ALL IN" engines, between the level and the gain
// smoothing of the compressor: a drive that grows with how far and how long the signal sits above
// the threshold, a transient hold that eases the reduction for fast peaks, a push that adds
// reduction while the signal keeps hitting, and a release blended between a fast and a slow time
// and held back after transients and deep reduction. Both engines share the states.
template <typename Kernels>
class HighRatioStages
{
public:
    struct Input
    {
        float rectifiedPeak;          // a: max |x| over the channels, before the sidechain filter
        float largestMeanSquare;      // of the channels' detector mean squares
        float detector;               // D: linked detector level after the detector gain
        float levelDb;                // L: the envelope's level
        float thresholdDb;            // T: the effective threshold
        float smoothedRatio;
        float ratio;                  // R': the effective ratio, at least 1
        float attackMs;               // smoothed attack, before the engine's scaling
        float engineReleaseMs;        // smoothed release times the engine's release scale
        float previousGainReductionDb;
    };

    struct Output
    {
        float kneeDb;
        float targetReductionDb;
        float releaseCoefficient; // of the gain smoothing
    };

    void prepare (double sampleRate);
    void reset();

    // One sample: "ALL IN" for RatioMode::allIn, "99:1" otherwise.
    Output process (RatioMode engine, const Input& input);

    float getDrive() const { return drive; }
    float getTransientHold() const { return transientHold; }
    float getPush() const { return push; }
    float getHoldCounter() const { return holdCounter; }

private:
    struct Coefficients
    {
        float driveRise, transientDecay, pushRise, pushFall;
    };

    template <typename Tuning>
    Output processWith (const Tuning& tuning, const Coefficients& coefficients, const Input& input);

    float coefficientOf (double seconds) const;

    double sampleRate = 44100.0;
    Coefficients ninetyNine {}, allIn {};

    float drive = 0.0f;
    float transientHold = 0.0f;
    float push = 0.0f;
    float holdCounter = 0.0f;
    float previousDetector = 0.0f;
};
} // namespace reference
