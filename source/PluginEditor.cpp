/*
 * Shows the compressor's knobs, switch, meters, readout and header on an embedded background. The
 * constructor loads images and typefaces and sizes the editor to the background. It sets up every
 * control, attaches the knobs and switch to the processor's parameters, and then starts the
 * refresh timer. Each tick reads the processor's published atomics, passes the levels through the
 * meter ballistics, and updates the readout, the makeup knob's enablement and the release knob's
 * labels. Teardown stops the timer and detaches the controls before the members go away.
 */
#include "PluginEditor.h"

#include "Parameters.h"
#include "ui/EmbeddedAssets.h"
#include "ui/ValueTexts.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
const char* idOf (Parameters::Index parameter)
{
    return Parameters::table[parameter].id;
}

const char* const aboutTooltip = "About Tollovane";

const char* const autoMakeupTooltip = "Headroom-aware Auto Makeup with linked output peak protection";

// 33 ms gives about 30 refreshes a second.
constexpr int refreshIntervalMs = 33;
constexpr int highestSyncMode = 2;

float readRelaxed (const std::atomic<float>& value)
{
    return value.load (std::memory_order_relaxed);
}
} // namespace

TamberAudioProcessorEditor::TamberAudioProcessorEditor (TamberAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      tamberProcessor (processorToEdit),
      ratioValue (processorToEdit.valueTreeState.getRawParameterValue (idOf (Parameters::ratio))),
      syncValue (processorToEdit.valueTreeState.getRawParameterValue (idOf (Parameters::sync))),
      backgroundImage (loadEmbeddedImage (BinaryData::tollovanebg_png, BinaryData::tollovanebg_pngSize)),
      largeKnobImage (loadEmbeddedImage (BinaryData::knob_big_figma_129_png, BinaryData::knob_big_figma_129_pngSize)),
      smallKnobImage (loadEmbeddedImage (BinaryData::knob_small_figma_129_png, BinaryData::knob_small_figma_129_pngSize)),
      knobScreenImage (loadEmbeddedImage (BinaryData::screen_knob_png, BinaryData::screen_knob_pngSize)),
      switchUpImage (loadEmbeddedImage (BinaryData::switch_up_png, BinaryData::switch_up_pngSize)),
      switchDownImage (loadEmbeddedImage (BinaryData::switch_down_png, BinaryData::switch_down_pngSize)),
      meterLongImage (loadEmbeddedImage (BinaryData::meter_long_png, BinaryData::meter_long_pngSize)),
      meterShortImage (loadEmbeddedImage (BinaryData::meter_short_png, BinaryData::meter_short_pngSize)),
      labelTypeface (loadEmbeddedTypeface (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize)),
      valueTypeface (loadEmbeddedTypeface (BinaryData::RopaSansRegular_ttf, BinaryData::RopaSansRegular_ttfSize)),
      presetBar (processorToEdit, PresetBrowser::userPresetDirectory())
{
    // Falls back to editorBounds when the background image did not load.
    const auto size = backgroundImage.isValid() ? backgroundImage.getBounds() : editorBounds;
    setSize (size.getWidth(), size.getHeight());

    setUpKnobs();
    setUpAutoMakeupSwitch();
    setUpHeaderBar();
    setUpAboutPanel();
    setUpMeters();
    setUpReadout();
    // Attached last, after every control has its images, formatter and name.
    attachControls();

    // Started last, since each tick touches the knobs, switch, meters and readout.
    startTimer (refreshIntervalMs);
}

TamberAudioProcessorEditor::~TamberAudioProcessorEditor()
{
    // Stopped first, so no tick runs against members being torn down.
    stopTimer();
    presetBar.closeSaveDialog();

    // The attachments go first, so nothing that tear-down does to a control reaches a parameter.
    autoMakeupAttachment.reset();
    // Released in the reverse of their creation order.
    for (auto attachment = sliderAttachments.rbegin(); attachment != sliderAttachments.rend(); ++attachment)
        attachment->reset();

    // These lambdas capture this, so they are cleared before the editor's members go.
    aboutButton.onClick = nullptr;
    aboutPanel.onClose = nullptr;
}

TamberKnob& TamberAudioProcessorEditor::knobFor (Parameters::Index parameter)
{
    // A parameter's position in knobParameters is its knob's index; only parameters with a knob
    // may be asked for, which excludes autoMakeup.
    const auto position = std::find (knobParameters.begin(), knobParameters.end(), parameter);
    jassert (position != knobParameters.end());
    return knobs[(size_t) (position - knobParameters.begin())];
}

EditorCanvas TamberAudioProcessorEditor::makeCanvas() const
{
    return { backgroundImage, labelTypeface, valueTypeface };
}

// ---- construction --------------------------------------------------------------------------

void TamberAudioProcessorEditor::setUpKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        const auto parameter = knobParameters[i];
        addAndMakeVisible (knob);
        knob.filmstrips = { largeKnobImage, smallKnobImage };
        knob.screenImage = knobScreenImage;
        knob.labelTypeface = labelTypeface;
        knob.valueTypeface = valueTypeface;
        // The filmstrip size follows the control's layout kind.
        knob.useSmallFilmstrip = controlPlaces[parameter].kind == ControlKind::smallKnob;
        knob.valueFormatter = valueTextFor (parameter);
        knob.setName (controlPlaces[parameter].caption);
    }
}

