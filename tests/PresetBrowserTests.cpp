/*
 * Drives the editor's preset browser against a temporary home and checks what it shows, loads,
 * lists, saves and deletes. The PresetBrowser fixture stamps a preset name and kind into the
 * processor state with startAs, writes files into presetFolder(), and only then calls openEditor,
 * so the editor starts from that state and folder. Results are read back through access(),
 * parameter() and stateProperty(). Indices 0 to 8 are the factory presets and 9 onward the listed
 * user files; menu ids are a factory index plus one, and 100 onward for user files. Many tables
 * feed bad input and expect the state, the identity and every file to stay as they were.
 */
#include "EditorFixture.h"
#include "MessagePump.h"
#include "ProcessorHarness.h"
#include "StateDocument.h"

#include "presets/TollovaneFactoryPresets.h"
#include "presets/UserPresetFolder.h"

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace
{
// These are the thresholds of factory presets 0 and 1 as a load sets them. Tests compare them
// within 1e-4, because the value passes through float parameters.
constexpr float drumBusParaThreshold = -17.8f;
constexpr float drumRoomThreshold = -22.3f;

// A linear search for the child whose "id" property equals id. If no child matches, it returns an
// invalid ValueTree.
juce::ValueTree parameterChild (juce::ValueTree& state, const juce::String& id)
{
    for (auto child : state)
        if (child.getProperty ("id").toString() == id)
            return child;
    return {};
}

// Factory preset index with one parameter's value replaced. The value is a var, so tests can store
// text such as "nan" or an out-of-range exponent that no float could hold.
juce::ValueTree factoryWith (int index, const juce::String& id, const juce::var& value)
{
    auto state = TollovaneFactoryPresets::loadState (index);
    parameterChild (state, id).setProperty ("value", value, nullptr);
    return state;
}

// Every user file here is factory preset 0 with only its threshold changed. Loading one moves the
// threshold to a known value, apart from Drum Room's and from the -12 dB that stands when nothing
// was loaded.
juce::ValueTree userPreset (float threshold)
{
    return factoryWith (0, "threshold", threshold);
}

class PresetBrowser : public EditorFixture
{
protected:
    // Copies the whole processor state, sets only the two identity properties and applies it back,
    // much as a host restoring a session would. Parameter values stay as they were, which is why
    // later checks still see the default -12 dB threshold.
    void startAs (const juce::String& name, const juce::String& kind)
    {
        auto state = processor.valueTreeState.copyState();
        state.setProperty ("tollovanePresetName", name, nullptr);
        state.setProperty ("tollovanePresetKind", kind, nullptr);
        processor.applyState (state);
    }

    // Names of the listed user files, in the editor's order and joined by ", ", so an ordering
    // check is one string comparison.
    juce::String listedNames()
    {
        juce::StringArray names;
        for (const auto& file : access().userPresetFiles())
            names.add (file.getFileNameWithoutExtension());
        return names.joinIntoString (", ");
    }

    // Every file anywhere below the temporary home, so a write outside the folder shows too;
    // desktop libraries may keep caches there once a window has been opened.
    juce::String filesUnderHome() const
    {
        juce::StringArray names;
        // The search is recursive but never follows links, so a link pointing at itself cannot
        // send it into a loop.
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (! file.isAChildOf (home.getChildFile (".cache")))
                names.add (file.getRelativePathFrom (presetFolder()));
        // Sorting makes the result independent of the order the file system returns entries in.
        names.sort (false);
        return names.joinIntoString (", ");
    }

    // The identity lives in five places, and all five must agree. The delete button is enabled
    // only for a user preset that is also listed, at index 9 or above. A user name whose file is
    // gone, at index -1, leaves it disabled.
    void expectIdentity (const juce::String& name, bool isUser, int index)
    {
        EXPECT_EQ (access().presetName(), name);
        EXPECT_EQ (access().isUserPreset(), isUser);
        EXPECT_EQ (access().currentPresetIndex(), index);
        EXPECT_EQ (access().presetMenuButton().getTitle(), name);
        EXPECT_EQ (access().deleteButton().isEnabled(), isUser && index >= 9);
    }

    // Takes the typed text through the same path the dialog's Save button would, without opening a
    // dialog.
    void saveAs (const juce::String& typed) { access().saveAs (typed); }
};

// ---- where the folder is -------------------------------------------------------------------

TEST_F (PresetBrowser, TheFolderLiesInTheUsersApplicationDataAndBrowsingNeverCreatesIt)
{
    openEditor();
    // Stepping, opening the menu and refreshing the list must all work with no folder on disk, and
    // none of them may create it.
    EXPECT_EQ (editor->getPresetDirectory(), presetFolder());

    access().nextButton().onClick();
    access().previousButton().onClick();
    access().presetMenu();
    editor->refreshPresetList();

    EXPECT_FALSE (presetFolder().exists());
    EXPECT_TRUE (access().userPresetFiles().isEmpty());
}

// ---- the identity an editor opens with -----------------------------------------------------

struct IdentityCase
{
    const char* name;
    // When this is nullptr, the test leaves the state without a name or kind, so the editor opens
    // as "Init" at index -1.
    const char* stateName; // nullptr: no identity in the state
    const char* stateKind;
    // When this is non-null, one user file is written under this name before the editor opens.
    const char* userFile; // nullptr: the folder is empty
    const char* shownName;
    bool isUser;
    int index;
};

class OpeningIdentity : public PresetBrowser, public testing::WithParamInterface<IdentityCase>
{
};

// Reading the rows: the kind must be exactly "user" ("User" counts as neither kind). A user name
// with no file keeps its name at index -1. A missing user file whose name matches a factory preset
// falls back to that factory preset. Names are matched against file names exactly, so a path or a
// different case selects no file.
TEST_P (OpeningIdentity, IsReadFromTheStateAndTheFolder)
{
    const auto& c = GetParam();
    if (c.stateName != nullptr)
        startAs (c.stateName, c.stateKind);
    // The file's values do not matter here; only whether a listed file carries the state's name.
    if (c.userFile != nullptr)
        writePresetFile (juce::String (c.userFile) + ".tollovane", userPreset (-30.0f));

    openEditor();
    expectIdentity (c.shownName, c.isUser, c.index);
}

// A name read from the host's state never selects a file other than the one it names, so the
// delete button can only ever remove the preset whose name is shown.
INSTANTIATE_TEST_SUITE_P (
    Table, OpeningIdentity,
    testing::Values (IdentityCase { "Fresh", nullptr, nullptr, nullptr, "Init", false, -1 },
                     IdentityCase { "Factory", "Drum Room", "factory", nullptr, "Drum Room", false, 1 },
                     IdentityCase { "ListedUserFile", "My Bus", "user", "My Bus", "My Bus", true, 9 },
                     IdentityCase { "KindIsCaseSensitive", "My Bus", "User", "My Bus", "My Bus", false, -1 },
                     IdentityCase { "UserFileGone", "Gone", "user", nullptr, "Gone", true, -1 },
                     IdentityCase { "UserFileGoneFallsBackToFactory", "Drum Room", "user", nullptr, "Drum Room", false, 1 },
                     IdentityCase { "NameWithAPathSelectsNoFile", "../Presets/My Bus", "user", "My Bus", "../Presets/My Bus", true, -1 },
                     IdentityCase { "NameIsMatchedAsAFileNameExactly", "my bus", "user", "My Bus", "my bus", true, -1 }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---- previous and next ---------------------------------------------------------------------

struct StepCase
{
    const char* name;
    std::vector<const char*> userFiles;
    // When this is nullptr, no identity is stamped, so stepping starts from Init at index -1.
    const char* startName; // nullptr: the initial preset
    bool startIsUser;
    bool forward;
    const char* expected;
    bool expectedIsUser;
};

class PresetStep : public PresetBrowser, public testing::WithParamInterface<StepCase>
{
};

// Factory presets and user files form one ring. From Init, next goes to the first factory preset
// and previous goes to the very last entry, which is the last user file when any exist. Stepping
// past the last user file returns to "Drum Bus Para".
TEST_P (PresetStep, WrapsAroundTheCombinedList)
{
    const auto& c = GetParam();
    for (const auto* file : c.userFiles)
        writePresetFile (juce::String (file) + ".tollovane", userPreset (-30.0f));
    if (c.startName != nullptr)
        startAs (c.startName, c.startIsUser ? "user" : "factory");
    openEditor();

    // onClick is called directly, so no mouse event or window is needed.
    auto& button = c.forward ? access().nextButton() : access().previousButton();
    button.onClick();

    EXPECT_EQ (access().presetName(), c.expected);
    EXPECT_EQ (access().isUserPreset(), c.expectedIsUser);
    // A step also writes the new identity into the processor state, where a host would save it.
    EXPECT_EQ (stateProperty ("tollovanePresetName"), c.expected);
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), c.expectedIsUser ? "user" : "factory");
}

INSTANTIATE_TEST_SUITE_P (
    Table, PresetStep,
    testing::Values (StepCase { "PreviousFromFirstWrapsToLastFactory", {}, "Drum Bus Para", false, false, "Vocals Up Front", false },
                     StepCase { "NextFromLastFactoryWraps", {}, "Vocals Up Front", false, true, "Drum Bus Para", false },
                     StepCase { "NextFromInit", {}, nullptr, false, true, "Drum Bus Para", false },
                     StepCase { "PreviousFromInit", {}, nullptr, false, false, "Vocals Up Front", false },
                     StepCase { "PreviousFromInitGoesToLastUser", { "A", "B" }, nullptr, false, false, "B", true },
                     StepCase { "NextFromLastFactoryGoesToFirstUser", { "A", "B" }, "Vocals Up Front", false, true, "A", true },
                     StepCase { "NextFromLastUserWraps", { "A", "B" }, "B", true, true, "Drum Bus Para", false },
                     StepCase { "PreviousFromFirstFactoryGoesToLastUser", { "A", "B" }, "Drum Bus Para", false, false, "B", true },
                     StepCase { "PreviousFromFirstUser", { "A", "B" }, "A", true, false, "Vocals Up Front", false }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---- loading -------------------------------------------------------------------------------

TEST_F (PresetBrowser, LoadingAFactoryPresetAppliesItsValuesAndItsIdentity)
{
    openEditor();
    editor->loadPreset (1);

    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    // The knob must follow the parameter, not just the processor's value.
    EXPECT_NEAR (access().knob ("Threshold").getValue(), drumRoomThreshold, 1.0e-4);
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "factory");
}

TEST_F (PresetBrowser, AUserFileIsLoadedUnderItsFileNameWithEveryValueFinite)
{
    auto state = userPreset (-30.0f);
    // The name stored inside the file is ignored; a user preset is always named after its file.
    state.setProperty ("tollovanePresetName", "Something Else", nullptr);
    // "nan" cannot stand as a parameter value. After loading, mix holds its default of 100 while
    // the threshold still comes from the file.
    parameterChild (state, "mix").setProperty ("value", "nan", nullptr);
    writePresetFile ("Bus A.tollovane", state);
    openEditor();

    // Index 9 is the first listed user file, here the only one.
    editor->loadPreset (9);

    EXPECT_NEAR (parameter ("threshold"), -30.0f, 1.0e-4f);
    EXPECT_EQ (parameter ("mix"), 100.0f); // the default stands in for "nan"
    expectIdentity ("Bus A", true, 9);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Bus A");
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "user");
}

struct UnloadableCase
{
    const char* name;
    // This is a std::string rather than a C string, so a row can hold a built value such as 5000
    // '<' characters.
    std::string content;
};

class UnloadableUserFile : public PresetBrowser, public testing::WithParamInterface<UnloadableCase>
{
};

TEST_P (UnloadableUserFile, LeavesTheStateTheIdentityAndTheFileAsTheyWere)
{
    const auto file = writePresetFile ("Broken.tollovane", juce::String (GetParam().content));
    // The file's bytes are kept so the test can show that a refused load does not rewrite or tidy
    // the file.
    const auto bytesBefore = file.loadFileAsString();
    startAs ("Drum Room", "factory");
    // Starting from Drum Room's identity and threshold means a partial load would show as a
    // changed threshold or name.
    ProcessorHarness::setParameter (processor, "threshold", drumRoomThreshold);
    openEditor();

    editor->loadPreset (9);

    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);
}

