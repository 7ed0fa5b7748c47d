#pragma once

#include "StateHolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The preset bar's model: one list of the nine factory presets followed by the user's preset
// files, and the identity of the current preset (its name and whether it is a user file), kept
// in the plug-in's state so that it travels with the host's project and with saved files.
//
// Every operation reads the folder afresh, as other instances or the user may change it at any
// time, and returns what it changed; it never calls anyone back. Message thread only.
class PresetBrowser
{
public:
    static constexpr int userMenuIdBase = 100; // menu id of the first user preset

    // What an operation changed, so that the caller redraws only what shows it.
    struct Changes
    {
        bool identity = false; // the current preset's name or kind
        bool list = false;     // the listed files or the current preset's place among them
    };

    struct MenuItem
    {
        int id;
        juce::String name;
    };

    // The preset menu as it was shown: its items and the files its user items stand for.
    struct Menu
    {
        std::vector<MenuItem> factoryItems;
        std::vector<MenuItem> userItems;
        juce::Array<juce::File> userFiles;
    };

    // Reads the identity from the state and lists the folder.
    PresetBrowser (StateHolder& stateToBrowse, juce::File presetFolder);

    // Where the user's presets live: the application-data folder's Vennic Sound/Tollovane/Presets.
    static juce::File userPresetDirectory();

    juce::File getPresetDirectory() const { return presetDirectory; }
    const juce::String& getPresetName() const { return presetName; }
    bool currentIsUserPreset() const { return isUserPreset; }
    int getCurrentPresetIndex() const { return currentPresetIndex; } // -1 when not in the list
    const juce::Array<juce::File>& getUserPresetFiles() const { return userPresetFiles; }
    bool canDeleteCurrentPreset() const;

    Changes refreshPresetList();
    Changes loadPreset (int index); // 0 to 8 factory presets, 9 + k user file k
    Changes stepPreset (int direction); // -1 previous, +1 next, wrapping around the list
    Changes resetToInitialPreset();
    Changes deleteCurrentUserPreset();
    Changes setPresetIdentity (const juce::String& name, bool isUser);

    // The name the save dialog offers first.
    juce::String proposeSaveName() const;
    // Saves the whole state as a user preset under what the user typed, made a legal file name.
    Changes saveUserPresetAs (const juce::String& typedName);

    // The menu for the current listing. A choice is resolved against the menu that was shown,
    // since files may come and go while it is open.
    Menu presetMenu() const;
    Changes loadMenuChoice (const Menu& shown, int menuId);

private:
    struct Snapshot
    {
        juce::String presetName;
        bool isUserPreset;
        int currentPresetIndex;
        juce::Array<juce::File> userPresetFiles;
    };

    Snapshot snapshot() const;
    Changes changesSince (const Snapshot& before) const;

    void refresh();
    void load (int index);
    void setIdentity (const juce::String& name, bool isUser);

    StateHolder& state;
    const juce::File presetDirectory;

    juce::Array<juce::File> userPresetFiles; // listed user files in display order
    juce::String presetName;
    bool isUserPreset = false;
    int currentPresetIndex = -1;
};
