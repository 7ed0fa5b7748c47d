#pragma once

#include "PluginProcessor.h"
#include "ui/EditorCanvas.h"
#include "ui/EditorLayout.h"
#include "ui/MeterBallistics.h"
#include "ui/TamberAboutPanel.h"
#include "ui/TamberHeaderButton.h"
#include "ui/TamberKnob.h"
#include "ui/TamberMeter.h"
#include "ui/TamberPresetBar.h"
#include "ui/TamberSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in's window: eleven knobs and a switch bound to the parameters, three meters polled
// from the processor, the preset bar and the about panel. Everything runs on the message
// thread. The editor registers no listener anywhere; it polls on its timer and the attachments
// push parameter changes.
class TamberAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TamberAudioProcessorEditor (TamberAudioProcessor& processorToEdit);
    ~TamberAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TamberPresetBar& getPresetBar() { return presetBar; }

private:
    // The tests reach the children and one tick of the refresh without a window or an event loop.
    friend struct TamberEditorTestAccess;

    void timerCallback() override;

    void setUpKnobs();
    void setUpAutoMakeupSwitch();
    void setUpHeaderBar();
    void setUpAboutPanel();
    void setUpMeters();
    void setUpReadout();
    void attachControls();

    // The knob of a parameter that has one (every parameter but autoMakeup).
    TamberKnob& knobFor (Parameters::Index parameter);
    std::function<juce::String (double)> valueTextFor (Parameters::Index parameter);
    EditorCanvas makeCanvas() const;

    bool isRatioAtUnity() const;
    int syncMode() const;
    bool isTempoSynced() const;

    void updateChannelCount();
    MeterScale::Readings readPublishedLevels() const;
    void updateMeters();
    void updateReadout();
    void updateGainKnobEnablement();
    void updateReleaseKnobForSyncMode();

    void openAboutPanel();

    TamberAudioProcessor& tamberProcessor;
    // Read on every tick and by the release knob's text; null when the parameter does not exist.
    const std::atomic<float>* ratioValue;
    const std::atomic<float>* syncValue;

    juce::Image backgroundImage, largeKnobImage, smallKnobImage, knobScreenImage, switchUpImage, switchDownImage,
        meterLongImage, meterShortImage;
    juce::Typeface::Ptr labelTypeface, valueTypeface;

    TamberPresetBar presetBar;
    TamberHeaderButton aboutButton { {} };
    TamberAboutPanel aboutPanel;

    std::array<TamberKnob, knobParameters.size()> knobs; // in the order of knobParameters
    TamberSwitch autoMakeupSwitch;
    TamberMeter inputMeter { TamberMeter::level }, grMeter { TamberMeter::gainReduction },
        outputMeter { TamberMeter::level };
    juce::Label grReadout;

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, knobParameters.size()>
        sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> autoMakeupAttachment;

    MeterBallistics meterBallistics;
    int shownSyncMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberAudioProcessorEditor)
};