// The rows cover text that is not XML, a root other than PARAMETERS, a cut-off document, an empty
// file, nesting 5000 levels deep, and an entity defined in terms of itself.
INSTANTIATE_TEST_SUITE_P (
    Table, UnloadableUserFile,
    testing::Values (UnloadableCase { "NotXml", "this is not a preset" },
                     UnloadableCase { "AnotherRoot", "<OTHER><PARAM id=\"threshold\" value=\"-30\"/></OTHER>" },
                     UnloadableCase { "Truncated", "<?xml version=\"1.0\"?>\r\n<PARAMETERS>\r\n  <PARAM id=\"thresh" },
                     UnloadableCase { "Empty", "" },
                     UnloadableCase { "DeeplyNested", std::string (5000, '<') },
                     UnloadableCase { "SelfReferencingEntity",
                                      "<!DOCTYPE p [<!ENTITY a \"&a;\">]><PARAMETERS a=\"&a;\"/>" }),
    [] (const auto& row) { return std::string (row.param.name); });

// Whatever else lies in the folder, browsing, loading and saving go on, and nothing in it changes.
struct FolderFault
{
    const char* name;
    // Builds one odd entry in the preset folder. The fixture has already created the folder by
    // writing "Kept.tollovane".
    std::function<void (const juce::File& folder)> make;
};