std::function<juce::String (double)> TamberAudioProcessorEditor::valueTextFor (Parameters::Index parameter)
{
    using namespace ValueTexts;

    switch (parameter)
    {
        case Parameters::detector: return detectorText;
        case Parameters::sync: return syncText;
        case Parameters::wide: return widthText;
        case Parameters::threshold: return thresholdText;
        case Parameters::attack: return attackText;
        // The labels follow the sync parameter itself rather than the sync knob, so they are right
        // even before the knob's attachment has delivered its first value.
        case Parameters::release: return [this] (double value) { return releaseText (value, isTempoSynced()); };
        case Parameters::ratio: return ratioText;
        case Parameters::mix: return percentText;
        case Parameters::makeup:
            // The makeup text reads the switch state each time it formats, so it changes with Auto
            // Makeup.
            return [this] (double value) { return gainText (value, autoMakeupSwitch.getToggleState()); };
        case Parameters::harm: return percentText;
        case Parameters::sidechainHp: return sidechainText;
        // autoMakeup drives a switch rather than a knob and count is no parameter, so both get an
        // empty formatter.
        case Parameters::autoMakeup:
        case Parameters::count: break;
    }
    return {};
}

void TamberAudioProcessorEditor::setUpAutoMakeupSwitch()
{
    addAndMakeVisible (autoMakeupSwitch);
    autoMakeupSwitch.toggleImages = { switchUpImage, switchDownImage };
    autoMakeupSwitch.setTooltip (autoMakeupTooltip);
}

// The preset bar's six buttons, then the about button, on the header.
void TamberAudioProcessorEditor::setUpHeaderBar()
{
    addAndMakeVisible (presetBar);

    addAndMakeVisible (aboutButton);
    aboutButton.setTooltip (aboutTooltip);
    installHeaderIcon (aboutButton, HeaderIcon::about);
    aboutButton.onClick = [this] { openAboutPanel(); };
}

void TamberAudioProcessorEditor::setUpAboutPanel()
{
    // Added hidden; openAboutPanel shows it.
    addChildComponent (aboutPanel);
    aboutPanel.labelTypeface = labelTypeface;
    aboutPanel.valueTypeface = valueTypeface;
    // Repaints the editor when the panel closes.
    aboutPanel.onClose = [this] { repaint(); };
}

void TamberAudioProcessorEditor::setUpMeters()
{
    for (auto* meter : { &inputMeter, &grMeter, &outputMeter })
    {
        addAndMakeVisible (*meter);
        meter->longImage = meterLongImage;
        meter->shortImage = meterShortImage;
    }
}

void TamberAudioProcessorEditor::setUpReadout()
{
    addAndMakeVisible (grReadout);
    makeCanvas().styleReadout (grReadout);
    // A placeholder until the first timer tick writes the measured value.
    grReadout.setText ("0.0 dB", juce::dontSendNotification);
}

void TamberAudioProcessorEditor::attachControls()
{
    auto& state = tamberProcessor.valueTreeState;

    for (size_t i = 0; i < knobs.size(); ++i)
        sliderAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            state, idOf (knobParameters[i]), knobs[i]);

    // The switch is attached only when the parameter exists.
    if (state.getParameter (idOf (Parameters::autoMakeup)) != nullptr)
        autoMakeupAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            state, idOf (Parameters::autoMakeup), autoMakeupSwitch);
}

// ---- drawing -------------------------------------------------------------------------------

void TamberAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The canvas draws the background and the current preset name.
    makeCanvas().paint (g, getLocalBounds(), presetBar.getPresetName());
}

