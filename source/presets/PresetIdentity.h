#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Which preset the settings came from: its name and its kind, kept as two properties on the root
// of the state document, so they travel with the host's project and with preset files. The
// processor never reads them; the preset browser shows them.
namespace PresetIdentity
{
inline const juce::Identifier nameProperty { "tollovanePresetName" };
inline const juce::Identifier kindProperty { "tollovanePresetKind" };

inline constexpr const char* factoryKind = "factory";
inline constexpr const char* userKind = "user";
inline constexpr const char* initialKind = "init"; // after New: every parameter at its default

inline constexpr const char* initialName = "Init";

// Sets both properties on a state tree (nothing on an invalid one).
void write (juce::ValueTree& state, const juce::String& name, const juce::String& kind);

// A factory preset's state with its identity, as the preset menu, an LV2 host and the renderer
// load it; an invalid tree when there is no such preset.
juce::ValueTree factoryPreset (int index);
} // namespace PresetIdentity