class PresetFolderFault : public PresetBrowser, public testing::WithParamInterface<FolderFault>
{
};

TEST_P (PresetFolderFault, LeavesTheStateTheIdentityAndTheOtherFilesAlone)
{
    const auto kept = writePresetFile ("Kept.tollovane", userPreset (-31.0f));
    GetParam().make (presetFolder());
    // The snapshot is taken before the editor opens, so anything the editor writes or removes
    // under home shows up in the final comparison.
    const auto before = filesUnderHome();
    startAs ("Drum Room", "factory");
    ProcessorHarness::setParameter (processor, "threshold", drumRoomThreshold);
    openEditor();

    // Every listed entry loads or is refused; none of them disturbs the others.
    const int listed = access().userPresetFiles().size();
    // Loads every listed entry except the good one, at editor index 9 plus its place in the list.
    // Entries such as a directory may not be listed at all, so the loop covers only what the
    // editor offered.
    for (int i = 9; i < 9 + listed; ++i)
        if (access().userPresetFiles()[i - 9] != kept)
            editor->loadPreset (i);
    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (filesUnderHome(), before);

    // The editor stays usable: the kept preset loads, and a new one saves beside it.
    editor->loadPreset (9 + access().userPresetFiles().indexOf (kept));
    EXPECT_NEAR (parameter ("threshold"), -31.0f, 1.0e-4f);
    saveAs ("Fresh");
    EXPECT_TRUE (presetFolder().getChildFile ("Fresh.tollovane").existsAsFile());
    // "Fresh" lands wherever natural order puts it among the listed files, so its index is
    // computed the same way.
    expectIdentity ("Fresh", true, 9 + access().userPresetFiles().indexOf (presetFolder().getChildFile ("Fresh.tollovane")));
}

