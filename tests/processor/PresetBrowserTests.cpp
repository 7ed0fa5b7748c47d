/*
 * Tests the preset browser against real files. A fixture builds a processor and a browser on a
 * preset folder nested inside a fresh temporary folder, so that any write outside the preset
 * folder shows up in the file listing. Indices follow one scheme throughout: 0 to 8 are the
 * factory presets, 9 onward are the listed user files in listing order, and -1 is the initial
 * preset. Tables drive the cases for the opening identity, stepping, loading, hiding factory
 * copies, reported changes, menus, saving, naming and deleting. The identity is stored as two
 * properties of the processor's state.
 */
#include "Parameters.h"
#include "PresetStates.h"
#include "ProcessorHarness.h"
#include "ReadOnlyFolder.h"
#include "StateDocument.h"
#include "TemporaryFolder.h"

#include "presets/PresetBrowser.h"
#include "presets/TollovaneFactoryPresets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace
{
using namespace PresetStates;

// The thresholds the two factory files hold (-17.79999923706055 and -22.29999923706055), compared
// within 1e-4.
constexpr float drumBusParaThreshold = -17.8f;
constexpr float drumRoomThreshold = -22.3f;
// Read from the parameter table, so these tests follow any change to the default.
const float defaultThreshold = Parameters::table[Parameters::threshold].defaultValue;

// A processor and a browser on a preset folder inside a fresh temporary folder, which holds
// nothing else, so that a write anywhere outside the preset folder shows.
class PresetLibrary : public testing::Test
{
protected:
    // The browser reads the identity from the state and lists the folder as an editor opening does.
    PresetBrowser& open()
    {
        // Replaces any earlier browser. The browser reads the identity and the listing when it is
        // built, so startAs and writePresetFile must run before this to be seen.
        openedBrowser.emplace (processor, presetFolder());
        return *openedBrowser;
    }

    PresetBrowser& presets()
    {
        // Reuses the open browser, or opens one on first use.
        return openedBrowser.has_value() ? *openedBrowser : open();
    }

    // Two levels below the temporary root. This lets a test put a plain file where the parent
    // folder belongs.
    juce::File presetFolder() const { return root.get().getChildFile ("Tollovane").getChildFile ("Presets"); }

    // Writes a preset file by hand, as another instance or the user would have left it.
    juce::File writePresetFile (const juce::String& fileName, const juce::String& text)
    {
        // Creates the folder, so files can be placed before any browser exists.
        presetFolder().createDirectory();
        const auto file = presetFolder().getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    juce::File writePresetFile (const juce::String& fileName, const juce::ValueTree& state)
    {
        return writePresetFile (fileName, state.toXmlString());
    }

    void startAs (const juce::String& name, const juce::String& kind)
    {
        // Stamps the identity onto a copy of the current state and applies it back, as a host
        // restoring a session would; the parameter values stay as they were.
        auto state = processor.valueTreeState.copyState();
        state.setProperty ("tollovanePresetName", name, nullptr);
        state.setProperty ("tollovanePresetKind", kind, nullptr);
        processor.applyState (state);
    }

    // The parameter's raw value in its own units, for example dB for threshold, not its normalised
    // value.
    float parameter (const juce::String& id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    juce::String stateProperty (const juce::String& name)
    {
        // A property that is absent reads as an empty string.
        return processor.valueTreeState.copyState().getProperty (juce::Identifier (name)).toString();
    }

    juce::String listedNames()
    {
        // Names without extension in listing order, joined into one string such as "B1, b2, b10".
        juce::StringArray names;
        for (const auto& file : presets().getUserPresetFiles())
            names.add (file.getFileNameWithoutExtension());
        // Calls presets(), so this opens a browser if none is open yet.
        return names.joinIntoString (", ");
    }

    // Every file anywhere below the temporary folder, relative to the preset folder.
    juce::String filesUnderRoot() const
    {
        juce::StringArray names;
        // Recursive, without following symlinks, so the self-referencing link case cannot recurse
        // forever.
        for (const auto& file : root.get().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            names.add (file.getRelativePathFrom (presetFolder()));
        // Sorted case-sensitively, so the result does not depend on the order in which the
        // filesystem lists entries.
        names.sort (false);
        return names.joinIntoString (", ");
    }

    void expectIdentity (const juce::String& name, bool isUser, int index)
    {
        EXPECT_EQ (presets().getPresetName(), name);
        EXPECT_EQ (presets().currentIsUserPreset(), isUser);
        EXPECT_EQ (presets().getCurrentPresetIndex(), index);
        // Deletion is allowed only for a user preset that is in the listing. A user identity whose
        // file is gone (index -1) cannot be deleted.
        EXPECT_EQ (presets().canDeleteCurrentPreset(), isUser && index >= 9);
    }

    // Declared in this order, so the browser is destroyed first, then the processor it was built
    // on, and the temporary folder last.
    TemporaryFolder root { "tollovane-presets" };
    TamberAudioProcessor processor;
    std::optional<PresetBrowser> openedBrowser;
};

// ---- where the folder is -------------------------------------------------------------------

TEST_F (PresetLibrary, BrowsingNeverCreatesTheFolder)
{
    auto& browser = open();
    EXPECT_EQ (browser.getPresetDirectory(), presetFolder());

    // Steps, a user menu id of 100 with no user files, and a refresh: none of these may create the
    // folder.
    browser.stepPreset (1);
    browser.stepPreset (-1);
    browser.loadMenuChoice (browser.presetMenu(), 100);
    browser.refreshPresetList();

    EXPECT_FALSE (presetFolder().exists());
    EXPECT_TRUE (browser.getUserPresetFiles().isEmpty());
}

TEST (PresetFolderLocation, IsTheMakersFolderInTheUsersApplicationData)
{
    // The maker's subfolder of the user's application-data directory, with the preset folder
    // inside it.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Vennic Sound/Tollovane/Presets");
    EXPECT_EQ (PresetBrowser::userPresetDirectory(), expected);
}

// ---- the identity a browser starts with ----------------------------------------------------

struct IdentityCase
{
    const char* name;
    // When null, no identity is stamped and the browser starts from the processor's initial state.
    const char* stateName; // nullptr: no identity in the state
    const char* stateKind;
    // When null, no file is written, so the folder does not exist.
    const char* userFile; // nullptr: the folder is empty
    // The name the browser is expected to show, which can differ from the file's name, as in the
    // path and case rows.
    const char* shownName;
    bool isUser;
    int index;
};

class OpeningIdentity : public PresetLibrary, public testing::WithParamInterface<IdentityCase>
{
};

TEST_P (OpeningIdentity, IsReadFromTheStateAndTheFolder)
{
    const auto& c = GetParam();
    // The identity goes into the state before the browser is opened, because opening is when it is
    // read.
    if (c.stateName != nullptr)
        startAs (c.stateName, c.stateKind);
    if (c.userFile != nullptr)
        writePresetFile (juce::String (c.userFile) + ".tollovane", userPreset (-30.0f));

    open();
    expectIdentity (c.shownName, c.isUser, c.index);
}

// A name read from the host's state never selects a file other than the one it names, so delete
// can only ever remove the preset whose name is shown.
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
    // Written in this order. The browser lists them naturally sorted, so "A" comes before "B".
    std::vector<const char*> userFiles;
    const char* startName; // nullptr: the initial preset
    bool startIsUser;
    // -1 steps back, 1 steps forward.
    int direction;
    const char* expected;
    bool expectedIsUser;
};

class PresetStep : public PresetLibrary, public testing::WithParamInterface<StepCase>
{
};

TEST_P (PresetStep, WrapsAroundTheCombinedList)
{
    const auto& c = GetParam();
    // Files come before the identity and the browser, so the combined list of nine factory presets
    // plus these files is complete when stepping.
    for (const auto* file : c.userFiles)
        writePresetFile (juce::String (file) + ".tollovane", userPreset (-30.0f));
    if (c.startName != nullptr)
        startAs (c.startName, c.startIsUser ? "user" : "factory");

    // The combined order is factory 0 to 8, then the user files. From the initial preset, next
    // goes to the first factory preset and previous goes to the last entry.
    open().stepPreset (c.direction);

    EXPECT_EQ (presets().getPresetName(), c.expected);
    EXPECT_EQ (presets().currentIsUserPreset(), c.expectedIsUser);
    // The step must also rewrite the identity in the processor's state, not only in the browser.
    EXPECT_EQ (stateProperty ("tollovanePresetName"), c.expected);
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), c.expectedIsUser ? "user" : "factory");
}

// Named directions used by the step table below.
constexpr int previous = -1;
constexpr int next = 1;

INSTANTIATE_TEST_SUITE_P (
    Table, PresetStep,
    testing::Values (StepCase { "PreviousFromFirstWrapsToLastFactory", {}, "Drum Bus Para", false, previous, "Vocals Up Front", false },
                     StepCase { "NextFromLastFactoryWraps", {}, "Vocals Up Front", false, next, "Drum Bus Para", false },
                     StepCase { "NextFromInit", {}, nullptr, false, next, "Drum Bus Para", false },
                     StepCase { "PreviousFromInit", {}, nullptr, false, previous, "Vocals Up Front", false },
                     StepCase { "PreviousFromInitGoesToLastUser", { "A", "B" }, nullptr, false, previous, "B", true },
                     StepCase { "NextFromLastFactoryGoesToFirstUser", { "A", "B" }, "Vocals Up Front", false, next, "A", true },
                     StepCase { "NextFromLastUserWraps", { "A", "B" }, "B", true, next, "Drum Bus Para", false },
                     StepCase { "PreviousFromFirstFactoryGoesToLastUser", { "A", "B" }, "Drum Bus Para", false, previous, "B", true },
                     StepCase { "PreviousFromFirstUser", { "A", "B" }, "A", true, previous, "Vocals Up Front", false }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---- loading -------------------------------------------------------------------------------

TEST_F (PresetLibrary, LoadingAFactoryPresetAppliesItsValuesAndItsIdentity)
{
    // Index 1 is Drum Room in the factory order.
    open().loadPreset (1);

    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Drum Room");
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "factory");
}

TEST_F (PresetLibrary, AUserFileIsLoadedUnderItsFileNameWithEveryValueFinite)
{
    // The file's own name property and a "nan" value test that a user preset is named by its file
    // name alone and that non-finite values are replaced.
    auto state = userPreset (-30.0f);
    state.setProperty ("tollovanePresetName", "Something Else", nullptr);
    parameterChild (state, "mix").setProperty ("value", "nan", nullptr);
    writePresetFile ("Bus A.tollovane", state);

    // Index 9 is the first, and only, listed user file.
    open().loadPreset (9);

    EXPECT_NEAR (parameter ("threshold"), -30.0f, 1.0e-4f);
    EXPECT_EQ (parameter ("mix"), 100.0f); // the default stands in for "nan"
    expectIdentity ("Bus A", true, 9);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Bus A");
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "user");
}

struct UnloadableCase
{
    const char* name;
    // A std::string so that long or unusual content, such as 5000 '<' characters, can be given.
    std::string content;
};

class UnloadableUserFile : public PresetLibrary, public testing::WithParamInterface<UnloadableCase>
{
};

TEST_P (UnloadableUserFile, LeavesTheStateTheIdentityAndTheFileAsTheyWere)
{
    const auto file = writePresetFile ("Broken.tollovane", juce::String (GetParam().content));
    const auto bytesBefore = file.loadFileAsString();
    // Sets a factory identity and Drum Room's threshold, so a partial apply of the broken file's
    // values, or a change of identity, would show.
    startAs ("Drum Room", "factory");
    ProcessorHarness::setParameter (processor, "threshold", drumRoomThreshold);

    // Index 9 targets the broken file, which is listed.
    const auto changes = open().loadPreset (9);

    EXPECT_FALSE (changes.identity);
    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    expectIdentity ("Drum Room", false, 1);
    // Loading only reads, so the file's bytes must come back identical.
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);
}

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
    // Places one faulty entry in the preset folder before the browser opens.
    std::function<void (const juce::File& folder)> make;
};

