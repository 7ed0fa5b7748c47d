/*
 * Drives the plugin editor through EditorFixture: the tests set parameters as the host would, open
 * and close the editor around one processor, and reach its children through access(). The first
 * part checks construction and wiring: child order, tear-down order, button places, tooltips, knob
 * bindings, value texts, and that closing leaves the parameters alone. EditorRefresh then writes
 * meter values straight into the processor's published fields, calls tick() as the editor's
 * refresh would run, and checks the ballistics, readout, channel count, the gain knob's enabling
 * and that an idle editor asks for no repaints.
 */
#include "EditorFixture.h"
#include "ImageProbe.h"
#include "MessagePump.h"
#include "ProcessorHarness.h"
#include "TamberPlugin.h"

#include "ui/EditorLayout.h"

#include <cmath>

namespace
{
using ProcessorHarness::setParameter;

// ---- construction and wiring ---------------------------------------------------------------

TEST_F (EditorFixture, OpensAtThePanelSizeWithItsChildrenStackedAsDrawn)
{
    openEditor();
    auto& probe = access();

    EXPECT_EQ (editor->getBounds(), editorBounds);
    EXPECT_FALSE (editor->isResizable());

    // Bottom to top: knobs, switch, the preset bar with its six buttons, the about button, about
    // panel, meters, readout. The knobs come in the editor's order, not the host's; the meters and
    // the readout must stay clickable-through, and the panel must cover everything once opened.
    std::vector<juce::Component*> expected;
    for (const auto* caption : { "Threshold", "S/C", "Attack", "Release", "Ratio", "Harm", "Mix", "Gain",
                                 "Peak Detector", "Sync Mode", "Stereo Width" })
        expected.push_back (&probe.knob (caption));
    expected.insert (expected.end(), { &probe.autoMakeupSwitch(), &probe.presetBar(), &probe.aboutButton(),
                                       &probe.aboutPanel(), &probe.inputMeter(), &probe.grMeter(),
                                       &probe.outputMeter(), &probe.grReadout() });

    // The count is asserted first so an extra or absent child stops the test with one clear
    // failure instead of a run of index mismatches.
    ASSERT_EQ ((size_t) editor->getNumChildComponents(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (editor->getChildComponent ((int) i), expected[i]) << "child " << i;

    // The preset bar's children must follow buttonsInTableOrder, the order the place and tooltip
    // tests below index by.
    const auto presetButtons = probe.presetBar().buttonsInTableOrder();
    ASSERT_EQ ((size_t) probe.presetBar().getNumChildComponents(), presetButtons.size());
    for (size_t i = 0; i < presetButtons.size(); ++i)
        EXPECT_EQ (probe.presetBar().getChildComponent ((int) i), presetButtons[i]) << "preset button " << i;

    EXPECT_FALSE (probe.aboutPanel().isVisible());
    // Before any tick the readout shows no reduction.
    EXPECT_EQ (probe.grReadout().getText(), "0.0 dB");
    // Both flags start true, so the check passes only if getInterceptsMouseClicks writes false
    // into each.
    bool readoutTakesClicks = true, readoutChildrenTakeClicks = true;
    probe.grReadout().getInterceptsMouseClicks (readoutTakesClicks, readoutChildrenTakeClicks);
    EXPECT_FALSE (readoutTakesClicks || readoutChildrenTakeClicks);
}

// Tear-down runs the other way: the last knob built goes first.
TEST_F (EditorFixture, TearsDownItsKnobsFromTheLastBuiltToTheFirst)
{
    // Records each knob's name as JUCE tells its listeners it is being deleted; a knob's name is
    // its caption, as the expected list shows.
    struct DeletionLog final : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& component) override { captions.add (component.getName()); }
        juce::StringArray captions;
    } log;

    openEditor();
    for (auto* knob : access().knobs())
        knob->addComponentListener (&log);
    closeEditor();

    EXPECT_EQ (log.captions.joinIntoString (", "),
               "Stereo Width, Sync Mode, Peak Detector, Gain, Mix, Harm, Ratio, Release, Attack, S/C, Threshold");
}

// The preset buttons lie on the preset bar, which must put them where the panel shows their
// places and let clicks between them through to the editor.
TEST_F (EditorFixture, PresetButtonsSitOnTheirPlacesOfThePanel)
{
    openEditor();
    auto& probe = access();

    // Places in the same table order as buttonsInTableOrder, so index i pairs each button with its
    // spot on the panel.
    const juce::Rectangle<int> places[] { previousButtonBounds, presetMenuButtonBounds, nextButtonBounds,
                                          newButtonBounds,      saveButtonBounds,       deleteButtonBounds };
    const auto buttons = probe.presetBar().buttonsInTableOrder();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (editor->getLocalArea (buttons[i], buttons[i]->getLocalBounds()), places[i]) << "button " << i;

    // The flags start opposite to the expected result, so each must be written for the test to
    // pass.
    bool barTakesClicks = true, buttonsTakeClicks = false;
    probe.presetBar().getInterceptsMouseClicks (barTakesClicks, buttonsTakeClicks);
    EXPECT_FALSE (barTakesClicks);
    EXPECT_TRUE (buttonsTakeClicks);
}

TEST_F (EditorFixture, HeaderButtonsCarryTheirTooltipsAndThePresetName)
{
    openEditor();
    // Six preset buttons in table order, then the about button.
    const char* tooltips[] { "Previous Preset", "Open Preset Menu", "Next Preset", "New Preset",
                             "Save Preset",     "Delete Preset",    "About Tollovane" };
    const auto buttons = access().headerButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (buttons[i]->getTooltip(), tooltips[i]);

    // The menu button's title carries the current preset name, here the one loaded on a fresh
    // processor.
    EXPECT_EQ (access().presetMenuButton().getTitle(), "Init");
    EXPECT_EQ (access().autoMakeupSwitch().getTooltip(), "Headroom-aware Auto Makeup with linked output peak protection");
}

struct Binding
{
    const char* caption;
    const char* parameterId;
    float value;        // set before the editor opens
    float defaultValue; // where a double-click returns
    bool small;
};

class KnobBinding : public EditorFixture, public testing::WithParamInterface<Binding>
{
};

TEST_P (KnobBinding, FollowsItsParameterAndReturnsToItsDefault)
{
    const auto& binding = GetParam();
    // Set before opening, so the knob's first value must come from the parameter at construction.
    setParameter (processor, binding.parameterId, binding.value);
    openEditor();

    auto& knob = access().knob (binding.caption);
    EXPECT_NEAR (knob.getValue(), binding.value, 1.0e-4);
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), binding.defaultValue, 1.0e-4);
    // The last three knobs use the small filmstrip, the others the big one.
    EXPECT_EQ (knob.useSmallFilmstrip, binding.small);

    // A change made by the host moves the knob at once.
    const auto* parameter = processor.valueTreeState.getParameter (binding.parameterId);
    // convertFrom0to1 (0) is the parameter's minimum in its own units, which the knob must reach
    // without a tick.
    setParameter (processor, binding.parameterId, parameter->convertFrom0to1 (0.0f));
    EXPECT_NEAR (knob.getValue(), parameter->convertFrom0to1 (0.0f), 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (
    EveryKnob, KnobBinding,
    testing::Values (Binding { "Threshold", "threshold", -20.0f, -12.0f, false },
                     Binding { "S/C", "sidechainHp", 120.0f, 0.0f, false },
                     Binding { "Attack", "attack", 30.0f, 8.0f, false },
                     Binding { "Release", "release", 6.0f, 3.0f, false },
                     Binding { "Ratio", "ratio", 9.0f, 4.0f, false },
                     Binding { "Harm", "harm", 35.0f, 0.0f, false },
                     Binding { "Mix", "mix", 60.0f, 100.0f, false },
                     Binding { "Gain", "makeup", 2.5f, 0.0f, false },
                     Binding { "Peak Detector", "detector", 1.0f, 0.0f, true },
                     Binding { "Sync Mode", "sync", 1.0f, 0.0f, true },
                     Binding { "Stereo Width", "wide", 40.0f, 0.0f, true }),
    [] (const auto& row) { return juce::String (row.param.parameterId).toStdString(); });

TEST_F (EditorFixture, TheSwitchAndTheAutoMakeupParameterMoveTogether)
{
    openEditor();
    auto& autoMakeup = access().autoMakeupSwitch();

    // The host writing 1 must tick the switch without a timer tick.
    setParameter (processor, "autoMakeup", 1.0f);
    EXPECT_TRUE (autoMakeup.getToggleState());

    autoMakeup.triggerClick();
    // Runs any queued message from the click before the parameter is read back.
    dispatchPendingMessages();
    EXPECT_FALSE (autoMakeup.getToggleState());
    EXPECT_EQ (parameter ("autoMakeup"), 0.0f);
}

struct ValueTextCase
{
    const char* name;
    const char* caption;
    double value;
    bool tempoSync;
    bool autoMakeup;
    const char* expected;
};

class KnobValueText : public EditorFixture, public testing::WithParamInterface<ValueTextCase>
{
};

TEST_P (KnobValueText, ShowsTheValueInItsOwnWords)
{
    const auto& c = GetParam();
    // Both are set before opening because the Release and Gain texts depend on them.
    setParameter (processor, "sync", c.tempoSync ? 1.0f : 0.0f);
    setParameter (processor, "autoMakeup", c.autoMakeup ? 1.0f : 0.0f);
    openEditor();

    EXPECT_EQ (access().knob (c.caption).getTextFromValue (c.value), c.expected);
}

// Each knob shows a text no other knob's function would give for its value (the threshold's
// with auto makeup on, where the gain's would read "AUTO"), and the two texts that follow another
// control do so in both of its states. The texts themselves are tested in ValueTextsTests.
INSTANTIATE_TEST_SUITE_P (
    Table, KnobValueText,
    testing::Values (ValueTextCase { "Threshold", "Threshold", -12.0, false, true, "-12.0 dB" },
                     ValueTextCase { "Sidechain", "S/C", 0.0, false, false, "Off" },
                     ValueTextCase { "Attack", "Attack", 8.0, false, false, "8.00 ms" },
                     ValueTextCase { "Release", "Release", 3.0, false, false, "300 ms" },
                     ValueTextCase { "ReleaseSynced", "Release", 3.0, true, false, "1/16" },
                     ValueTextCase { "Ratio", "Ratio", 1.0, false, false, "1.5:1" },
                     ValueTextCase { "Harm", "Harm", 35.4, false, false, "35%" },
                     ValueTextCase { "Mix", "Mix", 100.0, false, false, "100%" },
                     ValueTextCase { "GainManual", "Gain", 2.5, false, false, "2.5 dB" },
                     ValueTextCase { "GainAutomatic", "Gain", 2.5, false, true, "AUTO" },
                     ValueTextCase { "Detector", "Peak Detector", 1.0, false, false, "RMS" },
                     ValueTextCase { "Sync", "Sync Mode", 1.0, false, false, "Tempo" },
                     ValueTextCase { "Width", "Stereo Width", 3.0, false, false, "102 %" }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (EditorFixture, AboutPanelOpensInFrontAndItsCloseButtonRepaintsTheEditor)
{
    openEditor();
    auto& panel = access().aboutPanel();

    // Calling onClick twice still leaves the panel visible, so the about button opens the panel
    // rather than toggling it.
    for (int i = 0; i < 2; ++i)
        access().aboutButton().onClick();

    EXPECT_TRUE (panel.isVisible());
    // The last child is the frontmost, so the panel covers everything else.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &panel);

    // Installed only now, so only repaints caused by closing the panel are counted; the editor is
    // made visible to route them.
    auto& repaints = countRepaints (*editor);
    panel.closeButton.onClick();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_GT (repaints.count, 0);
}

TEST_F (EditorFixture, ClosingTheEditorLeavesTheParametersAloneAndReopensCleanly)
{
    setParameter (processor, "threshold", -20.0f);
    setParameter (processor, "autoMakeup", 1.0f);

    // Three open, tick and close cycles on the same processor.
    for (int i = 0; i < 3; ++i)
    {
        openEditor();
        access().tick();
        closeEditor();
    }

    // Tear-down must not write anything back through a control.
    EXPECT_NEAR (parameter ("threshold"), -20.0f, 1.0e-4);
    EXPECT_EQ (parameter ("autoMakeup"), 1.0f);

    // No attachment of a closed editor may still be listening.
    setParameter (processor, "threshold", -30.0f);
    openEditor();
    EXPECT_NEAR (access().knob ("Threshold").getValue(), -30.0, 1.0e-4);
}

// createPluginFilter is the plugin's own factory; both casts check the concrete types rather than
// just non-null results.
TEST (EditorCreation, ThePluginsProcessorCreatesThePluginsOwnEditor)
{
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<TamberPlugin*> (processor.get()), nullptr);
    EXPECT_TRUE (processor->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    EXPECT_NE (dynamic_cast<TamberAudioProcessorEditor*> (editor.get()), nullptr);
}

// ---- refresh -------------------------------------------------------------------------------

class EditorRefresh : public EditorFixture
{
protected:
    // Argument order here is input, output, reduction, unlike the published helper in the
    // ballistics tests.
    void publish (float inputDb, float outputDb, float reductionDb)
    {
        processor.meterInputLeftDb = inputDb;
        processor.meterInputRightDb = inputDb;
        processor.meterOutputLeftDb = outputDb;
        processor.meterOutputRightDb = outputDb;
        processor.meterGainReductionLeftDb = reductionDb;
        processor.meterGainReductionRightDb = reductionDb;
    }
};

// The meters draw exactly what the ballistics make of the published values, each meter its own
// pair: a meter of the same kind, pictures and channels, handed the expected levels, looks the same.
TEST_F (EditorRefresh, EveryMeterDrawsItsOwnPublishedValuesAfterTheBallistics)
{
    openEditor();
    // Six different values, so a meter reading the wrong channel or the wrong pair would show.
    processor.meterInputLeftDb = 6.0f;
    processor.meterInputRightDb = -30.0f;
    processor.meterGainReductionLeftDb = 3.0f;
    processor.meterGainReductionRightDb = 18.0f;
    processor.meterOutputLeftDb = -12.0f;
    processor.meterOutputRightDb = 0.0f;
    access().tick();

    // A fresh MeterBallistics given the same readings once must match what the editor shows after
    // its one tick.
    MeterBallistics reference;
    // Readings order is input left and right, output left and right, reduction left and right,
    // matching the fields set above.
    const auto& expected = reference.advance ({ 6.0f, -30.0f, -12.0f, 0.0f, 3.0f, 18.0f }, false);
    const auto& shown = access().shownLevels();
    EXPECT_EQ (shown.inputLeftDb, expected.inputLeftDb);
    EXPECT_EQ (shown.reductionRightDb, expected.reductionRightDb);
    EXPECT_EQ (shown.outputRightDb, expected.outputRightDb);

    // Builds a twin meter of the same kind with the same pictures and size, hands it the expected
    // levels, and counts the pixels where the two snapshots differ.
    const auto expectDrawn = [] (TamberMeter& meter, float bar0, float bar1)
    {
        TamberMeter twin (meter.kind);
        twin.longImage = meter.longImage;
        twin.shortImage = meter.shortImage;
        twin.setBounds (meter.getLocalBounds());
        twin.setLevels (bar0, bar1);

        const auto drawn = snapshot (meter);
        const auto wanted = snapshot (twin);
        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differing += drawn.getPixelAt (x, y) != wanted.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "meter of kind " << meter.kind;
    };
    expectDrawn (access().inputMeter(), expected.inputLeftDb, expected.inputRightDb);
    expectDrawn (access().grMeter(), expected.reductionLeftDb, expected.reductionRightDb);
    expectDrawn (access().outputMeter(), expected.outputLeftDb, expected.outputRightDb);
}

TEST_F (EditorRefresh, TheReadoutFollowsTheShownReduction)
{
    openEditor();
    auto& probe = access();

    // A 6 dB reduction reads as a negative value with one decimal.
    publish (-10.0f, -10.0f, 6.0f);
    probe.tick();
    EXPECT_EQ (probe.grReadout().getText(), "-6.0 dB");

    publish (-10.0f, -10.0f, 0.0f);
    probe.tick();
    EXPECT_EQ (probe.grReadout().getText(), "-5.6 dB"); // 6 x 0.93

    // 6 x 0.93^n falls below the 0.05 dB that can be seen after 66 ticks of decay.
    for (int ticks = 1; ticks < 65; ++ticks)
        probe.tick();
    // The loop adds 64 ticks to the one above, 65 decays in all: 6 x 0.93^65 is about 0.054 dB,
    // still shown and printed as -0.1.
    EXPECT_EQ (probe.grReadout().getText(), "-0.1 dB");
    // The 66th decay falls below 0.05 dB and the reduction snaps to zero.
    probe.tick();
    EXPECT_EQ (probe.grReadout().getText(), "0.0 dB");
}

// ratioStep is the value given to the ratio parameter; 0 is the 1:1 setting, where no reduction is
// shown.
struct ReductionCase
{
    const char* name;
    float ratioStep;
    float published;
    float shown;
    const char* readout;
};

class GainReductionDisplay : public EditorRefresh, public testing::WithParamInterface<ReductionCase>
{
};

TEST_P (GainReductionDisplay, ShowsWhatCanBeSeenAndNothingAtUnity)
{
    const auto& c = GetParam();
    // Set before opening, so the first tick already sees the ratio.
    setParameter (processor, "ratio", c.ratioStep);
    openEditor();

    publish (-10.0f, -10.0f, c.published);
    access().tick();
    EXPECT_FLOAT_EQ (access().shownLevels().reductionLeftDb, c.shown);
    EXPECT_FLOAT_EQ (access().shownLevels().reductionRightDb, c.shown);
    EXPECT_EQ (access().grReadout().getText(), c.readout);
}

// At ratio 0 the published 12 dB shows as nothing; at ratio 4 the limits of the ballistics apply,
// and 3.24 prints as -3.2.
INSTANTIATE_TEST_SUITE_P (
    Table, GainReductionDisplay,
    testing::Values (ReductionCase { "UnityIgnoresThePublishedValue", 0.0f, 12.0f, 0.0f, "0.0 dB" },
                     ReductionCase { "TooSmallToSee", 4.0f, 0.04f, 0.0f, "0.0 dB" },
                     ReductionCase { "CappedAt36", 4.0f, 40.0f, 36.0f, "-36.0 dB" },
                     ReductionCase { "NotANumber", 4.0f, std::nanf (""), 0.0f, "0.0 dB" },
                     ReductionCase { "Ordinary", 4.0f, 3.24f, 3.24f, "-3.2 dB" }),
    [] (const auto& row) { return std::string (row.param.name); });

struct ChannelCase
{
    const char* name;
    int published;
    bool oneBar;
};

class MeterChannels : public EditorRefresh, public testing::WithParamInterface<ChannelCase>
{
};

// A 32 px meter draws one 16 px bar at x 8, or two 12 px bars at x 0 and x 20 with a gap at 16.
TEST_P (MeterChannels, AllThreeMetersDrawTheChannelsPublished)
{
    openEditor();
    // Read on the next tick: counts below 1 show one bar and counts above 2 show two.
    processor.meterChannelCount = GetParam().published;
    access().tick();

    for (auto* meter : { &access().inputMeter(), &access().grMeter(), &access().outputMeter() })
    {
        const auto image = snapshot (*meter);
        // x 16 lies inside the single bar (8 to 24) but in the gap between two bars, and x 2
        // inside the left of two bars but left of the single one, so each pixel tells the layouts
        // apart.
        EXPECT_EQ (image.getPixelAt (16, 40).getAlpha() > 0, GetParam().oneBar);
        EXPECT_EQ (image.getPixelAt (2, 40).getAlpha() > 0, ! GetParam().oneBar);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, MeterChannels,
                          testing::Values (ChannelCase { "Stereo", 2, false }, ChannelCase { "Mono", 1, true },
                                           ChannelCase { "ZeroCountsAsMono", 0, true },
                                           ChannelCase { "NegativeCountsAsMono", -3, true },
                                           ChannelCase { "MoreThanTwoShowsTwo", 6, false }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (EditorRefresh, AutoMakeupDisablesTheGainKnobWithinOneTick)
{
    openEditor();
    auto& gain = access().knob ("Gain");
    // A first tick before the check, so the enabled state comes from a refresh and not only from
    // construction.
    access().tick();
    ASSERT_TRUE (gain.isEnabled());

    setParameter (processor, "autoMakeup", 1.0f);
    access().tick();
    EXPECT_FALSE (gain.isEnabled());
    // While auto makeup is on, the knob's text reads AUTO whatever its value.
    EXPECT_EQ (gain.getTextFromValue (gain.getValue()), "AUTO");

    setParameter (processor, "autoMakeup", 0.0f);
    access().tick();
    EXPECT_TRUE (gain.isEnabled());
}

TEST_F (EditorRefresh, ReleaseKnobRepaintsOnlyWhenTheSyncModeChanges)
{
    openEditor();
    auto& release = access().knob ("Release");
    auto& repaints = countRepaints (release);

    access().tick(); // the first tick always repaints
    EXPECT_EQ (repaints.count, 1);
    access().tick();
    EXPECT_EQ (repaints.count, 1);

    // Changing the sync mode is the one change here that must cost a repaint; the text then reads
    // as a note division.
    setParameter (processor, "sync", 1.0f);
    access().tick();
    EXPECT_EQ (repaints.count, 2);
    EXPECT_EQ (release.getTextFromValue (release.getValue()), "1/16");
}

TEST_F (EditorRefresh, AnIdleEditorRepaintsNothing)
{
    openEditor();
    publish (-20.0f, -22.0f, 3.0f);
    // 200 ticks let the shown levels settle on the constant published values before counting
    // starts.
    for (int i = 0; i < 200; ++i)
        access().tick();

    // Counters are installed only after settling; with unchanged input, no meter, the readout, or
    // the Release and Gain knobs may ask for a repaint in the next 10 ticks.
    std::vector<RepaintCounter*> counters;
    for (auto* component : { (juce::Component*) &access().inputMeter(), (juce::Component*) &access().grMeter(),
                             (juce::Component*) &access().outputMeter(), (juce::Component*) &access().grReadout(),
                             (juce::Component*) &access().knob ("Release"), (juce::Component*) &access().knob ("Gain") })
        counters.push_back (&countRepaints (*component));

    for (int i = 0; i < 10; ++i)
        access().tick();

    for (auto* counter : counters)
        EXPECT_EQ (counter->count, 0);
}
} // namespace
