/*
 * Connects the six header buttons to a PresetBrowser. Each browser call returns a Changes value,
 * which showPresetChanges turns into a new title, a new delete-button state and a repaint. The
 * preset menu and the save dialog both finish asynchronously. Their callbacks hold a SafePointer,
 * so a bar destroyed in the meantime simply ignores the result. The bar owns the save dialog
 * through saveDialog, and at most one dialog exists at a time.
 */
#include "TamberPresetBar.h"

#include "EditorLayout.h"
#include "EmbeddedAssets.h"

namespace
{
// Indexed by position in buttonsInTableOrder, so the two lists must keep the same order.
const char* const buttonTooltips[] { "Previous Preset", "Open Preset Menu", "Next Preset",
                                     "New Preset",      "Save Preset",      "Delete Preset" };

const char* const saveDialogTitle = "Save Tollovane Preset";
const char* const saveDialogMessage = "Enter a name for this preset.";
const char* const saveNameField = "name";
// These are the values the dialog's buttons end its modal state with, and finishSaveDialog
// compares against them.
constexpr int saveResult = 1;
constexpr int cancelResult = 0;
} // namespace

TamberPresetBar::TamberPresetBar (StateHolder& state, juce::File presetFolder)
    : presetBrowser (state, std::move (presetFolder))
{
    // The bar ignores clicks on itself but still passes them to its buttons. This lets clicks
    // through to the name screen the editor paints beneath it.
    setInterceptsMouseClicks (false, true);
    setUpButtons();
    showPresetIdentity();
}

TamberPresetBar::~TamberPresetBar()
{
    // The dialog is ended before the handlers are cleared, while the bar is still whole.
    closeSaveDialog();

    // The handlers capture this, so clearing them stops any of them running against a bar that is
    // being destroyed.
    for (auto* button : buttonsInTableOrder())
        button->onClick = nullptr;
}

std::array<TamberHeaderButton*, 6> TamberPresetBar::buttonsInTableOrder()
{
    return { &previousButton, &presetMenuButton, &nextButton, &newButton, &saveButton, &deleteButton };
}

void TamberPresetBar::setUpButtons()
{
    const auto buttons = buttonsInTableOrder();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        addAndMakeVisible (*buttons[i]);
        buttons[i]->setTooltip (buttonTooltips[i]);
    }

    installHeaderIcon (previousButton, HeaderIcon::previous);
    installHeaderIcon (nextButton, HeaderIcon::next);
    installHeaderIcon (newButton, HeaderIcon::newPreset);
    installHeaderIcon (saveButton, HeaderIcon::save);
    installHeaderIcon (deleteButton, HeaderIcon::remove);

    // A step of -1 moves back one preset and +1 moves forward one. The browser reports what
    // changed.
    previousButton.onClick = [this] { showPresetChanges (presetBrowser.stepPreset (-1)); };
    presetMenuButton.onClick = [this] { showPresetMenu(); };
    nextButton.onClick = [this] { showPresetChanges (presetBrowser.stepPreset (1)); };
    newButton.onClick = [this] { showPresetChanges (presetBrowser.resetToInitialPreset()); };
    saveButton.onClick = [this] { saveUserPreset(); };
    deleteButton.onClick = [this] { showPresetChanges (presetBrowser.deleteCurrentUserPreset()); };
}

void TamberPresetBar::resized()
{
    // The layout gives editor positions, and the bar sits at presetBarBounds, whose origin is
    // (448, 8). So the previous button lands at (6, 4) and the delete button at (568, 2).
    const auto origin = presetBarBounds.getPosition();
    previousButton.setBounds (previousButtonBounds - origin);
    presetMenuButton.setBounds (presetMenuButtonBounds - origin);
    nextButton.setBounds (nextButtonBounds - origin);
    newButton.setBounds (newButtonBounds - origin);
    saveButton.setBounds (saveButtonBounds - origin);
    deleteButton.setBounds (deleteButtonBounds - origin);
}

juce::File TamberPresetBar::getPresetDirectory() const
{
    return presetBrowser.getPresetDirectory();
}

void TamberPresetBar::refreshPresetList()
{
    showPresetChanges (presetBrowser.refreshPresetList());
}

