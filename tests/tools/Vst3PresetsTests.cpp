#include "EditorFixture.h"
#include "Vst3FactoryPresets.h"
#include "Vst3PresetFile.h"

#include "presets/TollovaneFactoryPresets.h"

#include <cstring>
#include <iterator>

namespace
{
// ---- the presets' state ----------------------------------------------------------------------

// What JUCE's VST3 wrapper appends to the plug-in's state ends with this marker.
const juce::String wrapperMarker { "JUCEPrivateData" };

class Vst3FactoryPreset : public EditorFixture, public testing::WithParamInterface<int>
{
};

// The VST3 writes the processor's state and then its wrapper's private data; loading the preset
// file must leave the processor holding what the menu leaves, identity included.
TEST_P (Vst3FactoryPreset, StartsWithTheStateThePresetMenuLeaves)
{
    const int index = GetParam();
    openEditor();
    editor->getPresetBar().loadPreset (index);
    juce::MemoryBlock fromMenu;
    processor.getStateInformation (fromMenu);

    const auto state = Vst3FactoryPresets::componentState (index);
    ASSERT_GT (state.getSize(), fromMenu.getSize());
    EXPECT_EQ (std::memcmp (state.getData(), fromMenu.getData(), fromMenu.getSize()), 0);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + state.getSize() - wrapperMarker.length(),
                                         wrapperMarker.length())
                     == wrapperMarker);
}

INSTANTIATE_TEST_SUITE_P (Vst3FactoryPresets, Vst3FactoryPreset,
                          testing::Range (0, (int) std::size (TollovaneFactoryPresets::names)),
                          [] (const auto& row)
                          {
                              return juce::String (TollovaneFactoryPresets::names[row.param])
                                  .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  .toStdString();
                          });

TEST (Vst3FactoryPresets, AreNoneForAnIndexPastTheNine)
{
    EXPECT_TRUE (Vst3FactoryPresets::componentState ((int) std::size (TollovaneFactoryPresets::names)).isEmpty());
    EXPECT_TRUE (Vst3FactoryPresets::presetFile (-1).isEmpty());
}

// ---- the file --------------------------------------------------------------------------------

juce::int64 int64At (const juce::MemoryBlock& file, size_t offset)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (file.getData()) + offset);
}

juce::String textAt (const juce::MemoryBlock& file, size_t offset, size_t length)
{
    return juce::String::fromUTF8 (static_cast<const char*> (file.getData()) + offset, (int) length);
}

// Steinberg's layout: "VST3", version 1, 32 characters of class id and the list's offset (48
// bytes), the chunks one after the other, then "List", the count and 20 bytes per chunk (id,
// offset, size).
TEST (Vst3PresetFile, PutsTheChunksAfterTheHeaderAndListsThemAtTheEnd)
{
    const auto classId = Vst3PresetFile::classIdText (0xABCDEF01, 0x9182FAEB, 0x566E6E63, 0x546C766E);
    EXPECT_EQ (classId, "ABCDEF019182FAEB566E6E63546C766E");

    const auto file = Vst3PresetFile::write (classId, { { "Comp", { "abc", 3 } }, { "Info", { "xy", 2 } } });
    ASSERT_EQ (file.getSize(), 48u + 3u + 2u + 8u + 2u * 20u);
    EXPECT_EQ (textAt (file, 0, 4), "VST3");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + 4), 1u);
    EXPECT_EQ (textAt (file, 8, 32), classId);
    EXPECT_EQ (int64At (file, 40), 53);
    EXPECT_EQ (textAt (file, 48, 5), "abcxy");

    EXPECT_EQ (textAt (file, 53, 4), "List");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + 57), 2u);
    EXPECT_EQ (textAt (file, 61, 4), "Comp");
    EXPECT_EQ (int64At (file, 65), 48);
    EXPECT_EQ (int64At (file, 73), 3);
    EXPECT_EQ (textAt (file, 81, 4), "Info");
    EXPECT_EQ (int64At (file, 85), 51);
    EXPECT_EQ (int64At (file, 93), 2);
}
} // namespace