class PresetFolderFault : public PresetLibrary, public testing::WithParamInterface<FolderFault>
{
};

TEST_P (PresetFolderFault, LeavesTheStateTheIdentityAndTheOtherFilesAlone)
{
    // A readable user preset, written first, that must still load and list beside the fault.
    const auto kept = writePresetFile ("Kept.tollovane", userPreset (-31.0f));
    GetParam().make (presetFolder());
    // Snapshot of every file under the temporary root, taken before any browsing, to prove later
    // that nothing was created, changed or removed.
    const auto before = filesUnderRoot();
    startAs ("Drum Room", "factory");
    ProcessorHarness::setParameter (processor, "threshold", drumRoomThreshold);
    auto& browser = open();

    // Every listed entry loads or is refused; none of them disturbs the others.
    const int listed = browser.getUserPresetFiles().size();
    // User entries occupy indices 9 to 9 + listed - 1, matching list positions 0 upward. Every
    // entry except the good one is loaded, and each must be refused.
    for (int i = 9; i < 9 + listed; ++i)
        if (browser.getUserPresetFiles()[i - 9] != kept)
            browser.loadPreset (i);
    EXPECT_NEAR (parameter ("threshold"), drumRoomThreshold, 1.0e-4f);
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (filesUnderRoot(), before);

    // The browser stays usable: the kept preset loads, and a new one saves beside it.
    browser.loadPreset (9 + browser.getUserPresetFiles().indexOf (kept));
    EXPECT_NEAR (parameter ("threshold"), -31.0f, 1.0e-4f);
    browser.saveUserPresetAs ("Fresh");
    EXPECT_TRUE (presetFolder().getChildFile ("Fresh.tollovane").existsAsFile());
    // The fresh file's index is computed from the listing for the same reason.
    expectIdentity ("Fresh", true, 9 + browser.getUserPresetFiles().indexOf (presetFolder().getChildFile ("Fresh.tollovane")));
}

