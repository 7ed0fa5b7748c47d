#pragma once

#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where everything sits in the fixed-size editor, in editor pixels. The artwork generator reads
// these too, so the printed panel (knob wells, scales, meter wells) always lines up with the
// components placed on it.

inline const juce::Rectangle<int> editorBounds { 0, 0, 1408, 304 };

enum class ControlKind
{
    largeKnob,
    smallKnob,
    toggleSwitch
};

// Where a parameter's control sits and what it is called on the panel.
struct ControlPlace
{
    const char* caption; // the knob's caption; the panel prints the switch's own
    juce::Rectangle<int> bounds;
    ControlKind kind;
};

// Every parameter's control, in host order: controlPlaces[Parameters::threshold] is the threshold
// knob. The editor builds and binds its controls from it, and the artwork prints their wells.
inline const std::array<ControlPlace, Parameters::count> controlPlaces { {
    { "Peak Detector", { 188, 182, 96, 106 }, ControlKind::smallKnob }, // detector
    { "Sync Mode", { 312, 182, 96, 106 }, ControlKind::smallKnob },     // sync
    { "Stereo Width", { 932, 186, 96, 106 }, ControlKind::smallKnob },  // wide
    { "Threshold", { 188, 60, 96, 106 }, ControlKind::largeKnob },      // threshold
    { "Attack", { 312, 60, 96, 106 }, ControlKind::largeKnob },         // attack
    { "Release", { 436, 60, 96, 106 }, ControlKind::largeKnob },        // release
    { "Ratio", { 560, 60, 96, 106 }, ControlKind::largeKnob },          // ratio
    { "Mix", { 808, 60, 96, 106 }, ControlKind::largeKnob },            // mix
    { "Gain", { 1056, 60, 96, 106 }, ControlKind::largeKnob },          // makeup
    { "Harm", { 684, 60, 96, 106 }, ControlKind::largeKnob },           // harm
    { "", { 1059, 181, 90, 106 }, ControlKind::toggleSwitch },          // autoMakeup
    { "S/C", { 932, 60, 96, 106 }, ControlKind::largeKnob },            // sidechainHp
} };

// The parameters that have a knob, all but the one switch, in the editor's own order: the one
// it creates, stacks (bottom to top) and tears down (in reverse) their knobs in, whatever order
// the host lists the parameters in.
inline constexpr std::array<Parameters::Index, Parameters::count - 1> knobParameters {
    Parameters::threshold, Parameters::sidechainHp, Parameters::attack, Parameters::release,
    Parameters::ratio,     Parameters::harm,        Parameters::mix,    Parameters::makeup,
    Parameters::detector,  Parameters::sync,        Parameters::wide,
};

inline const juce::Rectangle<int> inputMeterBounds { 96, 88, 32, 200 };
inline const juce::Rectangle<int> grMeterBounds { 1200, 88, 32, 164 };
inline const juce::Rectangle<int> outputMeterBounds { 1292, 88, 32, 200 };
inline const juce::Rectangle<int> grReadoutBounds { 1188, 268, 56, 24 };

// The header bar: the two screens the editor paints and the buttons that sit on them.
inline const juce::Rectangle<int> presetNameScreenBounds { 448, 8, 444, 28 };
inline const juce::Rectangle<int> presetActionScreenBounds { 924, 8, 128, 28 };

// The preset bar spans both screens; its buttons sit at these editor positions.
inline const juce::Rectangle<int> presetBarBounds = presetNameScreenBounds.getUnion (presetActionScreenBounds);
inline const juce::Rectangle<int> previousButtonBounds { 454, 12, 20, 20 };
inline const juce::Rectangle<int> presetMenuButtonBounds { 484, 8, 372, 28 };
inline const juce::Rectangle<int> nextButtonBounds { 866, 12, 20, 20 };
inline const juce::Rectangle<int> newButtonBounds { 936, 10, 24, 24 };
inline const juce::Rectangle<int> saveButtonBounds { 976, 10, 24, 24 };
inline const juce::Rectangle<int> deleteButtonBounds { 1016, 10, 24, 24 };
inline const juce::Rectangle<int> aboutButtonBounds { 1368, 6, 32, 32 };
