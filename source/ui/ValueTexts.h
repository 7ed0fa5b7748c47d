#pragma once

#include <juce_core/juce_core.h>

// What the knobs' screens and the gain-reduction readout say for a value. Each knob text takes
// the knob's value as the slider holds it; the two that depend on another control are told its
// state.
namespace ValueTexts
{
juce::String thresholdText (double decibels);
juce::String sidechainText (double hertz);
juce::String attackText (double milliseconds);
juce::String releaseText (double step, bool tempoSync);
juce::String ratioText (double step);
juce::String percentText (double percent); // harm and mix
juce::String gainText (double decibels, bool autoMakeup);
juce::String detectorText (double choice);
juce::String syncText (double choice);
juce::String widthText (double percent);

// The readout under the gain-reduction meter, for a reduction in positive dB.
juce::String gainReductionReadout (float reductionDb);
} // namespace ValueTexts