INSTANTIATE_TEST_SUITE_P (
    Table, PresetFolderFault,
    testing::Values (
        FolderFault { "HundredMegabyteFile", [] (const juce::File& folder)
                      {
                          // Sparse, so the test does not write 100 MB; a reader sees it all.
                          const auto file = folder.getChildFile ("Huge.tollovane");
                          file.replaceWithText ("<?xml version=\"1.0\"?><PARAMETERS>");
                          // 100u << 20 is 104,857,600 bytes.
                          std::filesystem::resize_file (file.getFullPathName().toStdString(), 100u << 20);
                      } },
        FolderFault { "BinaryJunk", [] (const juce::File& folder)
                      {
                          juce::MemoryBlock junk (4096);
                          // Seeded with 7, so the same 4096 bytes are written on every run.
                          juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());
                          folder.getChildFile ("Junk.tollovane").replaceWithData (junk.getData(), junk.getSize());
                      } },
        FolderFault { "SymlinkLoop", [] (const juce::File& folder)
                      {
                          const auto loop = folder.getChildFile ("Loop.tollovane");
                          // The link names itself, so resolving it loops instead of reaching a
                          // file.
                          std::filesystem::create_symlink (loop.getFullPathName().toStdString(),
                                                           loop.getFullPathName().toStdString());
                      } },
        FolderFault { "FolderNamedLikeAPreset", [] (const juce::File& folder)
                      { folder.getChildFile ("Folder.tollovane").getChildFile ("inside.txt").create(); } },
        FolderFault { "DanglingLink", [] (const juce::File& folder)
                      {
                          // The link points at "gone", which is never created.
                          std::filesystem::create_symlink (folder.getChildFile ("gone").getFullPathName().toStdString(),
                                                           folder.getChildFile ("Gone.tollovane").getFullPathName().toStdString());
                      } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (PresetLibrary, AReadOnlyFolderLoadsButSavesNothing)
{
    writePresetFile ("Kept.tollovane", userPreset (-31.0f));
    {
        // The folder stays read-only only inside this scope; the checks after it run once the
        // scope has closed.
        const ReadOnlyFolder readOnly (presetFolder());
        ASSERT_TRUE (readOnly.holds()) << "cannot make " << presetFolder().getFullPathName() << " read-only";
        auto& browser = open();

        browser.loadPreset (9);
        EXPECT_NEAR (parameter ("threshold"), -31.0f, 1.0e-4f);
        // The refused save must leave both the folder and the identity as the load left them.
        browser.saveUserPresetAs ("Refused");
    }

    EXPECT_FALSE (presetFolder().getChildFile ("Refused.tollovane").exists());
    expectIdentity ("Kept", true, 9);
}

TEST_F (PresetLibrary, IndicesOutsideTheListLoadNothing)
{
    writePresetFile ("Only.tollovane", userPreset (-30.0f));
    auto& browser = open();

    // With one user file the valid indices are 0 to 9; -1 is before the start and 10 is one past
    // the end.
    for (const int index : { -1, 10, 1000 })
        EXPECT_FALSE (browser.loadPreset (index).identity) << index;

    expectIdentity ("Init", false, -1);
    // Nothing was loaded before these calls, so the threshold must still be its default.
    EXPECT_NEAR (parameter ("threshold"), defaultThreshold, 1.0e-4f);
}

// ---- the listing ---------------------------------------------------------------------------

struct CopyCase
{
    const char* name;
    const char* fileName;
    // Built on demand, because the factory state is read at test time.
    std::function<juce::String()> content;
    // Whether the file is expected in the listing; hidden copies stay on disk.
    bool listed;
};

class FactoryCopy : public PresetLibrary, public testing::WithParamInterface<CopyCase>
{
};

TEST_P (FactoryCopy, IsHiddenOnlyWhenItHoldsExactlyTheFactoryValues)
{
    const auto& c = GetParam();
    // The file name decides which factory preset it is compared with, ignoring case.
    const auto file = writePresetFile (c.fileName, c.content());

    EXPECT_EQ (open().getUserPresetFiles().contains (file), c.listed);
    EXPECT_TRUE (file.existsAsFile()); // hiding never touches the file
}

INSTANTIATE_TEST_SUITE_P (
    Table, FactoryCopy,
    testing::Values (
        CopyCase { "ExactCopy", "Drum Room.tollovane", drumRoomText, false },
        CopyCase { "NameInOtherCase", "drum room.tollovane", drumRoomText, false },
        CopyCase { "CopyWithIdentity", "Drum Room.tollovane",
                   [] {
                       // Drum Room's exact values with identity properties added; the identity
                       // does not stop it from counting as a copy.
                       auto state = TollovaneFactoryPresets::loadState (1);
                       state.setProperty ("tollovanePresetName", "Drum Room", nullptr);
                       state.setProperty ("tollovanePresetKind", "user", nullptr);
                       return state.toXmlString();
                   },
                   false },
        CopyCase { "OneValueDiffers", "Drum Room.tollovane", [] { return factoryWith (1, "threshold", -22.2).toXmlString(); }, true },
        // Edited by hand to values the parameters would snap back to the factory's: the file is
        // the user's own all the same.
        CopyCase { "RatioBetweenSteps", "Drum Bus Para.tollovane", [] { return factoryWith (0, "ratio", 8.4).toXmlString(); }, true },
        CopyCase { "MixBeyondItsRange", "Drum Room.tollovane", [] { return factoryWith (1, "mix", 150.0).toXmlString(); }, true },
        CopyCase { "ThresholdBetweenGridSteps", "Drum Room.tollovane",
                   [] { return factoryWith (1, "threshold", -22.31).toXmlString(); }, true },
        CopyCase { "NearWhatASaveWrites", "Stereo Mix Bus.tollovane",
                   [] { return factoryWith (6, "threshold", -15.17).toXmlString(); }, true },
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
                       // A thirteenth PARAM child with an unknown id, so the state no longer holds
                       // exactly the factory parameters.
                       state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "extra", nullptr), nullptr);
                       return state.toXmlString();
                   },
                   true },
        CopyCase { "RepeatedId", "Drum Room.tollovane",
                   [] {
                       auto state = TollovaneFactoryPresets::loadState (1);
                       // Renames attack to threshold, leaving two threshold children and no
                       // attack.
                       parameterChild (state, "attack").setProperty ("id", "threshold", nullptr);
                       return state.toXmlString();
                   },
                   true },
        CopyCase { "Unparsable", "Drum Room.tollovane", [] { return juce::String ("<PARAMETERS"); }, true }),
    [] (const auto& row) { return std::string (row.param.name); });