INSTANTIATE_TEST_SUITE_P (
    Table, PresetFolderFault,
    testing::Values (
        FolderFault { "HundredMegabyteFile", [] (const juce::File& folder)
                      {
                          // Sparse, so the test does not write 100 MB; a reader sees it all.
                          const auto file = folder.getChildFile ("Huge.tollovane");
                          // Writes a short header with no closing tag; resize_file then pads the
                          // file out with zero bytes.
                          file.replaceWithText ("<?xml version=\"1.0\"?><PARAMETERS>");
                          // 100u << 20 is 104,857,600 bytes.
                          std::filesystem::resize_file (file.getFullPathName().toStdString(), 100u << 20);
                      } },
        FolderFault { "BinaryJunk", [] (const juce::File& folder)
                      {
                          juce::MemoryBlock junk (4096);
                          // A fixed seed writes the same 4096 bytes on every run, so a failure can
                          // be reproduced.
                          juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());
                          folder.getChildFile ("Junk.tollovane").replaceWithData (junk.getData(), junk.getSize());
                      } },
        FolderFault { "SymlinkLoop", [] (const juce::File& folder)
                      {
                          const auto loop = folder.getChildFile ("Loop.tollovane");
                          // The link's target is its own path, so resolving it can never reach a
                          // file.
                          std::filesystem::create_symlink (loop.getFullPathName().toStdString(),
                                                           loop.getFullPathName().toStdString());
                      } },
        FolderFault { "FolderNamedLikeAPreset", [] (const juce::File& folder)
                      { folder.getChildFile ("Folder.tollovane").getChildFile ("inside.txt").create(); } },
        FolderFault { "DanglingLink", [] (const juce::File& folder)
                      {
                          // The target "gone" never exists, so the link dangles.
                          std::filesystem::create_symlink (folder.getChildFile ("gone").getFullPathName().toStdString(),
                                                           folder.getChildFile ("Gone.tollovane").getFullPathName().toStdString());
                      } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (PresetBrowser, AReadOnlyFolderLoadsButSavesNothing)
{
    // Root ignores permission bits, so the refused save could not be observed.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";

    writePresetFile ("Kept.tollovane", userPreset (-31.0f));
    // Only the folder itself becomes read-only, not the file inside, so "Kept" still reads.
    presetFolder().setReadOnly (true, false);
    openEditor();

    editor->loadPreset (9);
    EXPECT_NEAR (parameter ("threshold"), -31.0f, 1.0e-4f);
    saveAs ("Refused");
    // Write permission is restored right after the save attempt; the checks that follow only read.
    presetFolder().setReadOnly (false, false);

    EXPECT_FALSE (presetFolder().getChildFile ("Refused.tollovane").exists());
    // The refused save leaves the loaded "Kept" identity in place.
    expectIdentity ("Kept", true, 9);
}

TEST_F (PresetBrowser, AFileThatVanishedSinceTheMenuWasShownLoadsNothing)
{
    const auto file = writePresetFile ("Gone Soon.tollovane", userPreset (-30.0f));
    startAs ("Drum Room", "factory");
    openEditor();
    editor->refreshPresetList();
    // A snapshot of the list as the menu would have shown it. Menu id 100 refers to its first
    // file.
    const auto listed = access().userPresetFiles();

    file.deleteFile();
    // The chosen file no longer exists. Nothing loads, and the threshold stays at the default -12
    // dB, because startAs set only the identity.
    access().choosePresetMenuResult (100, listed);

    expectIdentity ("Drum Room", false, 1);
    EXPECT_NEAR (parameter ("threshold"), -12.0f, 1.0e-4f);
}

TEST_F (PresetBrowser, IndicesOutsideTheListLoadNothing)
{
    writePresetFile ("Only.tollovane", userPreset (-30.0f));
    openEditor();

    // With one user file the valid indices are 0 to 9. The values -1, 10 and 1000 fall outside,
    // and -1 (the index Init is shown with) loads nothing either.
    for (const int index : { -1, 10, 1000 })
        editor->loadPreset (index);

    expectIdentity ("Init", false, -1);
    EXPECT_NEAR (parameter ("threshold"), -12.0f, 1.0e-4f);
}

// ---- the listing ---------------------------------------------------------------------------

struct CopyCase
{
    const char* name;
    const char* fileName;
    // A function rather than a string, so each row can build its state from the factory data when
    // the test runs.
    std::function<juce::String()> content;
    bool listed;
};

class FactoryCopy : public PresetBrowser, public testing::WithParamInterface<CopyCase>
{
};

// The rows pin the hiding rule. A copy is hidden only when its file name matches a factory name,
// in any case, and its parameters equal that preset's. The identity properties are ignored. An
// extra child, a repeated id, a non-finite value or text that will not parse all keep the file
// listed.
TEST_P (FactoryCopy, IsHiddenOnlyWhenItHoldsExactlyTheFactoryValues)
{
    const auto& c = GetParam();
    const auto file = writePresetFile (c.fileName, c.content());
    openEditor();

    EXPECT_EQ (access().userPresetFiles().contains (file), c.listed);
    EXPECT_TRUE (file.existsAsFile()); // hiding never touches the file
}

// The whole factory state as XML text, with no identity properties.
juce::String drumRoomText()
{
    return TollovaneFactoryPresets::loadState (1).toXmlString();
}

// "-2.229999923706055e1" is the same number as the stored threshold, just written out differently.
// "1e-400" underflows a double to 0, and that equals the factory value.
INSTANTIATE_TEST_SUITE_P (
    Table, FactoryCopy,
    testing::Values (
        CopyCase { "ExactCopy", "Drum Room.tollovane", drumRoomText, false },
        CopyCase { "NameInOtherCase", "drum room.tollovane", drumRoomText, false },
        CopyCase { "CopyWithIdentity", "Drum Room.tollovane",
                   [] {
                       auto state = TollovaneFactoryPresets::loadState (1);
                       state.setProperty ("tollovanePresetName", "Drum Room", nullptr);
                       state.setProperty ("tollovanePresetKind", "user", nullptr);
                       return state.toXmlString();
                   },
                   false },
        CopyCase { "OneValueDiffers", "Drum Room.tollovane", [] { return factoryWith (1, "threshold", -22.2).toXmlString(); }, true },
        CopyCase { "SameValuesOtherName", "Room Copy.tollovane", drumRoomText, true },
        CopyCase { "SameValuesOtherFactoryName", "Drum Bus Para.tollovane", drumRoomText, true },
        CopyCase { "NonFiniteValue", "Drum Room.tollovane", [] { return factoryWith (1, "threshold", "nan").toXmlString(); }, true },
        // Values are compared as numbers, read the way a restore reads them.
        CopyCase { "SameNumberOtherText", "Drum Room.tollovane",
                   [] { return factoryWith (1, "threshold", "-2.229999923706055e1").toXmlString(); }, false },
        CopyCase { "UnderflowReadsAsZero", "Drum Room.tollovane", [] { return factoryWith (1, "sync", "1e-400").toXmlString(); }, false },
        // JUCE's own number parser overflows an int on this exponent.
        CopyCase { "ExponentBeyondAnInt", "Drum Room.tollovane",
                   [] { return factoryWith (1, "harm", "56.4e10052587891").toXmlString(); }, true },
        CopyCase { "ExtraChild", "Drum Room.tollovane",
                   [] {
                       auto state = TollovaneFactoryPresets::loadState (1);
                       state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "extra", nullptr), nullptr);
                       return state.toXmlString();
                   },
                   true },
        CopyCase { "RepeatedId", "Drum Room.tollovane",
                   [] {
                       auto state = TollovaneFactoryPresets::loadState (1);
                       parameterChild (state, "attack").setProperty ("id", "threshold", nullptr);
                       return state.toXmlString();
                   },
                   true },
        CopyCase { "Unparsable", "Drum Room.tollovane", [] { return juce::String ("<PARAMETERS"); }, true }),
    [] (const auto& row) { return std::string (row.param.name); });

