#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters.h"
#include "dsp/FourEngineCompressor.h"
#include "dsp/ParameterSnapshot.h"
#include "presets/StateHolder.h"

#include <array>
#include <atomic>

// The processor JUCE's wrappers host. It has no editor of its own: TamberPlugin, the processor the
// plug-in formats create, adds it.
class TamberAudioProcessor : public juce::AudioProcessor, public StateHolder
{
public:
    TamberAudioProcessor();
    ~TamberAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::ValueTree copyState() override;
    // Also takes a restored blob's document, on the thread the host restores state on.
    bool applyState (juce::ValueTree newState) override;
    void resetParametersToDefaults() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Audio thread, once per callback; also seeds the smoothers in prepareToPlay.
    ParameterSnapshot gatherParameters() const;

    juce::AudioProcessorValueTreeState valueTreeState;

private:
    void processInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void refreshHostTempo();
    void delayInputForBypass (juce::AudioBuffer<float>& view, int numChannels, float* delayedPeaks);
    void publishMeters (const MeterScale::Readings& readings);

    FourEngineCompressor compressor;

    juce::AudioBuffer<float> bypassDelayBuffer;
    juce::AudioBuffer<float> bypassDelayedInput;
    int bypassDelayWritePos = 0;

public:
    // Written by the audio thread once per callback, read by the editor's timer; relaxed
    // ordering, since no value guards another.
    std::atomic<float> meterInputLeftDb { -60.0f };
    std::atomic<float> meterInputRightDb { -60.0f };
    std::atomic<float> meterOutputLeftDb { -60.0f };
    std::atomic<float> meterOutputRightDb { -60.0f };
    std::atomic<float> meterGainReductionLeftDb { 0.0f };
    std::atomic<float> meterGainReductionRightDb { 0.0f };

private:
    float hostBpm = 120.0f; // audio thread only

public:
    std::atomic<int> meterChannelCount { 2 };

private:
    int processingBlockSize = 1;
    bool isPrepared = false;

    // The tree state's values in host order, read once per processing call.
    std::array<std::atomic<float>*, Parameters::count> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberAudioProcessor)
};
