/*
 * Runs as a standalone JUCE application driven by one timer. Each tick first processes one block
 * of a sine tone, then either opens an editor in a new window, if none is open, or performs the
 * current cycle's action for the next step. After stepsPerCycle steps the window is destroyed,
 * which deletes the editor. The cycle number, taken modulo the number of visits, chooses which
 * visit is played, so the visits take turns. presetFolder, taken from each new editor, lets the
 * save and delete steps be checked on disk. Failures are printed and counted, and the run exits
 * with 1 if there were any.
 */
#include "PluginEditor.h"
#include "TamberPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

// Opens and closes the editor in a real window many times while audio runs, the way a user
// works a host: looking, opening the about panel, stepping through presets, saving and deleting a
// preset, and closing the window while the save dialog or the preset menu is still open. Built
// with the sanitizers, any leak, use after free or undefined behaviour ends the run with an error.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int defaultCycles = 36;
// At 25 ms a step, a cycle is one opening tick plus 14 action ticks, about 375 ms, and the default
// 36 cycles play each of the six visits six times.
constexpr int stepIntervalMs = 25;
constexpr int stepsPerCycle = 14; // long enough for several refresh ticks and every action below

const juce::String savedName { "Cycle Check" };
// Typed into the save dialog but never confirmed, so finish checks that no preset file of this
// name exists.
const juce::String unsavedName { "Left Open" };

// count is not a visit: it is the modulus that makes the visits take turns, and act ignores it.
enum class Visit
{
    justLook,
    openAbout,
    stepThroughPresets,
    leaveSaveDialogOpen,
    leaveMenuOpen,
    saveThenDelete,
    count
};

// Searched through the children's children too: the preset buttons lie on the preset bar.
juce::Button* findButton (juce::Component& parent, const juce::String& tooltip)
{
    // Depth first: a child is tested before its own children, and the first button with the
    // tooltip wins; returns null when none matches.
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip() == tooltip)
            return button;
        if (auto* button = findButton (*child, tooltip))
            return button;
    }
    return nullptr;
}

juce::AlertWindow* openSaveDialog()
{
    // The dialog is taken to be whatever is modal now; the cast gives null when nothing modal is
    // open or it is not an AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Tollovane", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        // The window owns the editor and sizes itself to it, so destroying the window deletes the
        // editor.
        setContentOwned (editor, true);
        setVisible (true);
    }

    // As every plug-in wrapper does before the editor goes: JUCE 8 keeps the active editor as a
    // plain pointer and would otherwise hand out no new editor.
    ~HostWindow() override
    {
        auto& editor = dynamic_cast<juce::AudioProcessorEditor&> (*getContentComponent());
        editor.processor.editorBeingDeleted (&editor);
    }

    // Left empty so that only the timer closes the window.
    void closeButtonPressed() override {}
};

class EditorCycleCheck final : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "Tollovane Editor Cycle Check"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    // Option: --cycles N.
    void initialise (const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        const auto index = arguments.indexOf ("--cycles");
        // A "--cycles" with no number after it, or a number that is zero, negative or unreadable,
        // falls back to the default count.
        const auto requested = index >= 0 ? arguments[index + 1].getIntValue() : 0;
        cycles = requested > 0 ? requested : defaultCycles;

        processor = std::make_unique<TamberPlugin>();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        audio.setSize (2, blockSize);

        // Nothing runs until the first tick, which opens the first editor.
        startTimer (stepIntervalMs);
    }

    void shutdown() override
    {
        // The window goes first, because its destructor reports the editor's deletion to the
        // processor.
        window.reset();
        processor.reset();
    }

