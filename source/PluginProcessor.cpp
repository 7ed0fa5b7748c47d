/*
 * Hosts the compressor behind JUCE's wrappers, with parameters built from Parameters::table and
 * read each callback through cached raw-value pointers. prepareToPlay sizes the compressor and the
 * bypass delay line and sets isPrepared; until it has run, processInternal returns without
 * touching the buffer. Each callback runs the compressor over sub-blocks of at most
 * processingBlockSize samples. A bypassed callback replaces the output with the input delayed by
 * the reported latency. The loudest readings of the callback go to relaxed atomics that the editor
 * polls, and state passes through StateDocument before it reaches the tree state.
 */
#include "PluginProcessor.h"

#include "StateDocument.h"
#include "dsp/MeterScale.h"

#include <cmath>

namespace
{
// Every parameter's id carries this same version.
constexpr int parameterVersion = 1;
// Reported only until prepareToPlay replaces it with the compressor's own latency.
constexpr int latencyBeforePrepare = 4;

// A toggle leaves the switch and becomes a bool whose default is on from 0.5 upward.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Parameters::Spec& spec)
{
    const juce::ParameterID id { spec.id, parameterVersion };

    switch (spec.kind)
    {
        case Parameters::Kind::continuous:
            return std::make_unique<juce::AudioParameterFloat> (
                id, spec.name, juce::NormalisableRange<float> (spec.start, spec.end, spec.interval, spec.skew), spec.defaultValue);
        case Parameters::Kind::choice:
            // The float default is truncated to a choice index, so 1.0 selects the second name.
            return std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, juce::StringArray (spec.choices.names, spec.choices.size), (int) spec.defaultValue);
        case Parameters::Kind::toggle:
            break;
    }
    return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f);
}
} // namespace

TamberAudioProcessor::TamberAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, StateDocument::rootType, createParameterLayout())
{
    // The layout is built from the same table, so every id is there.
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = valueTreeState.getRawParameterValue (Parameters::table[i].id);

    // JUCE's tree state starts each raw value, and the tree's copy of it, from the default taken
    // through the normalised range and back without snapping it (attack 8 comes back as 8.00000095
    // through its skew). JUCE 7 snapped both while building the tree; JUCE 8 leaves alone a value
    // within a float's rounding of the one it holds. Setting each default once puts every value
    // exactly where a restore, the host or the editor would put it, and applying the state puts
    // the tree's copy there too, so a save and a reload agree on both.
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    // applyState runs the tree through resolveParameters before replacing it, so the tree's copy
    // matches the values just set.
    applyState (valueTreeState.copyState());

    setLatencySamples (latencyBeforePrepare);
}

TamberAudioProcessor::~TamberAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TamberAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : Parameters::table)
        layout.add (makeParameter (spec));
    return layout;
}

ParameterSnapshot TamberAudioProcessor::gatherParameters() const
{
    Parameters::Values values {};
    // Relaxed loads fit here because each value is read independently.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = rawValues[i]->load (std::memory_order_relaxed);
    return Parameters::snapshotOf (values, hostBpm);
}

const juce::String TamberAudioProcessor::getName() const
{
    return "Tollovane";
}

void TamberAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Cleared first so that a callback arriving during preparation outputs the buffer unprocessed.
    isPrepared = false;
    // A block size of 0 or 1 becomes 1, so the sub-block loop in processInternal always advances.
    processingBlockSize = samplesPerBlock < 2 ? 1 : samplesPerBlock;

    const auto* input = getBus (true, 0);
    // The engine runs one or two channels; with no input bus it prepares for one.
    const int engineChannels = input != nullptr ? juce::jlimit (1, 2, input->getNumberOfChannels()) : 1;

    compressor.prepare (sampleRate, processingBlockSize, engineChannels, gatherParameters());

    const int latency = compressor.getLatencySamples();
    setLatencySamples (latency);

    // Latency + 1 slots make the ring one sample longer than the delay: with latency 4 there are 5
    // slots.
    bypassDelayBuffer.setSize (2, latency + 1);
    // Holds one sub-block, which is never longer than processingBlockSize.
    bypassDelayedInput.setSize (2, processingBlockSize);
    bypassDelayBuffer.clear();
    bypassDelayedInput.clear();
    bypassDelayWritePos = 0;

    isPrepared = true;
}

void TamberAudioProcessor::releaseResources()
{
    isPrepared = false;
    compressor.reset();
    bypassDelayBuffer.clear();
    bypassDelayedInput.clear();
    bypassDelayWritePos = 0;
}

void TamberAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processInternal (buffer, midi, false);
}

void TamberAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processInternal (buffer, midi, true);
}

void TamberAudioProcessor::refreshHostTempo()
{
    // Without a tempo from the host, the last known one (120 at first) stays in use.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm)) // a broken host must not turn the synced release into NaN
                    hostBpm = (float) *bpm;
}

void TamberAudioProcessor::delayInputForBypass (juce::AudioBuffer<float>& view, int numChannels, float* delayedPeaks)
{
    // With latency + 1 slots, the slot after the write position holds the input from exactly
    // `latency` samples ago.
    const int size = bypassDelayBuffer.getNumSamples();

    for (int i = 0; i < view.getNumSamples(); ++i)
    {
        const int p = bypassDelayWritePos;
        const int next = p + 1 == size ? 0 : p + 1; // a division here would hold up every sample

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = view.getSample (ch, i);
            // NaN or infinity is stored as silence, so it never reaches the bypass output.
            bypassDelayBuffer.setSample (ch, p, std::isfinite (x) ? x : 0.0f);
            // With 5 slots, p = 4 and next = 0: slot 4 is written now, and slot 0 was written 4
            // samples ago.
            const float delayed = bypassDelayBuffer.getSample (ch, next);
            bypassDelayedInput.setSample (ch, i, delayed);
            delayedPeaks[ch] = std::max (delayedPeaks[ch], std::abs (delayed));
        }

        bypassDelayWritePos = next;
    }
}

