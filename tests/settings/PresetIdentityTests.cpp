/*
 * Checks the preset name and kind properties stored on a PARAMETERS state tree, both for factory
 * presets chosen by index and for trees written by PresetIdentity::write.
 */
#include "presets/PresetIdentity.h"

#include <gtest/gtest.h>

namespace
{
// Reads a property as text; a missing property yields an empty string.
juce::String property (const juce::ValueTree& state, const char* name)
{
    return state.getProperty (name).toString();
}

// The identity is part of the saved document, so its property names and kinds are a file format.
TEST (PresetIdentity, AFactoryPresetCarriesItsNameAndKindWithItsValues)
{
    const auto state = PresetIdentity::factoryPreset (3);
    ASSERT_TRUE (state.hasType ("PARAMETERS"));
    EXPECT_EQ (property (state, "tollovanePresetName"), "Harmonics + Width");
    EXPECT_EQ (property (state, "tollovanePresetKind"), "factory");
    // Twelve children, one per parameter, alongside the identity properties.
    EXPECT_EQ (state.getNumChildren(), 12);
}

TEST (PresetIdentity, NoFactoryPresetOutsideTheList)
{
    // Indices below zero or past the list give an invalid tree rather than a clamped preset.
    EXPECT_FALSE (PresetIdentity::factoryPreset (-1).isValid());
    EXPECT_FALSE (PresetIdentity::factoryPreset (9).isValid());
}

TEST (PresetIdentity, WritesBothPropertiesAndNothingOnAnInvalidTree)
{
    juce::ValueTree state ("PARAMETERS");
    PresetIdentity::write (state, "Kick Glue", PresetIdentity::userKind);
    EXPECT_EQ (property (state, "tollovanePresetName"), "Kick Glue");
    EXPECT_EQ (property (state, "tollovanePresetKind"), "user");

    // A default-constructed tree is invalid, and write must leave it that way rather than create a
    // tree.
    juce::ValueTree invalid;
    PresetIdentity::write (invalid, "Kick Glue", PresetIdentity::userKind);
    EXPECT_FALSE (invalid.isValid());
}
} // namespace
