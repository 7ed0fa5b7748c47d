/*
 * Tests that the editor's preset bar passes its buttons, menu, save dialog and public calls on to
 * the preset browser, then shows the browser's identity. The PresetBar fixture can write a preset
 * name and kind into the processor's state before the editor opens. It also lists the files
 * written under the home and checks that the menu button's title and the delete button match the
 * browser. Two tables cover opening with different stored identities and each action the bar
 * offers. Another test checks the order of the menu's entries, and the SaveDialog tests drive the
 * modal alert window through its text editor and buttons.
 */
#include "EditorFixture.h"
#include "ImageProbe.h"
#include "MessagePump.h"
#include "PresetStates.h"

#include "presets/TollovaneFactoryPresets.h"

#include <functional>

// The preset bar's wiring: what the buttons, the menu and the save dialog do lies in the
// PresetBrowser and is tested there; here, that the editor calls it and shows its result.
namespace
{
using PresetStates::userPreset;

class PresetBar : public EditorFixture
{
protected:
    // Must run before openEditor, because the editor reads the identity from the state when it
    // opens; the tables pass "user" or "factory" as kind.
    void startAs (const juce::String& name, const juce::String& kind)
    {
        // Working on a copy of the whole state keeps every parameter as it was; only the two
        // identity properties change.
        auto state = processor.valueTreeState.copyState();
        state.setProperty ("tollovanePresetName", name, nullptr);
        state.setProperty ("tollovanePresetKind", kind, nullptr);
        processor.applyState (state);
    }

    // Desktop libraries may keep caches in the home once a window has been opened.
    juce::String filesUnderHome() const
    {
        juce::StringArray names;
        // Searches recursively and does not follow symlinks, so only real files written under the
        // home are listed.
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (! file.isAChildOf (home.getChildFile (".cache")))
                names.add (file.getRelativePathFrom (presetFolder()));
        // Sorting makes the joined string independent of the order in which the directory is
        // walked.
        names.sort (false);
        return names.joinIntoString (", ");
    }

