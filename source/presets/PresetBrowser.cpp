/*
 * Keeps the preset bar's list and the current preset's identity in step with the preset folder and
 * the state document. Each public operation takes a Snapshot, works through the private refresh,
 * load and setIdentity, then returns changesSince that snapshot. refresh relists the folder and
 * works out currentPresetIndex from presetName and isUserPreset, so it runs after any change to
 * either. Indices below factoryPresetCount are factory presets; the rest are user files in listed
 * order.
 */
#include "PresetBrowser.h"

#include "PresetIdentity.h"
#include "PresetLoader.h"
#include "TollovaneFactoryPresets.h"
#include "UserPresetFolder.h"

#include <iterator>

namespace
{
// The factory presets come first in the list, then the user's files.
constexpr int factoryPresetCount = (int) std::size (TollovaneFactoryPresets::names);
} // namespace

PresetBrowser::PresetBrowser (StateHolder& stateToBrowse, juce::File presetFolder)
    : state (stateToBrowse), presetDirectory (std::move (presetFolder))
{
    // The kind must read "user" exactly: anything else is not a file of the user's.
    const auto document = state.copyState();
    presetName = document.getProperty (PresetIdentity::nameProperty, PresetIdentity::initialName).toString();
    isUserPreset = document.getProperty (PresetIdentity::kindProperty).toString() == PresetIdentity::userKind;
    refresh();
}

juce::File PresetBrowser::userPresetDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vennic Sound")
        .getChildFile ("Tollovane")
        .getChildFile ("Presets");
}

bool PresetBrowser::canDeleteCurrentPreset() const
{
    // Both tests are needed, since a user identity whose file is gone and whose name matches no
    // factory preset leaves the index at -1.
    return isUserPreset && currentPresetIndex >= factoryPresetCount;
}

PresetBrowser::Snapshot PresetBrowser::snapshot() const
{
    return { presetName, isUserPreset, currentPresetIndex, userPresetFiles };
}

PresetBrowser::Changes PresetBrowser::changesSince (const Snapshot& before) const
{
    Changes changes;
    changes.identity = presetName != before.presetName || isUserPreset != before.isUserPreset;
    // Files are compared as whole arrays, so an added, removed or reordered file counts as a list
    // change even when the current index stays the same.
    changes.list = currentPresetIndex != before.currentPresetIndex || userPresetFiles != before.userPresetFiles;
    return changes;
}

PresetBrowser::Changes PresetBrowser::refreshPresetList()
{
    const auto before = snapshot();
    refresh();
    return changesSince (before);
}

void PresetBrowser::refresh()
{
    userPresetFiles = UserPresetFolder (presetDirectory).listPresets();

    const int factoryIndex = TollovaneFactoryPresets::findByName (presetName);

    // The order is: a factory identity takes the factory index (or -1); a user name found in the
    // folder maps past the factory entries, so with 9 factory presets the third listed file gives
    // 9 + 2 = 11; failing that, the factory preset of that name, which turns the identity into a
    // factory one; otherwise -1.
    if (! isUserPreset)
    {
        currentPresetIndex = factoryIndex;
    }
    else if (const int listed = UserPresetFolder::indexOfPreset (userPresetFiles, presetName); listed >= 0)
    {
        currentPresetIndex = factoryPresetCount + listed;
    }
    else if (factoryIndex >= 0)
    {
        // The user's file is gone, or only repeats the factory preset of its name.
        currentPresetIndex = factoryIndex;
        isUserPreset = false;
    }
    else
    {
        currentPresetIndex = -1;
    }
}

PresetBrowser::Changes PresetBrowser::loadPreset (int index)
{
    const auto before = snapshot();
    load (index);
    return changesSince (before);
}

void PresetBrowser::load (int index)
{
    // Relisting first means the index is read against the folder as it is now, not as it was when
    // the caller counted.
    refresh();

    if (index < 0 || index >= factoryPresetCount + userPresetFiles.size())
        return;

    if (index < factoryPresetCount)
    {
        const juce::String name (TollovaneFactoryPresets::names[index]);
        // The identity changes only when the load succeeds; a failed load keeps the old name and
        // kind.
        if (PresetLoader::loadFactoryPreset (state, name).wasOk())
            setIdentity (name, false);
        return;
    }

    // The file may have changed or vanished since the listing.
    const auto file = userPresetFiles[index - factoryPresetCount];
    if (PresetLoader::loadPresetFile (state, file).wasOk())
        setIdentity (file.getFileNameWithoutExtension(), true);
}