// A factory preset saved unchanged under its own name holds the values as the parameters snapped
// them, which are not always the factory file's digits ("Stereo Mix Bus" stores its threshold as
// "-15.19999980926514" and saves it as -15.1999989): the copy is written, but not listed.
class SavedFactoryPreset : public PresetLibrary, public testing::WithParamInterface<int>
{
};

TEST_P (SavedFactoryPreset, IsWrittenButNotListed)
{
    // Each of the nine factory indices in turn.
    const int index = GetParam();
    const juce::String name (TollovaneFactoryPresets::names[index]);
    auto& browser = open();
    // Loads the factory preset, then saves it unchanged under the preset's own name.
    ASSERT_TRUE (browser.loadPreset (index).identity);

    browser.saveUserPresetAs (name);

    EXPECT_TRUE (presetFolder().getChildFile (name + ".tollovane").existsAsFile());
    // The saved copy holds the factory values, so it is hidden, and the listing is empty.
    EXPECT_EQ (listedNames(), "");
    // The identity stays factory at the same index, not user.
    expectIdentity (name, false, index);
}

// Range(0, 9) yields 0 to 8, one case per factory preset.
INSTANTIATE_TEST_SUITE_P (EveryFactoryPreset, SavedFactoryPreset, testing::Range (0, 9),
                          [] (const auto& row)
                          {
                              // Keeps only letters, because googletest names allow no spaces or
                              // '+': "Harmonics + Width" becomes "HarmonicsWidth".
                              return juce::String (TollovaneFactoryPresets::names[row.param])
                                  .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                                  .toStdString();
                          });