    // The name on the menu button and the delete button agree with the browser, and with what
    // the test expects.
    void expectShown (const juce::String& name, bool deletable)
    {
        // Both the browser and the two widgets are checked, so a bar that keeps showing a stale
        // name or a stale delete state fails here.
        const auto& browser = access().presetBrowser();
        EXPECT_EQ (browser.getPresetName(), name);
        EXPECT_EQ (access().presetMenuButton().getTitle(), name);
        EXPECT_EQ (browser.canDeleteCurrentPreset(), deletable);
        EXPECT_EQ (access().deleteButton().isEnabled(), deletable);
    }
};

TEST_F (PresetBar, TheFolderLiesInTheUsersApplicationDataAndBrowsingNeverCreatesIt)
{
    // Every call below only browses, so the folder must still be missing at the end.
    openEditor();
    EXPECT_EQ (editor->getPresetBar().getPresetDirectory(), presetFolder());

    access().nextButton().onClick();
    access().previousButton().onClick();
    access().presetMenu();
    editor->getPresetBar().refreshPresetList();

    EXPECT_FALSE (presetFolder().exists());
}

struct OpeningCase
{
    const char* name;
    // stateName and stateKind are used only together, and only when stateName is set.
    const char* stateName; // nullptr: no identity in the state
    const char* stateKind;
    // Written as "<userFile>.tollovane" holding a user preset, before the editor opens.
    const char* userFile; // nullptr: the folder is empty
    const char* shownName;
    bool deletable;
};

class OpeningPresetBar : public PresetBar, public testing::WithParamInterface<OpeningCase>
{
};

TEST_P (OpeningPresetBar, ShowsTheIdentityReadFromTheState)
{
    const auto& c = GetParam();
    if (c.stateName != nullptr)
        startAs (c.stateName, c.stateKind);
    if (c.userFile != nullptr)
        writePresetFile (juce::String (c.userFile) + ".tollovane", userPreset (-30.0f));

    openEditor();
    expectShown (c.shownName, c.deletable);
}

// Fresh shows "Init"; UserFileGone keeps the stored user name but cannot delete it, because no
// file backs it.
INSTANTIATE_TEST_SUITE_P (Table, OpeningPresetBar,
                          testing::Values (OpeningCase { "Fresh", nullptr, nullptr, nullptr, "Init", false },
                                           OpeningCase { "Factory", "Drum Room", "factory", nullptr, "Drum Room", false },
                                           OpeningCase { "ListedUserFile", "My Bus", "user", "My Bus", "My Bus", true },
                                           OpeningCase { "UserFileGone", "Gone", "user", nullptr, "Gone", false }),
                          [] (const auto& row) { return std::string (row.param.name); });

struct ActionCase
{
    const char* name;
    const char* startName; // nullptr: the initial preset
    bool startIsUser;
    // Receives the preset folder too, so a case can change files behind the bar's back.
    std::function<void (TamberEditorTestAccess&, const juce::File& folder)> act;
    const char* shownName;
    bool deletable;
};

class PresetBarAction : public PresetBar, public testing::WithParamInterface<ActionCase>
{
};

// Every control and operation of the bar ends with the name and the delete button showing the
// browser's identity, the name repainted and the knobs on the loaded values.
TEST_P (PresetBarAction, ShowsTheIdentityItLeaves)
{
    const auto& c = GetParam();
    // One user preset "A" exists in every case, so the list holds the nine factory presets and
    // then A.
    writePresetFile ("A.tollovane", userPreset (-30.0f));
    if (c.startName != nullptr)
        startAs (c.startName, c.startIsUser ? "user" : "factory");
    openEditor();
    // Taken before the action, so a repaint is demanded only when the title must change:
    // SetPresetIdentity goes from "Init" to "A", while RefreshAfterTheFileVanished stays on "A".
    const bool nameChanges = access().presetMenuButton().getTitle() != c.shownName;
    // Counting starts only now, so repaints from opening the editor are not counted.
    auto& repaints = countRepaints (*editor);

    c.act (access(), presetFolder());

    expectShown (c.shownName, c.deletable);
    if (nameChanges)
    {
        EXPECT_GT (repaints.count, 0);
    }
    // The Threshold knob must follow the value now in the parameter, within 1e-4.
    EXPECT_NEAR (access().knob ("Threshold").getValue(), parameter ("threshold"), 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (
    Table, PresetBarAction,
    testing::Values (
        ActionCase { "PreviousButton", nullptr, false, [] (auto& probe, auto&) { probe.previousButton().onClick(); }, "A", true },
        ActionCase { "NextButton", nullptr, false, [] (auto& probe, auto&) { probe.nextButton().onClick(); }, "Drum Bus Para", false },
        ActionCase { "NewButton", "A", true, [] (auto& probe, auto&) { probe.newButton().onClick(); }, "Init", false },
        ActionCase { "DeleteButton", "A", true, [] (auto& probe, auto&) { probe.deleteButton().onClick(); }, "Drum Bus Para", false },
        ActionCase { "MenuChoice", nullptr, false,
                     [] (auto& probe, auto&) { probe.choosePresetMenuItem (probe.shownPresetMenu(), 100); }, "A", true },
        ActionCase { "SaveDialogConfirmed", "Drum Room", false, [] (auto& probe, auto&) { probe.saveAs ("Mine"); }, "Mine", true },
        ActionCase { "LoadPreset", nullptr, false, [] (auto& probe, auto&) { probe.presetBar().loadPreset (1); }, "Drum Room", false },
        ActionCase { "SetPresetIdentity", nullptr, false,
                     [] (auto& probe, auto&) { probe.presetBar().setPresetIdentity ("A", true); }, "A", true },
        // Only the list moves: the file of the preset shown is gone, so it can no longer be deleted.
        ActionCase { "RefreshAfterTheFileVanished", "A", true,
                     [] (auto& probe, const juce::File& folder)
                     {
                         // The file goes away after the editor has opened showing A, and only the
                         // refresh lets the bar notice.
                         folder.getChildFile ("A.tollovane").deleteFile();
                         probe.presetBar().refreshPresetList();
                     },
                     "A", false }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---- the menu ------------------------------------------------------------------------------

struct MenuEntry
{
    // Holds only the four fields the menu test compares; operator== lets EXPECT_EQ compare whole
    // vectors.
    int id;
    juce::String text;
    bool isHeader;
    bool isSeparator;

    bool operator== (const MenuEntry& other) const
    {
        return id == other.id && text == other.text && isHeader == other.isHeader && isSeparator == other.isSeparator;
    }
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // Walks the menu's items in order and records one entry for each of them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Every item must be enabled and unticked; a failing item is still recorded, so the list
        // comparison also runs.
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        entries.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator });
    }
    return entries;
}

std::vector<MenuEntry> factoryEntries()
{
    // The header has ID 0; the nine factory names follow it with IDs 1 to 9.
    std::vector<MenuEntry> entries { { 0, "Factory Presets", true, false } };
    for (int i = 0; i < 9; ++i)
        entries.push_back ({ i + 1, TollovaneFactoryPresets::names[i], false, false });
    return entries;
}

TEST_F (PresetBar, MenuListsTheFactoryPresetsAndOnlyThenTheUserPresets)
{
    openEditor();
    EXPECT_EQ (entriesOf (access().presetMenu()), factoryEntries());

    // b2 is written before B1, yet the expected list puts B1 at ID 100 and b2 at 101, so the
    // listing does not follow the order of writing.
    writePresetFile ("b2.tollovane", userPreset (-30.0f));
    writePresetFile ("B1.tollovane", userPreset (-31.0f));
    editor->getPresetBar().refreshPresetList();

    auto expected = factoryEntries();
    // The separator and the "User Presets" header appear only once a user file exists; user IDs
    // start at 100.
    expected.insert (expected.end(), { { 0, {}, false, true }, { 0, "User Presets", true, false },
                                       { 100, "B1", false, false }, { 101, "b2", false, false } });
    EXPECT_EQ (entriesOf (access().presetMenu()), expected);
}

// ---- the save dialog -----------------------------------------------------------------------

// JUCE lays an alert window out on a screen, so these need an X display: CTest runs them under
// Xvfb, and only there. What the dialog's callback does is covered above and in the browser's
// tests without one.
class SaveDialog : public PresetBar
{
protected:
    void SetUp() override
    {
        // Without a primary display the whole test is skipped rather than failed.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
    }

    void openSaveDialog() { access().saveButton().onClick(); }

    void typeName (const juce::String& typed)
    {
        ASSERT_NE (access().saveDialog(), nullptr);
        // Sets the text without sending a change notification.
        access().saveDialog()->getTextEditor ("name")->setText (typed, false);
    }

    void clickDialogButton (const juce::String& text)
    {
        auto* dialog = access().saveDialog();
        ASSERT_NE (dialog, nullptr);
        // Clicks each TextButton whose text matches; the dispatch after it lets queued messages
        // run, so what the click posted has happened before the test checks.
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                button->triggerClick();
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
    // The proposed name is the current preset's name with " Copy" appended.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Drum Room Copy");

    // The slash and the colon are dropped from the file name, so "a/b:c" is saved as
    // abc.tollovane.
    typeName ("a/b:c");
    clickDialogButton ("Save");

    EXPECT_EQ (access().saveDialog(), nullptr);
    EXPECT_EQ (filesUnderHome(), "abc.tollovane");
    expectShown ("abc", true);
    // Index 9 comes right after the nine factory presets at 0 to 8, so abc is the first user
    // entry.
    EXPECT_EQ (access().presetBrowser().getCurrentPresetIndex(), 9);
}

TEST_F (SaveDialog, CancelSavesNothingAndClosesTheDialog)
{
    openEditor();
    openSaveDialog();
    typeName ("Not Wanted");
    clickDialogButton ("Cancel");

    EXPECT_EQ (access().saveDialog(), nullptr);
    EXPECT_FALSE (presetFolder().exists());
    expectShown ("Init", false);
}

TEST_F (SaveDialog, SaveWhileTheDialogIsOpenOnlyBringsItToTheFront)
{
    openEditor();
    openSaveDialog();
    auto* first = access().saveDialog();
    typeName ("Typed So Far");

    // A second click must reuse the open dialog and keep what was typed, not open a new one.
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
    dispatchPendingMessages(); // the dialog's callback runs now and finds no editor

    EXPECT_FALSE (presetFolder().exists());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The preset name in the state is still empty, so nothing was saved or renamed.
    EXPECT_TRUE (stateProperty ("tollovanePresetName").isEmpty());
}
} // namespace
