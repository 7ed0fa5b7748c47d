#pragma once

#include "dsp/ParameterSnapshot.h"
#include "dsp/RatioMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

// Whole renders of a test programme through an engine (the optimised one or a plain one from
// reference/), the way a host drives it: for the tests that compare engines over a long stretch.
namespace EngineRenders
{
// What a snapshot carries for a ratio step: the ratio and the engine the step selects. The engine
// sees only these two, so its tests name the steps they use here rather than read the parameter
// table of the layer above.
struct RatioStep
{
    float ratio;
    RatioMode mode;
};

inline constexpr RatioStep unity { 1.0f, RatioMode::standard };
inline constexpr RatioStep fourToOne { 4.0f, RatioMode::standard };
inline constexpr RatioStep ninetyNine { 99.0f, RatioMode::ninetyNine };
inline constexpr RatioStep allIn { 99.0f, RatioMode::allIn };

inline void setRatioStep (ParameterSnapshot& snapshot, RatioStep step)
{
    snapshot.ratio = step.ratio;
    snapshot.ratioMode = step.mode;
}

// The demo (drums, bass and pads with a quiet intro and a loud chorus), then two seconds of
// noise bursts over a tone pushed 6 dB over full scale so that the limiter and the soft clip
// work hard, then silence for the tails.
juce::AudioBuffer<float> programme (double rate);

struct Rendered
{
    juce::AudioBuffer<float> output;
    std::vector<float> reductionMeters; // per sub-block: left, right
};

// The snapshot for the sub-block that starts at `progress` (0 to 1) through the render, as host
// automation would change it.
using Automation = std::function<ParameterSnapshot (double progress)>;

// Host blocks of the given sizes in turn, each with the snapshot the automation gives at its start.
// setUp, where given, sees the engine before it is prepared.
template <typename Engine>
Rendered render (const juce::AudioBuffer<float>& input, const Automation& snapshotAt, double rate, int numChannels,
                 const std::vector<int>& blockSizes, const std::function<void (Engine&)>& setUp = {})
{
    juce::ScopedNoDenormals noDenormals; // as on the audio thread
    Engine engine;
    if (setUp)
        setUp (engine);
    engine.prepare (rate, *std::max_element (blockSizes.begin(), blockSizes.end()), numChannels, snapshotAt (0.0));

    Rendered result { juce::AudioBuffer<float> (numChannels, input.getNumSamples()), {} };
    auto& output = result.output;
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    const int length = output.getNumSamples();
    for (int start = 0, block = 0; start < length; ++block)
    {
        const int n = std::min (blockSizes[(size_t) block % blockSizes.size()], length - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), numChannels, start, n);
        const auto meters = engine.processSubBlock (view, numChannels, n, snapshotAt ((double) start / length));
        result.reductionMeters.push_back (meters.reductionLeftDb);
        result.reductionMeters.push_back (meters.reductionRightDb);
        start += n;
    }
    return result;
}
} // namespace EngineRenders