TEST_F (PresetLibrary, ListsPresetFilesOnlyInNaturalOrder)
{
    // Numbers sort by value and letters ignore case, so b2 comes before b10 and B1 comes first.
    for (const auto* name : { "b10", "b2", "B1" })
        writePresetFile (juce::String (name) + ".tollovane", userPreset (-30.0f));
    // Skipped for its extension, and so are the directory with the preset extension and the file
    // in the subfolder.
    writePresetFile ("notes.txt", userPreset (-30.0f));
    presetFolder().getChildFile ("Folder.tollovane").createDirectory();
    presetFolder().getChildFile ("Sub").getChildFile ("Nested.tollovane").create();

    open();
    EXPECT_EQ (listedNames(), "B1, b2, b10");
}

// ---- what an operation reports ---------------------------------------------------------------

struct ChangeCase
{
    const char* name;
    const char* startName; // nullptr: the initial preset
    bool startIsUser;
    std::vector<const char*> userFiles;
    // The operation under test, given the opened browser and the preset folder.
    std::function<PresetBrowser::Changes (PresetBrowser&, const juce::File& folder)> operation;
    // Whether the reported Changes should flag the identity and the listing.
    bool identity;
    bool list;
};

class ReportedChanges : public PresetLibrary, public testing::WithParamInterface<ChangeCase>
{
};

// The editor redraws its title and its delete button from these alone, so a change left out
// would leave either showing something stale.
TEST_P (ReportedChanges, SayWhetherTheIdentityOrTheListMoved)
{
    const auto& c = GetParam();
    for (const auto* file : c.userFiles)
        writePresetFile (juce::String (file) + ".tollovane", userPreset (-30.0f));
    if (c.startName != nullptr)
        startAs (c.startName, c.startIsUser ? "user" : "factory");

    // The browser is opened after the files and the identity are in place, so the operation starts
    // from that state.
    const auto changes = c.operation (open(), presetFolder());
    EXPECT_EQ (changes.identity, c.identity);
    EXPECT_EQ (changes.list, c.list);
}

PresetBrowser::Changes refreshAfterDeleting (PresetBrowser& browser, const juce::File& file)
{
    // The file is deleted behind the browser's back, so only the refresh can notice it.
    file.deleteFile();
    return browser.refreshPresetList();
}

