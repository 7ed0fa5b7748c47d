#pragma once

#include "TamberHeaderButton.h"
#include "presets/PresetBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The header's preset controls: previous, the preset menu over the name screen, next, new, save
// and delete, wired to a PresetBrowser, with the popup menu and the save dialog. The bar itself
// is transparent and lets clicks through: the editor paints the name screen beneath it (asking
// getPresetName), so repainting the bar repaints the name. Message thread only.
class TamberPresetBar final : public juce::Component
{
public:
    TamberPresetBar (StateHolder& state, juce::File presetFolder);
    ~TamberPresetBar() override;

    // Places the buttons at their editor positions; the editor places the bar at presetBarBounds.
    void resized() override;

    const juce::String& getPresetName() const { return presetBrowser.getPresetName(); }

    // The operations behind the buttons. Every one reads the folder afresh.
    juce::File getPresetDirectory() const;
    void refreshPresetList();
    void loadPreset (int index);
    void showPresetMenu();
    void saveUserPreset();
    void setPresetIdentity (const juce::String& name, bool isUser);

    // Ends an open save dialog without saving; its callback then finds no bar. The editor calls it
    // first thing as it closes.
    void closeSaveDialog();

    // The six buttons, left to right.
    std::array<TamberHeaderButton*, 6> buttonsInTableOrder();

private:
    // The tests reach the buttons and the handlers behind the asynchronous menu and dialog,
    // without a window or an event loop.
    friend struct TamberEditorTestAccess;

    void setUpButtons();
    void showPresetIdentity();
    void showPresetChanges (PresetBrowser::Changes changes);
    static juce::PopupMenu createPresetMenu (const PresetBrowser::Menu& menu);
    void loadMenuChoice (const PresetBrowser::Menu& shown, int menuId);
    void finishSaveDialog (int result);
    void saveUserPresetAs (const juce::String& typedName);

    TamberHeaderButton previousButton { {} }, presetMenuButton { {} }, nextButton { {} }, newButton { {} },
        saveButton { {} }, deleteButton { {} };

    PresetBrowser presetBrowser;
    std::unique_ptr<juce::AlertWindow> saveDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberPresetBar)
};