// Natural order ignores case and compares digit runs as numbers, so "b2" comes before "b10". The
// .txt file, the directory named like a preset and the file in a subfolder are all left out.
TEST_F (PresetBrowser, ListsPresetFilesOnlyInNaturalOrder)
{
    for (const auto* name : { "b10", "b2", "B1" })
        writePresetFile (juce::String (name) + ".tollovane", userPreset (-30.0f));
    writePresetFile ("notes.txt", userPreset (-30.0f));
    presetFolder().getChildFile ("Folder.tollovane").createDirectory();
    presetFolder().getChildFile ("Sub").getChildFile ("Nested.tollovane").create();

    openEditor();
    EXPECT_EQ (listedNames(), "B1, b2, b10");
}

// ---- the menu ------------------------------------------------------------------------------

struct MenuEntry
{
    // Menu ids are what a choice returns; headers and separators carry id 0.
    int id;
    juce::String text;
    bool isHeader;
    bool isSeparator;

    bool operator== (const MenuEntry& other) const
    {
        return id == other.id && text == other.text && isHeader == other.isHeader && isSeparator == other.isSeparator;
    }
};

// Walks only the menu's top level. It also checks that no item is disabled or ticked.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        entries.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator });
    }
    return entries;
}

// A header with id 0, then the nine factory presets with ids 1 to 9, one more than their index.
std::vector<MenuEntry> factoryEntries()
{
    std::vector<MenuEntry> entries { { 0, "Factory Presets", true, false } };
    for (int i = 0; i < 9; ++i)
        entries.push_back ({ i + 1, TollovaneFactoryPresets::names[i], false, false });
    return entries;
}

TEST_F (PresetBrowser, MenuListsTheFactoryPresetsAndOnlyThenTheUserPresets)
{
    openEditor();
    EXPECT_EQ (entriesOf (access().presetMenu()), factoryEntries());

    // "b2" is written before "B1", so the expected order below comes from natural ordering, not
    // from the order the files were written.
    writePresetFile ("b2.tollovane", userPreset (-30.0f));
    writePresetFile ("B1.tollovane", userPreset (-31.0f));
    editor->refreshPresetList();

    auto expected = factoryEntries();
    // User files are numbered from 100, so "B1" is 100 and "b2" is 101, after a separator and
    // their own header.
    expected.insert (expected.end(), { { 0, {}, false, true }, { 0, "User Presets", true, false },
                                       { 100, "B1", false, false }, { 101, "b2", false, false } });
    EXPECT_EQ (entriesOf (access().presetMenu()), expected);
}