INSTANTIATE_TEST_SUITE_P (
    Table, ReportedChanges,
    testing::Values (
        ChangeCase { "RefreshOfAnUnchangedFolder", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.refreshPresetList(); }, false, false },
        ChangeCase { "RefreshAfterAFileAppeared", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File& folder)
                     {
                         // The folder does not exist in this case, so it is created before the
                         // file appears.
                         folder.createDirectory();
                         folder.getChildFile ("New.tollovane").replaceWithText (userPreset (-30.0f).toXmlString());
                         return b.refreshPresetList();
                     },
                     false, true },
        ChangeCase { "RefreshAfterTheCurrentFileVanished", "Mine", true, { "Mine" },
                     [] (PresetBrowser& b, const juce::File& folder)
                     { return refreshAfterDeleting (b, folder.getChildFile ("Mine.tollovane")); },
                     false, true },
        ChangeCase { "RefreshFallingBackToTheFactoryPreset", "Drum Room", true, { "Drum Room" },
                     [] (PresetBrowser& b, const juce::File& folder)
                     { return refreshAfterDeleting (b, folder.getChildFile ("Drum Room.tollovane")); },
                     true, true },
        ChangeCase { "LoadingAnotherPreset", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.loadPreset (1); }, true, true },
        ChangeCase { "LoadingTheCurrentPresetAgain", "Drum Room", false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.loadPreset (1); }, false, false },
        ChangeCase { "LoadingOutsideTheList", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.loadPreset (9); }, false, false },
        ChangeCase { "NewFromTheInitialPreset", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.resetToInitialPreset(); }, false, false },
        ChangeCase { "NewFromAFactoryPreset", "Drum Room", false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.resetToInitialPreset(); }, true, true },
        ChangeCase { "Saving", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.saveUserPresetAs ("Mine"); }, true, true },
        ChangeCase { "SavingUnderNoName", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.saveUserPresetAs (" "); }, false, false },
        ChangeCase { "DismissingTheMenu", nullptr, false, {},
                     [] (PresetBrowser& b, const juce::File&) { return b.loadMenuChoice (b.presetMenu(), 0); }, false, false },
        ChangeCase { "DeletingWhileAFactoryPresetIsShown", "Drum Room", false, { "Mine" },
                     [] (PresetBrowser& b, const juce::File&) { return b.deleteCurrentUserPreset(); }, false, false },
        ChangeCase { "DeletingTheCurrentUserPreset", "Mine", true, { "Mine" },
                     [] (PresetBrowser& b, const juce::File&) { return b.deleteCurrentUserPreset(); }, true, true }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---- the menu ------------------------------------------------------------------------------

TEST_F (PresetLibrary, MenuHasTheFactoryPresetsThenTheUserPresetsInListOrder)
{
    writePresetFile ("b2.tollovane", userPreset (-30.0f));
    writePresetFile ("B1.tollovane", userPreset (-31.0f));
    const auto menu = open().presetMenu();

    // Factory items carry ids 1 to 9, index + 1, leaving 0 for a dismissed menu.
    ASSERT_EQ (menu.factoryItems.size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (menu.factoryItems[(size_t) i].id, i + 1);
        EXPECT_EQ (menu.factoryItems[(size_t) i].name, TollovaneFactoryPresets::names[i]);
    }

    ASSERT_EQ (menu.userItems.size(), 2u);
    // User items start at id 100 and follow the natural listing order, so B1 comes before b2 even
    // though b2 was written first.
    EXPECT_EQ (menu.userItems[0].id, 100);
    EXPECT_EQ (menu.userItems[0].name, "B1");
    EXPECT_EQ (menu.userItems[1].id, 101);
    EXPECT_EQ (menu.userItems[1].name, "b2");
    // The menu keeps its own copy of the listed files, which is what its choices are resolved
    // against.
    EXPECT_EQ (menu.userFiles, presets().getUserPresetFiles());
}

TEST_F (PresetLibrary, MenuChoicesLoadThePresetThatWasShown)
{
    writePresetFile ("B1.tollovane", userPreset (-31.0f));
    writePresetFile ("b2.tollovane", userPreset (-32.0f));
    auto& browser = open();
    const auto shown = browser.presetMenu();

    browser.loadMenuChoice (shown, 0); // dismissed
    expectIdentity ("Init", false, -1);

    // Id 3 is factory index 2.
    browser.loadMenuChoice (shown, 3);
    expectIdentity ("Guitar Clamp", false, 2);

    // A file that appears while the menu is open must not shift the user's choice.
    writePresetFile ("A0.tollovane", userPreset (-33.0f));
    // Id 101 is the second entry of the menu as shown, b2. A0 now sorts first, so b2's index in
    // the fresh listing is 11.
    browser.loadMenuChoice (shown, 101);
    expectIdentity ("b2", true, 11);
    EXPECT_NEAR (parameter ("threshold"), -32.0f, 1.0e-4f);

    // An id beyond what was shown loads nothing.
    browser.loadMenuChoice (shown, 102);
    expectIdentity ("b2", true, 11);
}

TEST_F (PresetLibrary, AFileThatVanishedSinceTheMenuWasShownLoadsNothing)
{
    const auto file = writePresetFile ("Gone Soon.tollovane", userPreset (-30.0f));
    startAs ("Drum Room", "factory");
    auto& browser = open();
    const auto shown = browser.presetMenu();

    // Deleted after the menu was built, so id 100 still refers to this file.
    file.deleteFile();
    browser.loadMenuChoice (shown, 100);

    expectIdentity ("Drum Room", false, 1);
    // startAs changed no parameter, so the threshold is still the default and the failed load left
    // it alone.
    EXPECT_NEAR (parameter ("threshold"), defaultThreshold, 1.0e-4f);
}

