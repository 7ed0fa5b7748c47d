#pragma once

#include "Lv2FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Edits of the Turtle files that JUCE's LV2 helper writes into the bundle, and the presets added
// to them. JUCE writes one statement per block of lines, blocks separated by an empty line; the
// edits work on those blocks and refuse (nullopt) a file that does not look like that.
namespace Lv2Turtle
{
// The manifest without any pset:Preset statement. JUCE writes one per program; with the single
// unnamed program, that is a preset without a name which restores nothing.
std::optional<juce::String> withoutPresets (const juce::String& manifest);

// Statements for the manifest that announce the presets by URI and name, their state being in
// presetsFileName, a file of the bundle.
juce::String presetAnnouncements (const std::vector<Lv2FactoryPresets::Preset>& presets,
                                  const juce::String& pluginUri, const juce::String& presetsFileName);

// The file holding every preset's state, stored as JUCE's LV2 wrapper stores the plug-in's state,
// and the description of the property the wrapper stores it under.
juce::String presetsDocument (const std::vector<Lv2FactoryPresets::Preset>& presets, const juce::String& pluginUri);

// The plug-in description with every choice parameter's scale points at the values that select
// them. JUCE 7 writes scale point k of n as k / (n - 1) while the parameter's range, and so the
// value a host sends, runs from lv2:minimum to lv2:maximum: a host offering "ALL IN" (index 10 of
// 0 to 10) would send 1 and select "1.5:1". JUCE 8 writes minimum + k * (maximum - minimum) / (n - 1),
// which this gives too, so a description already right comes back unchanged.
std::optional<juce::String> withScalePointsInRange (const juce::String& pluginDescription);
} // namespace Lv2Turtle