TEST_F (PresetBrowser, MenuChoicesLoadThePresetThatWasShown)
{
    writePresetFile ("B1.tollovane", userPreset (-31.0f));
    writePresetFile ("b2.tollovane", userPreset (-32.0f));
    openEditor();
    editor->refreshPresetList();
    const auto listed = access().userPresetFiles();

    // Result 0 is what a dismissed menu returns, and it must change nothing.
    access().choosePresetMenuResult (0, listed); // dismissed
    expectIdentity ("Init", false, -1);

    // Id 3 is factory index 2.
    access().choosePresetMenuResult (3, listed);
    expectIdentity ("Guitar Clamp", false, 2);

    // A file that appears while the menu is open must not shift the user's choice.
    writePresetFile ("A0.tollovane", userPreset (-33.0f));
    // Id 101 is resolved against the snapshot, so it still means "b2". After the refresh the list
    // is A0, B1, b2, which puts "b2" at index 11. The -32 dB threshold confirms that b2's file is
    // the one that loaded.
    access().choosePresetMenuResult (101, listed);
    expectIdentity ("b2", true, 11);
    EXPECT_NEAR (parameter ("threshold"), -32.0f, 1.0e-4f);
}

// ---- new -----------------------------------------------------------------------------------

TEST_F (PresetBrowser, NewResetsEveryParameterAndTheIdentity)
{
    openEditor();
    // Loading a preset and then changing makeup leaves both a preset's values and a user edit for
    // "New" to undo.
    editor->loadPreset (1);
    ProcessorHarness::setParameter (processor, "makeup", 6.0f);

    access().newButton().onClick();

    // A freshly built processor holds the defaults that every parameter must return to.
    TamberAudioProcessor fresh;
    for (auto* p : fresh.getParameters())
    {
        // Each parameter is cast to RangedAudioParameter to read its id.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        EXPECT_NEAR (parameter (id), fresh.valueTreeState.getRawParameterValue (id)->load(), 1.0e-4f) << id;
    }
    expectIdentity ("Init", false, -1);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Init");
    // "New" writes its own kind, "init", which is neither "factory" nor "user".
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "init");
}

// ---- save ----------------------------------------------------------------------------------

struct ProposalCase
{
    const char* name;
    const char* startName; // nullptr: the initial preset
    bool isUser;
    const char* proposal;
};

class SaveProposal : public PresetBrowser, public testing::WithParamInterface<ProposalCase>
{
};

// The three rows: Init proposes "My Preset", a factory preset proposes its name plus " Copy" so a
// save cannot shadow it, and a user preset proposes its own name so saving overwrites it.
TEST_P (SaveProposal, OffersANameThatKeepsTheFactoryPresetApart)
{
    const auto& c = GetParam();
    if (c.startName != nullptr)
    {
        // The file is written so that a user start is listed and selected.
        writePresetFile (juce::String (c.startName) + ".tollovane", userPreset (-30.0f));
        startAs (c.startName, c.isUser ? "user" : "factory");
    }
    openEditor();
    EXPECT_EQ (access().proposedSaveName(), c.proposal);
}

INSTANTIATE_TEST_SUITE_P (Table, SaveProposal,
                          testing::Values (ProposalCase { "Initial", nullptr, false, "My Preset" },
                                           ProposalCase { "Factory", "Drum Room", false, "Drum Room Copy" },
                                           ProposalCase { "User", "My Bus", true, "My Bus" }),
                          [] (const auto& row) { return std::string (row.param.name); });

struct SaveNameCase
{
    const char* name;
    const char* typed;
    const char* savedAs; // nullptr: nothing may be saved
};

class SaveName : public PresetBrowser, public testing::WithParamInterface<SaveNameCase>
{
};

TEST_P (SaveName, NeverLeavesThePresetFolder)
{
    const auto& c = GetParam();
    startAs ("Drum Room", "factory");
    // The threshold is moved off Drum Room's value before saving.
    ProcessorHarness::setParameter (processor, "threshold", -25.0f);
    openEditor();

    saveAs (c.typed);

    if (c.savedAs == nullptr)
    {
        // An empty listing means nothing was written anywhere under home.
        EXPECT_EQ (filesUnderHome(), "");
        expectIdentity ("Drum Room", false, 1);
        EXPECT_EQ (stateProperty ("tollovanePresetName"), "Drum Room");
        return;
    }

    const auto fileName = juce::String (c.savedAs) + ".tollovane";
    EXPECT_EQ (filesUnderHome(), fileName);
    // The saved file is the only one, so it sits at index 9.
    expectIdentity (c.savedAs, true, 9);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), c.savedAs);
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "user");
}