// ---- new -----------------------------------------------------------------------------------

TEST_F (PresetLibrary, NewResetsEveryParameterAndTheIdentity)
{
    auto& browser = open();
    browser.loadPreset (1);
    // A change on top of the loaded preset, so the reset has to undo both.
    ProcessorHarness::setParameter (processor, "makeup", 6.0f);

    browser.resetToInitialPreset();

    // A fresh processor supplies each parameter's initial value for comparison.
    TamberAudioProcessor fresh;
    for (auto* p : fresh.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        EXPECT_NEAR (parameter (id), fresh.valueTreeState.getRawParameterValue (id)->load(), 1.0e-4f) << id;
    }
    expectIdentity ("Init", false, -1);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Init");
    // The initial preset's identity is written into the state as well.
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "init");
}

// ---- save ----------------------------------------------------------------------------------

struct ProposalCase
{
    const char* name;
    const char* startName; // nullptr: the initial preset
    bool isUser;
    // The name the browser is expected to offer in its save dialog.
    const char* proposal;
};

class SaveProposal : public PresetLibrary, public testing::WithParamInterface<ProposalCase>
{
};

TEST_P (SaveProposal, OffersANameThatKeepsTheFactoryPresetApart)
{
    const auto& c = GetParam();
    if (c.startName != nullptr)
    {
        // A file with the start name is written in every case, including the factory row, whose
        // file holds other values and is therefore listed.
        writePresetFile (juce::String (c.startName) + ".tollovane", userPreset (-30.0f));
        startAs (c.startName, c.isUser ? "user" : "factory");
    }
    // A factory identity gets " Copy" appended; a user identity is offered unchanged.
    EXPECT_EQ (open().proposeSaveName(), c.proposal);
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
    // When null, the typed name must be refused.
    const char* savedAs; // nullptr: nothing may be saved
};

class SaveName : public PresetLibrary, public testing::WithParamInterface<SaveNameCase>
{
};

TEST_P (SaveName, NeverLeavesThePresetFolder)
{
    const auto& c = GetParam();
    startAs ("Drum Room", "factory");
    // A changed threshold, so the saved values differ from Drum Room and the file is listed rather
    // than hidden.
    ProcessorHarness::setParameter (processor, "threshold", -25.0f);

    open().saveUserPresetAs (c.typed);

    if (c.savedAs == nullptr)
    {
        // Nothing at all may be written under the temporary root, inside or outside the preset
        // folder.
        EXPECT_EQ (filesUnderRoot(), "");
        expectIdentity ("Drum Room", false, 1);
        EXPECT_EQ (stateProperty ("tollovanePresetName"), "Drum Room");
        return;
    }

    const auto fileName = juce::String (c.savedAs) + ".tollovane";
    EXPECT_EQ (filesUnderRoot(), fileName);
    // The saved file is the only user file, so it is listed at index 9.
    expectIdentity (c.savedAs, true, 9);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), c.savedAs);
    EXPECT_EQ (stateProperty ("tollovanePresetKind"), "user");
}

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

TEST_F (PresetLibrary, SavedFileIsTheWholeStateAndLoadsBack)
{
    ProcessorHarness::setParameter (processor, "threshold", -25.0f);
    ProcessorHarness::setParameter (processor, "ratio", 10.0f);
    auto& browser = open();
    browser.saveUserPresetAs ("Round Trip");

    const auto file = presetFolder().getChildFile ("Round Trip.tollovane");
    const auto text = file.loadFileAsString();
    // Written as an XML document with CRLF line endings.
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("tollovanePresetName"), "Round Trip");
    EXPECT_EQ (xml->getStringAttribute ("tollovanePresetKind"), "user");
    // The identity is written as root attributes, and one child is written for each of the twelve
    // parameters.
    EXPECT_EQ (xml->getNumChildElements(), 12);

    browser.resetToInitialPreset();
    // After a reset, id 100 loads the only user file, proving the saved values come back.
    browser.loadMenuChoice (browser.presetMenu(), 100);
    EXPECT_NEAR (parameter ("threshold"), -25.0f, 1.0e-4f);
    EXPECT_EQ (parameter ("ratio"), 10.0f);
}