void TamberAudioProcessor::processInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    if (! isPrepared)
        return;

    refreshHostTempo();

    const int inputChannels = getTotalNumInputChannels();
    const int outputChannels = getTotalNumOutputChannels();
    // Two meter channels are shown if either side of the layout is stereo.
    meterChannelCount.store (std::max (inputChannels, outputChannels) >= 2 ? 2 : 1, std::memory_order_relaxed);

    // Output channels with no matching input may hold garbage, so they are cleared before
    // processing.
    for (int ch = inputChannels; ch < outputChannels && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // Only the first two channels are processed; a buffer with none is left as it is.
    const int c = std::min (buffer.getNumChannels(), 2);
    if (c == 0)
        return;

    const auto snapshot = gatherParameters();

    MeterScale::Readings loudest; // over the sub-blocks
    const int totalSamples = buffer.getNumSamples();
    // With 1000 samples and a processing block of 512, the loop handles 512 and then 488.
    for (int start = 0; start < totalSamples; start += processingBlockSize)
    {
        const int n = std::min (totalSamples - start, processingBlockSize);
        // This view refers to the host's channel data at an offset, so processing happens in
        // place.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), c, start, n);

        float delayedPeaks[2] = {};
        // The delay line is fed on every callback, so a switch into bypass finds aligned history
        // already waiting.
        delayInputForBypass (view, c, delayedPeaks);

        // The compressor still runs when bypassed, keeping its state current; its output is then
        // overwritten.
        auto readings = compressor.processSubBlock (view, c, n, snapshot);

        if (bypassed)
        {
            for (int ch = 0; ch < c; ++ch)
                view.copyFrom (ch, 0, bypassDelayedInput, ch, 0, n);

            // The output meters show what the host hears: the delayed input, reduced by nothing.
            readings.outputLeftDb = MeterScale::uncappedLevelOfPeak (delayedPeaks[0]);
            // In mono c - 1 is 0, so both sides show the single channel.
            readings.outputRightDb = MeterScale::uncappedLevelOfPeak (delayedPeaks[c - 1]);
            readings.reductionLeftDb = readings.reductionRightDb = 0.0f;
        }
        loudest = MeterScale::loudest (loudest, readings);
    }

    publishMeters (loudest);
}

void TamberAudioProcessor::publishMeters (const MeterScale::Readings& readings)
{
    meterInputLeftDb.store (readings.inputLeftDb, std::memory_order_relaxed);
    meterInputRightDb.store (readings.inputRightDb, std::memory_order_relaxed);
    meterOutputLeftDb.store (readings.outputLeftDb, std::memory_order_relaxed);
    meterOutputRightDb.store (readings.outputRightDb, std::memory_order_relaxed);
    meterGainReductionLeftDb.store (readings.reductionLeftDb, std::memory_order_relaxed);
    meterGainReductionRightDb.store (readings.reductionRightDb, std::memory_order_relaxed);
}

double TamberAudioProcessor::getTailLengthSeconds() const
{
    const double rate = getSampleRate();
    // The tail equals the latency: 4 samples at 48000 Hz give about 83 microseconds, and no rate
    // gives 0.
    return rate > 0.0 ? getLatencySamples() / rate : 0.0;
}

bool TamberAudioProcessor::acceptsMidi() const { return false; }
bool TamberAudioProcessor::producesMidi() const { return false; }
bool TamberAudioProcessor::isMidiEffect() const { return false; }

// No editor is created here; the header leaves adding one to TamberPlugin.
juce::AudioProcessorEditor* TamberAudioProcessor::createEditor() { return nullptr; }
bool TamberAudioProcessor::hasEditor() const { return false; }

// A single fixed program; the setters ignore their arguments.
int TamberAudioProcessor::getNumPrograms() { return 1; }
int TamberAudioProcessor::getCurrentProgram() { return 0; }
void TamberAudioProcessor::setCurrentProgram (int) {}
const juce::String TamberAudioProcessor::getProgramName (int) { return {}; }
void TamberAudioProcessor::changeProgramName (int, const juce::String&) {}

void TamberAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();
    // An invalid tree writes nothing, leaving destData as the host passed it.
    if (! state.isValid())
        return;

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TamberAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A blob that parseBlob refuses is ignored and the current parameter values stay.
    if (const auto xml = StateDocument::parseBlob (data, sizeInBytes))
        applyState (juce::ValueTree::fromXml (*xml));
}

juce::ValueTree TamberAudioProcessor::copyState()
{
    return valueTreeState.copyState();
}

bool TamberAudioProcessor::applyState (juce::ValueTree newState)
{
    // A tree of another root type is refused, and the current state is kept.
    if (! newState.isValid() || ! newState.hasType (valueTreeState.state.getType()))
        return false;

    // Duplicate children are dropped, and missing or unreadable values become legal defaults,
    // before JUCE binds the parameters.
    StateDocument::resolveParameters (newState);
    valueTreeState.replaceState (newState);
    return true;
}

// No change gestures are sent, as for a preset load.
void TamberAudioProcessor::resetParametersToDefaults()
{
    // Ids the tree state does not know are skipped; each default is converted to its normalised
    // position before being set.
    for (const auto& spec : Parameters::table)
        if (auto* parameter = valueTreeState.getParameter (spec.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (spec.defaultValue));
}

bool TamberAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    // Input and output must match, so mono into stereo is refused.
    const bool mono = in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::mono();
    const bool stereo = in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo();
    return mono || stereo;
}