// Leading and trailing spaces are trimmed, characters such as / : ? are dropped, and the result is
// trimmed again. "../../Outside" thus becomes "....Outside", a plain name inside the folder. A
// name left empty, or consisting only of dots, saves nothing.
INSTANTIATE_TEST_SUITE_P (
    Table, SaveName,
    testing::Values (SaveNameCase { "Plain", "Glue", "Glue" },
                     SaveNameCase { "Trimmed", "  My Bus  ", "My Bus" },
                     SaveNameCase { "IllegalCharactersDropped", "a/b:c", "abc" },
                     SaveNameCase { "SpacesLeftByDroppedCharactersTrimmed", "Bus /", "Bus" },
                     SaveNameCase { "ParentPathFlattened", "../../Outside", "....Outside" },
                     SaveNameCase { "OnlySpaces", "   ", nullptr },
                     SaveNameCase { "OnlyIllegal", "/:?", nullptr },
                     SaveNameCase { "ParentFolder", "..", nullptr },
                     SaveNameCase { "ThisFolder", ".", nullptr },
                     SaveNameCase { "OnlyDotsAfterDropping", "./..", nullptr }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (PresetBrowser, SavedFileIsTheWholeStateAndLoadsBack)
{
    ProcessorHarness::setParameter (processor, "threshold", -25.0f);
    ProcessorHarness::setParameter (processor, "ratio", 10.0f);
    openEditor();
    saveAs ("Round Trip");

    const auto file = presetFolder().getChildFile ("Round Trip.tollovane");
    const auto text = file.loadFileAsString();
    // The file must start with an XML declaration and use CRLF line endings.
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("tollovanePresetName"), "Round Trip");
    EXPECT_EQ (xml->getStringAttribute ("tollovanePresetKind"), "user");
    // The root carries the identity as attributes and holds 12 child elements.
    EXPECT_EQ (xml->getNumChildElements(), 12);

    access().newButton().onClick();
    // Id 100 is the only user file, loaded after "New" has reset everything.
    access().choosePresetMenuResult (100, access().userPresetFiles());
    EXPECT_NEAR (parameter ("threshold"), -25.0f, 1.0e-4f);
    EXPECT_EQ (parameter ("ratio"), 10.0f);
}

TEST_F (PresetBrowser, SavingUnderAnExistingNameReplacesThatFileCompletely)
{
    writePresetFile ("My Bus.tollovane", userPreset (-30.0f));
    writePresetFile ("Other.tollovane", userPreset (-31.0f));
    ProcessorHarness::setParameter (processor, "threshold", -20.0f);
    openEditor();

    saveAs ("My Bus");

    // Exactly the two files remain afterwards, so no temporary or backup file was left beside
    // them.
    EXPECT_EQ (filesUnderHome(), "My Bus.tollovane, Other.tollovane");
    const auto saved = StateDocument::parseFile (presetFolder().getChildFile ("My Bus.tollovane"));
    ASSERT_NE (saved, nullptr);
    EXPECT_NEAR (saved->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value"), -20.0, 1.0e-4);
}

TEST_F (PresetBrowser, ACopyOfAFactoryPresetIsWrittenButTheIdentityStaysFactory)
{
    openEditor();
    editor->loadPreset (1);

    // The values still equal Drum Room's, so the file is written but hidden as a factory copy, and
    // the identity stays factory.
    saveAs ("Drum Room");
    EXPECT_TRUE (presetFolder().getChildFile ("Drum Room.tollovane").existsAsFile());
    EXPECT_TRUE (access().userPresetFiles().isEmpty());
    expectIdentity ("Drum Room", false, 1);

    ProcessorHarness::setParameter (processor, "threshold", -10.0f);
    // With the threshold changed, the second save replaces the file with one that differs from the
    // preset. It becomes listed, and the identity turns into user index 9.
    saveAs ("Drum Room");
    EXPECT_EQ (listedNames(), "Drum Room");
    expectIdentity ("Drum Room", true, 9);
}

TEST_F (PresetBrowser, AFolderThatCannotBeCreatedSavesNothing)
{
    // A plain file where the maker's folder should be.
    const auto blocker = presetFolder().getParentDirectory();
    // Creating the grandparent lets replaceWithText put a plain file where the preset folder's
    // parent directory should be.
    blocker.getParentDirectory().createDirectory();
    blocker.replaceWithText ("keep me");
    startAs ("Drum Room", "factory");
    openEditor();

    saveAs ("Anything");

    // The file in the way must keep its contents.
    EXPECT_EQ (blocker.loadFileAsString(), "keep me");
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Drum Room");
}

TEST_F (PresetBrowser, ATargetThatCannotBeWrittenSavesNothingAndLeavesNoTemporaryFile)
{
    const auto occupied = presetFolder().getChildFile ("Taken.tollovane");
    // A directory sits at the target's path, so the file cannot be replaced.
    occupied.getChildFile ("inside.txt").create();
    writePresetFile ("Other.tollovane", userPreset (-31.0f));
    openEditor();

    saveAs ("Taken");

    // Only the blocking directory's content and the other file remain, with no temporary file
    // beside them.
    EXPECT_EQ (filesUnderHome(), "Other.tollovane, Taken.tollovane/inside.txt");
    expectIdentity ("Init", false, -1);
}

// ---- the save dialog -----------------------------------------------------------------------

// JUCE lays an alert window out on a screen, so these need an X display (CTest runs them again
// under Xvfb); everything the dialog's callback does is covered above without one.
class SaveDialog : public PresetBrowser
{
protected:
    // Each test in this group is skipped when no primary display exists.
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
    }

    // Pressing Save opens the dialog.
    void openSaveDialog() { access().saveButton().onClick(); }

    void typeName (const juce::String& typed)
    {
        ASSERT_NE (access().saveDialog(), nullptr);
        // The text is set without a change message, much as if the user had typed it.
        access().saveDialog()->getTextEditor ("name")->setText (typed, false);
    }

    void clickDialogButton (const juce::String& text)
    {
        auto* dialog = access().saveDialog();
        ASSERT_NE (dialog, nullptr);
        // Clicks every TextButton whose label matches.
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                button->triggerClick();
        // Dispatching pending messages lets the dialog's callback run before the test checks
        // anything.
        dispatchPendingMessages();
    }
};

TEST_F (SaveDialog, ProposesANameAndSavesWhatIsTypedThere)
{
    startAs ("Drum Room", "factory");
    openEditor();
    openSaveDialog();

    auto* dialog = access().saveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getName(), "Save Tollovane Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Drum Room Copy");

    // The typed name goes through the same cleaning as saveAs, so "a/b:c" is saved as "abc".
    typeName ("a/b:c");
    clickDialogButton ("Save");

    EXPECT_EQ (access().saveDialog(), nullptr);
    EXPECT_EQ (filesUnderHome(), "abc.tollovane");
    expectIdentity ("abc", true, 9);
}