TEST_F (PresetLibrary, SavingUnderAnExistingNameReplacesThatFileCompletely)
{
    writePresetFile ("My Bus.tollovane", userPreset (-30.0f));
    writePresetFile ("Other.tollovane", userPreset (-31.0f));
    ProcessorHarness::setParameter (processor, "threshold", -20.0f);

    open().saveUserPresetAs ("My Bus");

    // Replaced in place: no second file and no leftover temporary file appear.
    EXPECT_EQ (filesUnderRoot(), "My Bus.tollovane, Other.tollovane");
    const auto saved = StateDocument::parseFile (presetFolder().getChildFile ("My Bus.tollovane"));
    ASSERT_NE (saved, nullptr);
    // The file is read back with the state parser, and its threshold must be the value set just
    // before saving.
    EXPECT_NEAR (saved->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value"), -20.0, 1.0e-4);
}

TEST_F (PresetLibrary, ACopyOfAFactoryPresetIsWrittenButTheIdentityStaysFactory)
{
    auto& browser = open();
    browser.loadPreset (1);

    // The values are unchanged from Drum Room, so the file is written but hidden, and the identity
    // stays factory.
    browser.saveUserPresetAs ("Drum Room");
    EXPECT_TRUE (presetFolder().getChildFile ("Drum Room.tollovane").existsAsFile());
    EXPECT_TRUE (browser.getUserPresetFiles().isEmpty());
    expectIdentity ("Drum Room", false, 1);

    // Once the threshold differs, saving again replaces the file with values that no longer match,
    // so it is listed and becomes the user identity.
    ProcessorHarness::setParameter (processor, "threshold", -10.0f);
    browser.saveUserPresetAs ("Drum Room");
    EXPECT_EQ (listedNames(), "Drum Room");
    expectIdentity ("Drum Room", true, 9);
}

TEST_F (PresetLibrary, AFolderThatCannotBeCreatedSavesNothing)
{
    // A plain file where the maker's folder should be.
    const auto blocker = presetFolder().getParentDirectory();
    blocker.replaceWithText ("keep me");
    startAs ("Drum Room", "factory");

    open().saveUserPresetAs ("Anything");

    // The blocking file's contents must survive the attempt.
    EXPECT_EQ (blocker.loadFileAsString(), "keep me");
    expectIdentity ("Drum Room", false, 1);
    EXPECT_EQ (stateProperty ("tollovanePresetName"), "Drum Room");
}

TEST_F (PresetLibrary, ATargetThatCannotBeWrittenSavesNothingAndLeavesNoTemporaryFile)
{
    const auto occupied = presetFolder().getChildFile ("Taken.tollovane");
    // Taken.tollovane is a directory, so a file cannot replace it.
    occupied.getChildFile ("inside.txt").create();
    writePresetFile ("Other.tollovane", userPreset (-31.0f));

    open().saveUserPresetAs ("Taken");

    // Only the original entries remain; any temporary file from the failed write would show here.
    EXPECT_EQ (filesUnderRoot(), "Other.tollovane, Taken.tollovane/inside.txt");
    expectIdentity ("Init", false, -1);
}

// ---- delete --------------------------------------------------------------------------------

TEST_F (PresetLibrary, DeletingTheOnlyUserPresetLoadsTheFirstFactoryPreset)
{
    writePresetFile ("Mine.tollovane", userPreset (-30.0f));
    // The hidden copy and the text file are not listed, so Mine is the only user preset.
    writePresetFile ("Drum Room.tollovane", drumRoomText()); // a hidden copy
    writePresetFile ("notes.txt", juce::String ("not a preset"));
    startAs ("Mine", "user");

    open().deleteCurrentUserPreset();

    EXPECT_EQ (filesUnderRoot(), "Drum Room.tollovane, notes.txt");
    // With no user presets left, the browser loads factory index 0.
    expectIdentity ("Drum Bus Para", false, 0);
    EXPECT_NEAR (parameter ("threshold"), drumBusParaThreshold, 1.0e-4f);
}

TEST_F (PresetLibrary, DeleteRemovesOnlyTheCurrentPresetsFile)
{
    for (const auto* name : { "A", "B", "C" })
        writePresetFile (juce::String (name) + ".tollovane", userPreset (-30.0f));
    // B is the middle of three, so removing the wrong neighbour would show.
    startAs ("B", "user");

    open().deleteCurrentUserPreset();
    EXPECT_EQ (filesUnderRoot(), "A.tollovane, C.tollovane");
}

TEST_F (PresetLibrary, DeleteDoesNothingWhileAFactoryPresetIsShown)
{
    writePresetFile ("A.tollovane", userPreset (-30.0f));
    startAs ("Drum Room", "factory");

    // A factory identity has nothing to delete, so every file stays.
    open().deleteCurrentUserPreset();
    EXPECT_EQ (filesUnderRoot(), "A.tollovane");
    expectIdentity ("Drum Room", false, 1);
}

TEST_F (PresetLibrary, DeletingALinkedPresetRemovesTheLinkNotItsTarget)
{
    // The target lives outside the preset folder, reached only through the link.
    const auto target = root.get().getChildFile ("elsewhere.xml");
    target.replaceWithText (userPreset (-30.0f).toXmlString());
    presetFolder().createDirectory();
    // POSIX symlink returns 0 on success.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                        presetFolder().getChildFile ("Linked.tollovane").getFullPathName().toRawUTF8()),
               0);
    startAs ("Linked", "user");
    // The link is listed as the first user file, so it is the current user preset.
    ASSERT_EQ (open().getCurrentPresetIndex(), 9);

    presets().deleteCurrentUserPreset();

    EXPECT_FALSE (presetFolder().getChildFile ("Linked.tollovane").existsAsFile());
    // Only the link in the preset folder is removed; the file it pointed to remains.
    EXPECT_TRUE (target.existsAsFile());
}
} // namespace
