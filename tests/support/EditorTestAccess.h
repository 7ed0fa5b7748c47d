#pragma once

#include "PluginEditor.h"

#include <stdexcept>

// Reaches inside the editor for what a user would see or do: its children, one tick of its
// refresh, and the handlers behind the asynchronous menu and dialog. What the preset bar and
// the meters hold is the browser's and the ballistics' own, tested without an editor.
struct TamberEditorTestAccess
{
    explicit TamberEditorTestAccess (TamberAudioProcessorEditor& editorToProbe) : editor (editorToProbe) {}

    void tick() { editor.timerCallback(); }

    TamberKnob& knob (const juce::String& caption)
    {
        for (auto* k : knobs())
            if (k->getName() == caption)
                return *k;
        throw std::invalid_argument (caption.toStdString());
    }
    // In the order the editor builds them.
    std::array<TamberKnob*, knobParameters.size()> knobs()
    {
        std::array<TamberKnob*, knobParameters.size()> pointers {};
        for (size_t i = 0; i < pointers.size(); ++i)
            pointers[i] = &editor.knobs[i];
        return pointers;
    }
    // The preset bar's six, then the about button.
    std::array<TamberHeaderButton*, 7> headerButtons()
    {
        const auto bar = presetBar().buttonsInTableOrder();
        return { bar[0], bar[1], bar[2], bar[3], bar[4], bar[5], &editor.aboutButton };
    }

    TamberPresetBar& presetBar() { return editor.presetBar; }
    TamberHeaderButton& previousButton() { return presetBar().previousButton; }
    TamberHeaderButton& presetMenuButton() { return presetBar().presetMenuButton; }
    TamberHeaderButton& nextButton() { return presetBar().nextButton; }
    TamberHeaderButton& newButton() { return presetBar().newButton; }
    TamberHeaderButton& saveButton() { return presetBar().saveButton; }
    TamberHeaderButton& deleteButton() { return presetBar().deleteButton; }
    TamberHeaderButton& aboutButton() { return editor.aboutButton; }
    TamberAboutPanel& aboutPanel() { return editor.aboutPanel; }
    TamberSwitch& autoMakeupSwitch() { return editor.autoMakeupSwitch; }
    TamberMeter& inputMeter() { return editor.inputMeter; }
    TamberMeter& grMeter() { return editor.grMeter; }
    TamberMeter& outputMeter() { return editor.outputMeter; }
    juce::Label& grReadout() { return editor.grReadout; }

    const PresetBrowser& presetBrowser() const { return editor.presetBar.presetBrowser; }
    const MeterScale::Readings& shownLevels() const { return editor.meterBallistics.shown(); }

    juce::AlertWindow* saveDialog() { return presetBar().saveDialog.get(); }
    // What the save dialog's callback does once the user confirms the name typed.
    void saveAs (const juce::String& typedName) { presetBar().saveUserPresetAs (typedName); }

    // The menu the preset button would show now, and what its callback does with a choice.
    PresetBrowser::Menu shownPresetMenu() const { return presetBrowser().presetMenu(); }
    juce::PopupMenu presetMenu() const { return TamberPresetBar::createPresetMenu (shownPresetMenu()); }
    void choosePresetMenuItem (const PresetBrowser::Menu& shown, int menuId) { presetBar().loadMenuChoice (shown, menuId); }

    TamberAudioProcessorEditor& editor;
};