void TamberPresetBar::loadPreset (int index)
{
    showPresetChanges (presetBrowser.loadPreset (index));
}

void TamberPresetBar::setPresetIdentity (const juce::String& name, bool isUser)
{
    showPresetChanges (presetBrowser.setPresetIdentity (name, isUser));
}

void TamberPresetBar::showPresetIdentity()
{
    // The button's title follows the preset name, and the repaint redraws the name screen the
    // editor paints under the transparent bar.
    presetMenuButton.setTitle (presetBrowser.getPresetName());
    deleteButton.setEnabled (presetBrowser.canDeleteCurrentPreset());
    repaint();
}

// Only a user preset that is listed can be deleted.
void TamberPresetBar::showPresetChanges (PresetBrowser::Changes changes)
{
    // A change of identity already refreshes the delete button, so a list change needs handling
    // only when the identity stayed the same.
    if (changes.identity)
        showPresetIdentity();
    else if (changes.list)
        deleteButton.setEnabled (presetBrowser.canDeleteCurrentPreset());
}

juce::PopupMenu TamberPresetBar::createPresetMenu (const PresetBrowser::Menu& menu)
{
    juce::PopupMenu popup;
    // The factory section is always present. The user section and its separator appear only when
    // there are user presets.
    popup.addSectionHeader ("Factory Presets");
    for (const auto& item : menu.factoryItems)
        popup.addItem (item.id, item.name);

    if (menu.userItems.empty())
        return popup;

    popup.addSeparator();
    popup.addSectionHeader ("User Presets");
    for (const auto& item : menu.userItems)
        popup.addItem (item.id, item.name);

    return popup;
}

void TamberPresetBar::showPresetMenu()
{
    // Rereads the folder first, so the menu lists what is on disk at the moment it opens.
    refreshPresetList();

    // The menu stays open while the folder may change: a choice is resolved against what it showed.
    const auto shown = presetBrowser.presetMenu();
    createPresetMenu (shown).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&presetMenuButton),
        [safeThis = juce::Component::SafePointer<TamberPresetBar> (this), shown] (int menuId)
        {
            // If the bar was destroyed while the menu was open, the choice is dropped.
            if (safeThis != nullptr)
                safeThis->loadMenuChoice (shown, menuId);
        });
}

void TamberPresetBar::loadMenuChoice (const PresetBrowser::Menu& shown, int menuId)
{
    showPresetChanges (presetBrowser.loadMenuChoice (shown, menuId));
}

void TamberPresetBar::saveUserPreset()
{
    // A second save click brings the open dialog forward instead of opening another.
    if (saveDialog != nullptr)
    {
        saveDialog->toFront (true);
        return;
    }

    saveDialog = std::make_unique<juce::AlertWindow> (saveDialogTitle, saveDialogMessage, juce::MessageBoxIconType::NoIcon);
    // The name field starts with the name the browser proposes.
    saveDialog->addTextEditor (saveNameField, presetBrowser.proposeSaveName());
    // Return saves and Escape cancels.
    saveDialog->addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    // The final false leaves deletion to saveDialog, since the unique_ptr owns the dialog.
    saveDialog->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<TamberPresetBar> (this)] (int result)
            {
                if (safeThis != nullptr)
                    safeThis->finishSaveDialog (result);
            }),
        false);
}

void TamberPresetBar::finishSaveDialog (int result)
{
    // The typed text is read before reset destroys the dialog. If closeSaveDialog has already
    // taken the dialog, the text is empty.
    const auto typed = saveDialog != nullptr ? saveDialog->getTextEditorContents (saveNameField) : juce::String();
    saveDialog.reset();

    // Only the Save result writes anything. Cancel, and a dialog ended by closeSaveDialog, save
    // nothing.
    if (result == saveResult)
        saveUserPresetAs (typed);
}

void TamberPresetBar::saveUserPresetAs (const juce::String& typedName)
{
    showPresetChanges (presetBrowser.saveUserPresetAs (typedName));
}

void TamberPresetBar::closeSaveDialog()
{
    // The dialog is moved out first, so saveDialog is already empty by the time the modal state
    // ends. The dialog is destroyed when this block ends.
    if (const auto dialog = std::move (saveDialog))
        dialog->exitModalState (cancelResult);
}