TEST_F (SaveDialog, CancelSavesNothingAndClosesTheDialog)
{
    openEditor();
    openSaveDialog();
    typeName ("Not Wanted");
    clickDialogButton ("Cancel");

    EXPECT_EQ (access().saveDialog(), nullptr);
    EXPECT_FALSE (presetFolder().exists());
    expectIdentity ("Init", false, -1);
}

TEST_F (SaveDialog, SaveWhileTheDialogIsOpenOnlyBringsItToTheFront)
{
    openEditor();
    openSaveDialog();
    auto* first = access().saveDialog();
    typeName ("Typed So Far");

    // A second press must not open a second dialog or clear the text typed so far.
    openSaveDialog();
    EXPECT_EQ (access().saveDialog(), first);
    EXPECT_EQ (first->getTextEditorContents ("name"), "Typed So Far");
}

TEST_F (SaveDialog, ClosingTheEditorWithTheDialogOpenSavesNothing)
{
    openEditor();
    openSaveDialog();
    typeName ("Half Typed");

    closeEditor();
    // Messages are dispatched after the editor has closed, so the dialog's callback finds no
    // editor.
    dispatchPendingMessages(); // the dialog's callback runs now and finds no editor

    EXPECT_FALSE (presetFolder().exists());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // No save ran, so the state still holds no name.
    EXPECT_TRUE (stateProperty ("tollovanePresetName").isEmpty());
}

// ---- delete --------------------------------------------------------------------------------

TEST_F (PresetBrowser, DeletingTheOnlyUserPresetLoadsTheFirstFactoryPreset)
{
    writePresetFile ("Mine.tollovane", userPreset (-30.0f));
    // A hidden factory copy and a .txt file: neither is listed, and both must survive the delete.
    writePresetFile ("Drum Room.tollovane", drumRoomText()); // a hidden copy
    writePresetFile ("notes.txt", juce::String ("not a preset"));
    startAs ("Mine", "user");
    openEditor();

    access().deleteButton().onClick();

    EXPECT_EQ (filesUnderHome(), "Drum Room.tollovane, notes.txt");
    // With no listed user file left, deleting falls back to the first factory preset and loads its
    // values.
    expectIdentity ("Drum Bus Para", false, 0);
    EXPECT_NEAR (parameter ("threshold"), drumBusParaThreshold, 1.0e-4f);
}

TEST_F (PresetBrowser, DeleteRemovesOnlyTheCurrentPresetsFile)
{
    // Three listed files, with B in the middle, so the test can show that delete removes neither
    // neighbour.
    for (const auto* name : { "A", "B", "C" })
        writePresetFile (juce::String (name) + ".tollovane", userPreset (-30.0f));
    startAs ("B", "user");
    openEditor();

    access().deleteButton().onClick();
    EXPECT_EQ (filesUnderHome(), "A.tollovane, C.tollovane");
}

TEST_F (PresetBrowser, DeleteDoesNothingWhileAFactoryPresetIsShown)
{
    writePresetFile ("A.tollovane", userPreset (-30.0f));
    startAs ("Drum Room", "factory");
    openEditor();

    // While a factory preset is shown, the button is disabled, and calling onClick directly must
    // still remove nothing.
    access().deleteButton().onClick();
    EXPECT_EQ (filesUnderHome(), "A.tollovane");
    expectIdentity ("Drum Room", false, 1);
}

TEST_F (PresetBrowser, DeletingALinkedPresetRemovesTheLinkNotItsTarget)
{
    const auto target = home.getChildFile ("elsewhere.xml");
    target.replaceWithText (userPreset (-30.0f).toXmlString());
    presetFolder().createDirectory();
    // POSIX symlink returns 0 on success. The link sits in the folder while its target lies
    // outside it.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                        presetFolder().getChildFile ("Linked.tollovane").getFullPathName().toRawUTF8()),
               0);
    startAs ("Linked", "user");
    openEditor();
    // The link counts as a listed user file, the only one, at index 9.
    ASSERT_EQ (access().currentPresetIndex(), 9);

    access().deleteButton().onClick();

    EXPECT_FALSE (presetFolder().getChildFile ("Linked.tollovane").existsAsFile());
    // Only the link is removed; the file it points to stays.
    EXPECT_TRUE (target.existsAsFile());
}
} // namespace