PresetBrowser::Changes PresetBrowser::setPresetIdentity (const juce::String& name, bool isUser)
{
    const auto before = snapshot();
    setIdentity (name, isUser);
    return changesSince (before);
}

void PresetBrowser::setIdentity (const juce::String& name, bool isUser)
{
    presetName = name;
    isUserPreset = isUser;
    refresh();
}

PresetBrowser::Changes PresetBrowser::stepPreset (int direction)
{
    const auto before = snapshot();
    refresh();

    // The wrap works for a direction of -1 or +1: with 9 factory presets and 2 user files, count
    // is 11, and stepping back from 0 gives (0 - 1 + 11) % 11 = 10, the last user file. With no
    // current entry, +1 starts at the first preset and -1 at the last.
    const int count = factoryPresetCount + userPresetFiles.size();
    if (currentPresetIndex < 0)
        load (direction > 0 ? 0 : count - 1);
    else
        load ((currentPresetIndex + direction + count) % count);

    return changesSince (before);
}

PresetBrowser::Changes PresetBrowser::resetToInitialPreset()
{
    const auto before = snapshot();
    // Defaults are set before the copy is taken, so the reapplied document carries them along with
    // the initial identity.
    state.resetParametersToDefaults();
    PresetLoader::applyWithIdentity (state, state.copyState(), PresetIdentity::initialName, PresetIdentity::initialKind);
    setIdentity (PresetIdentity::initialName, false);
    return changesSince (before);
}

PresetBrowser::Changes PresetBrowser::deleteCurrentUserPreset()
{
    const auto before = snapshot();
    refresh();

    // The position is taken after relisting so it matches the folder now; after a successful
    // delete the list is read again and the first factory preset is loaded, so the identity never
    // names the deleted file.
    const int position = currentPresetIndex - factoryPresetCount;
    if (isUserPreset && position >= 0 && position < userPresetFiles.size()
        && userPresetFiles.getReference (position).deleteFile())
    {
        refresh();
        load (0);
    }

    return changesSince (before);
}

// A factory preset is never offered under its own name, so saving it does not make a copy
// that hides itself.
juce::String PresetBrowser::proposeSaveName() const
{
    if (presetName == PresetIdentity::initialName)
        return "My Preset";
    return isUserPreset ? presetName : presetName + " Copy";
}

PresetBrowser::Changes PresetBrowser::saveUserPresetAs (const juce::String& typedName)
{
    const auto before = snapshot();
    // An empty result means nothing usable was left of the typed name, and nothing changes.
    const auto name = UserPresetFolder::makePresetName (typedName);
    if (name.isEmpty())
        return {};

    auto document = state.copyState();
    PresetIdentity::write (document, name, PresetIdentity::userKind);

    // The state changes only once the file is safely written.
    if (UserPresetFolder (presetDirectory).writePreset (name, document) && state.applyState (document))
        setIdentity (name, true);

    return changesSince (before);
}

PresetBrowser::Menu PresetBrowser::presetMenu() const
{
    Menu menu;
    for (int i = 0; i < factoryPresetCount; ++i)
        menu.factoryItems.push_back ({ i + 1, TollovaneFactoryPresets::names[i] });

    for (int k = 0; k < userPresetFiles.size(); ++k)
        menu.userItems.push_back ({ userMenuIdBase + k, userPresetFiles.getReference (k).getFileNameWithoutExtension() });

    menu.userFiles = userPresetFiles;
    return menu;
}

PresetBrowser::Changes PresetBrowser::loadMenuChoice (const Menu& shown, int menuId)
{
    if (menuId <= 0) // dismissed
        return {};

    // Factory ids are index + 1, as 0 and below mean the menu was dismissed.
    if (menuId < userMenuIdBase)
        return loadPreset (menuId - 1);

    // The id picks a file from the menu that was shown, which is then looked up in a fresh
    // listing: if the shown files were [A, B] and A has since been deleted, id 101 names B, now at
    // position 0, so factoryPresetCount + 0 is loaded; a file gone from the folder loads nothing.
    const int shownPosition = menuId - userMenuIdBase;
    if (shownPosition >= shown.userFiles.size())
        return {};

    const auto before = snapshot();
    refresh();
    const int position = userPresetFiles.indexOf (shown.userFiles.getReference (shownPosition));
    if (position >= 0)
        load (factoryPresetCount + position);

    return changesSince (before);
}
