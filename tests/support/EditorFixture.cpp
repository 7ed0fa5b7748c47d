/*
 * Gives each editor test a processor and an editor while HOME and XDG_CONFIG_HOME point at a
 * temporary folder, and restores both variables afterwards. The editor and its test-access wrapper
 * are created and destroyed together, with the access dropped first. Preset files are written
 * directly into the folder the editor reads.
 */
#include "EditorFixture.h"

#include <cstdlib>

namespace
{
// Returns nullopt when the variable is unset, so restoring can tell unset apart from
// set-but-empty.
std::optional<juce::String> environment (const char* name)
{
    if (const char* value = std::getenv (name))
        return juce::String::fromUTF8 (value);
    return std::nullopt;
}

void restoreEnvironment (const char* name, const std::optional<juce::String>& value)
{
    // The final 1 makes setenv overwrite. A variable that was unset before is removed again rather
    // than left empty.
    if (value.has_value())
        setenv (name, value->toRawUTF8(), 1);
    else
        unsetenv (name);
}
} // namespace

// JUCE 7 finds the application-data folder as ~/.config, through HOME; later versions may also
// honour XDG_CONFIG_HOME. Both point into the temporary home.
EditorFixture::EditorFixture()
    : temporaryHome ("tollovane-home"),
      home (temporaryHome.get()),
      savedHome (environment ("HOME")),
      savedConfigHome (environment ("XDG_CONFIG_HOME"))
{
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

// The editor is closed while the temporary home is still in effect, and only then does the
// environment go back.
EditorFixture::~EditorFixture()
{
    closeEditor();
    restoreEnvironment ("HOME", savedHome);
    restoreEnvironment ("XDG_CONFIG_HOME", savedConfigHome);
}

TamberAudioProcessorEditor& EditorFixture::openEditor()
{
    closeEditor();
    editor = std::make_unique<TamberAudioProcessorEditor> (processor);
    editorAccess.emplace (*editor);
    return *editor;
}

void EditorFixture::closeEditor()
{
    // The access object holds a reference to the editor, so it is dropped before the editor is
    // destroyed.
    editorAccess.reset();
    editor.reset();
}

// Opens an editor on first use, so tests that only need access do not have to call openEditor.
TamberEditorTestAccess& EditorFixture::access()
{
    if (! editorAccess.has_value())
        openEditor();
    return *editorAccess;
}

juce::File EditorFixture::presetFolder() const
{
    // Must match the folder the editor derives under the temporary .config, or written presets are
    // not seen.
    return home.getChildFile (".config").getChildFile ("Vennic Sound").getChildFile ("Tollovane").getChildFile ("Presets");
}

juce::File EditorFixture::writePresetFile (const juce::String& fileName, const juce::String& text)
{
    presetFolder().createDirectory();
    const auto file = presetFolder().getChildFile (fileName);
    file.replaceWithText (text);
    return file;
}

juce::File EditorFixture::writePresetFile (const juce::String& fileName, const juce::ValueTree& state)
{
    return writePresetFile (fileName, state.toXmlString());
}

float EditorFixture::parameter (const juce::String& id)
{
    // The raw value is in the parameter's own units, not normalised to 0..1.
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

juce::String EditorFixture::stateProperty (const juce::String& name)
{
    return processor.valueTreeState.copyState().getProperty (juce::Identifier (name)).toString();
}