private:
    void timerCallback() override
    {
        // Audio keeps running on every tick, opening ticks included, so the editor always sees
        // live levels.
        processOneBlock();

        if (window == nullptr)
        {
            openEditor();
            return;
        }

        // step is incremented before use, so actions see steps 1 to 14. For example, cycle 8 plays
        // visit 8 % 6 = 2, stepping through presets.
        act (static_cast<Visit> (cycle % (int) Visit::count), ++step);

        if (step < stepsPerCycle)
            return;

        // Closes at once, even with the save dialog or the preset menu still open in those visits.
        window.reset();
        if (++cycle >= cycles)
            finish();
    }

    void openEditor()
    {
        // The destroyed window has reported its editor's deletion, so this creates a new editor
        // for every cycle.
        auto* editor = processor->createEditorIfNeeded();
        presetFolder = dynamic_cast<TamberAudioProcessorEditor&> (*editor).getPresetBar().getPresetDirectory();
        window = std::make_unique<HostWindow> (editor);
        step = 0;
    }

    void click (const juce::String& tooltip)
    {
        // A button that cannot be found is counted as a failure and the run goes on.
        if (auto* button = findButton (*window->getContentComponent(), tooltip))
            button->triggerClick();
        else
            fail ("no button \"" + tooltip + "\"");
    }

    void typeIntoSaveDialog (const juce::String& name)
    {
        if (auto* dialog = openSaveDialog())
            dialog->getTextEditor ("name")->setText (name, false);
        else
            fail ("the save dialog did not open");
    }

    void confirmSaveDialog()
    {
        // Clicks any text button labelled "Save" in the dialog; with no dialog open it does
        // nothing.
        if (auto* dialog = openSaveDialog())
            for (auto* child : dialog->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Save")
                    button->triggerClick();
    }

    void expectPresetFile (const juce::String& name, bool shouldExist)
    {
        if (presetFolder.getChildFile (name + ".tollovane").existsAsFile() != shouldExist)
            fail ("\"" + name + "\" should " + (shouldExist ? "" : "not ") + "be in the preset folder");
    }

    // Steps without an action just let the editor refresh, which gives the dialog, the menu and
    // file changes ticks to settle between the scheduled steps.
    void act (Visit visit, int atStep)
    {
        switch (visit)
        {
            case Visit::justLook:
                break;
            case Visit::openAbout:
                if (atStep == 2)
                    click ("About Tollovane");
                break;
            case Visit::stepThroughPresets:
                if (atStep == 2 || atStep == 3)
                    click ("Next Preset");
                else if (atStep == 4)
                    click ("Previous Preset");
                else if (atStep == 5)
                    click ("New Preset");
                break;
            case Visit::leaveSaveDialogOpen:
                if (atStep == 2)
                    click ("Save Preset");
                else if (atStep == 4)
                    typeIntoSaveDialog (unsavedName);
                break;
            case Visit::leaveMenuOpen:
                if (atStep == 2)
                    click ("Open Preset Menu");
                break;
            case Visit::saveThenDelete:
                if (atStep == 2)
                    click ("Save Preset");
                else if (atStep == 4)
                    typeIntoSaveDialog (savedName);
                else if (atStep == 5)
                    confirmSaveDialog();
                else if (atStep == 7)
                    expectPresetFile (savedName, true);
                else if (atStep == 8)
                    click ("Delete Preset");
                else if (atStep == 10)
                    expectPresetFile (savedName, false);
                break;
            case Visit::count:
                break;
        }
    }

    void processOneBlock()
    {
        for (int i = 0; i < blockSize; ++i, ++sampleIndex)
        {
            // A 220 Hz sine at half scale; sampleIndex carries on across blocks, so the tone stays
            // continuous from tick to tick.
            const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) sampleIndex / sampleRate);
            audio.setSample (0, i, x);
            audio.setSample (1, i, x);
        }
        processor->processBlock (audio, midi);
    }

    void fail (const juce::String& message)
    {
        std::cerr << "cycle " << cycle << ", step " << step << ": " << message << std::endl;
        ++failures;
    }

    void finish()
    {
        stopTimer();
        // Checked once at the end: the dialog left open with unsavedName must never have written a
        // file.
        expectPresetFile (unsavedName, false);
        std::cout << cycles << " editor openings, " << failures << " failures" << std::endl;
        // The exit code is the only result a script sees: 0 with no failures, 1 otherwise.
        setApplicationReturnValue (failures == 0 ? 0 : 1);
        quit();
    }

    std::unique_ptr<TamberAudioProcessor> processor;
    std::unique_ptr<HostWindow> window;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    // Taken anew each time an editor opens; expectPresetFile looks for name.tollovane here.
    juce::File presetFolder;
    juce::int64 sampleIndex = 0;
    int cycles = defaultCycles;
    int cycle = 0;
    // Counts the action ticks of the current opening, reset to 0 each time an editor opens.
    int step = 0;
    int failures = 0;
};
} // namespace

// Makes EditorCycleCheck the program's application, started by JUCE's generated entry point.
START_JUCE_APPLICATION (EditorCycleCheck)