void TamberAudioProcessorEditor::resized()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds (controlPlaces[knobParameters[i]].bounds);
    autoMakeupSwitch.setBounds (controlPlaces[Parameters::autoMakeup].bounds);

    inputMeter.setBounds (inputMeterBounds);
    grMeter.setBounds (grMeterBounds);
    outputMeter.setBounds (outputMeterBounds);
    grReadout.setBounds (grReadoutBounds);

    presetBar.setBounds (presetBarBounds);
    aboutButton.setBounds (aboutButtonBounds);

    aboutPanel.setBounds (TamberAboutPanel::boundsWithin (getLocalBounds()));
    // Kept above the other children after layout, without taking keyboard focus.
    aboutPanel.toFront (false);
}

void TamberAudioProcessorEditor::openAboutPanel()
{
    aboutPanel.setVisible (true);
    // Brought to the front with focus, so key presses reach the panel.
    aboutPanel.toFront (true);
    aboutPanel.grabKeyboardFocus();
}

// ---- refresh -------------------------------------------------------------------------------

void TamberAudioProcessorEditor::timerCallback()
{
    // The channel count goes first, so the meters know it before they get their levels.
    updateChannelCount();
    updateMeters();
    updateReadout();
    updateGainKnobEnablement();
    updateReleaseKnobForSyncMode();
}

bool TamberAudioProcessorEditor::isRatioAtUnity() const
{
    // The ratio holds its choice index, and step 0 is 1:1; a missing parameter never counts as
    // unity.
    return ratioValue != nullptr && juce::roundToInt (readRelaxed (*ratioValue)) == Parameters::unityRatioStep;
}

int TamberAudioProcessorEditor::syncMode() const
{
    // A missing parameter reads as mode 0; any value is rounded and clamped to 0 to
    // highestSyncMode.
    return syncValue != nullptr ? juce::jlimit (0, highestSyncMode, juce::roundToInt (readRelaxed (*syncValue))) : 0;
}

bool TamberAudioProcessorEditor::isTempoSynced() const
{
    return syncMode() > 0;
}

void TamberAudioProcessorEditor::updateChannelCount()
{
    const int published = tamberProcessor.meterChannelCount.load (std::memory_order_relaxed);
    // A published count of zero or less shows one channel, and more than two shows two.
    const int channels = published <= 0 ? 1 : std::min (published, 2);

    for (auto* meter : { &inputMeter, &grMeter, &outputMeter })
        meter->setChannelCount (channels);
}

MeterScale::Readings TamberAudioProcessorEditor::readPublishedLevels() const
{
    const auto& p = tamberProcessor;
    return { readRelaxed (p.meterInputLeftDb),         readRelaxed (p.meterInputRightDb),
             readRelaxed (p.meterOutputLeftDb),        readRelaxed (p.meterOutputRightDb),
             readRelaxed (p.meterGainReductionLeftDb), readRelaxed (p.meterGainReductionRightDb) };
}

void TamberAudioProcessorEditor::updateMeters()
{
    // The ballistics take the raw published levels and whether the ratio is at unity, and return
    // the levels to show.
    const auto& shown = meterBallistics.advance (readPublishedLevels(), isRatioAtUnity());

    inputMeter.setLevels (shown.inputLeftDb, shown.inputRightDb);
    grMeter.setLevels (shown.reductionLeftDb, shown.reductionRightDb);
    outputMeter.setLevels (shown.outputLeftDb, shown.outputRightDb);
}

void TamberAudioProcessorEditor::updateReadout()
{
    const auto& shown = meterBallistics.shown();
    // The larger of the two shown reductions, so left 3.2 dB and right 4.1 dB read 4.1 dB,
    // following the same ballistics as the meter.
    const auto text = ValueTexts::gainReductionReadout (std::max (shown.reductionRightDb, shown.reductionLeftDb));

    // Set only when the text differs, so an unchanged readout is left alone on each tick.
    if (grReadout.getText() != text)
        grReadout.setText (text, juce::dontSendNotification);
}

void TamberAudioProcessorEditor::updateGainKnobEnablement()
{
    // The makeup knob is disabled while the Auto Makeup switch is on.
    const bool shouldBeEnabled = ! autoMakeupSwitch.getToggleState();
    auto& gainKnob = knobFor (Parameters::makeup);
    if (gainKnob.isEnabled() != shouldBeEnabled)
        gainKnob.setEnabled (shouldBeEnabled);
}

void TamberAudioProcessorEditor::updateReleaseKnobForSyncMode()
{
    const int mode = syncMode();
    // shownSyncMode holds the mode last drawn, so the release knob repaints only when the sync
    // mode actually changes.
    if (mode == shownSyncMode)
        return;

    shownSyncMode = mode;
    knobFor (Parameters::release).repaint();
}
