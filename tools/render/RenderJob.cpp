/*
 * Turns the command-line options into one render. setUp applies the preset, then the fixed
 * parameter values, and builds the automation ramps, checking every id and range as it goes. run
 * does this on a fresh processor and opens the output before any audio is processed. It renders
 * through OfflineRenderer and commits the file only after the render returns. checkSettings
 * repeats the setup on a throwaway processor, only to surface errors early.
 */
#include "RenderJob.h"

#include "OutputFile.h"
#include "PluginProcessor.h"
#include "RenderError.h"
#include "StateDocument.h"
#include "presets/PresetIdentity.h"
#include "presets/TollovaneFactoryPresets.h"

namespace
{
juce::ValueTree readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw RenderError { "preset file not found: " + file.getFullPathName() };

    const auto xml = StateDocument::parseFile (file);
    if (xml == nullptr)
        throw RenderError { "cannot read " + file.getFullPathName() + ": not a Tollovane preset" };

    return juce::ValueTree::fromXml (*xml);
}

// A name ending in ".tollovane" is a preset file; anything else names a factory preset, matched
// as the editor matches it.
juce::ValueTree loadPreset (const juce::String& preset)
{
    // The suffix match ignores case, and the path is taken relative to the working folder.
    if (preset.endsWithIgnoreCase (".tollovane"))
        return readPresetFile (juce::File::getCurrentWorkingDirectory().getChildFile (preset));

    // A negative index means no factory preset has that name.
    const auto index = TollovaneFactoryPresets::findByName (preset);
    if (index < 0)
        throw RenderError { "unknown preset \"" + preset + "\" (--list-presets shows the factory presets; "
                            "a preset file must end in .tollovane)" };

    return PresetIdentity::factoryPreset (index);
}

void applyPreset (TamberAudioProcessor& processor, const juce::String& preset)
{
    // An empty preset leaves the processor at its defaults; applyState returning false is reported
    // as an unusable preset.
    if (preset.isNotEmpty() && ! processor.applyState (loadPreset (preset)))
        throw RenderError { "cannot use " + preset + ": not a Tollovane preset" };
}

juce::RangedAudioParameter* parameterFor (TamberAudioProcessor& processor, const juce::String& id, double value)
{
    // Null for an id the processor's state does not hold.
    auto* parameter = processor.valueTreeState.getParameter (id);
    if (parameter == nullptr)
        throw RenderError { "unknown parameter id \"" + id + "\" (see --help for the list)" };

    // Compared as the parameter stores it: 0.05 typed on the command line is the float range's 0.05.
    const auto range = processor.valueTreeState.getParameterRange (id);
    // A value equal to either end of the range is accepted.
    if ((float) value < range.start || (float) value > range.end)
        throw RenderError { id + " must be between " + juce::String (range.start) + " and "
                            + juce::String (range.end) + ", not " + juce::String (value) };
    return parameter;
}

void applyParameters (TamberAudioProcessor& processor, const RenderOptions& options)
{
    for (const auto& [id, value] : options.parameterSettings)
    {
        auto* parameter = parameterFor (processor, id, value);
        // convertTo0to1 maps the value in the parameter's units to the normalised value the
        // parameter takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    }
}

std::vector<OfflineRenderer::Settings::Ramp> automationRamps (TamberAudioProcessor& processor, const RenderOptions& options)
{
    std::vector<OfflineRenderer::Settings::Ramp> ramps;
    for (const auto& automation : options.automations)
    {
        auto* parameter = parameterFor (processor, automation.id, automation.from);
        // Checks the end value too; the result is not needed because the call is made only for its
        // throw.
        parameterFor (processor, automation.id, automation.to);
        ramps.push_back ({ parameter, (float) automation.from, (float) automation.to });
    }
    return ramps;
}
} // namespace

RenderJob::RenderJob (const RenderOptions& o) : options (o)
{
}

OfflineRenderer::Settings RenderJob::setUp (TamberAudioProcessor& processor) const
{
    // The preset goes first, so --set values override it. The ramps are built last, and render
    // sets their start values again before processing.
    applyPreset (processor, options.preset);
    applyParameters (processor, options);

    OfflineRenderer::Settings settings;
    settings.blockSize = options.blockSize;
    settings.keepLatency = options.keepLatency;
    settings.bypass = options.bypass;
    settings.bpm = options.bpm;
    settings.ramps = automationRamps (processor, options);
    return settings;
}

// The processor is discarded; only the exceptions setUp throws matter.
void RenderJob::checkSettings() const
{
    TamberAudioProcessor processor;
    setUp (processor);
}

OfflineRenderer::Summary RenderJob::run (RenderInput& input, const std::optional<juce::File>& output,
                                         const OfflineRenderer::Progress& progress,
                                         const OfflineRenderer::Observer& observe) const
{
    TamberAudioProcessor processor;
    const auto settings = setUp (processor);

    std::optional<OutputFile> outputFile;
    // Opened before rendering, so a target that is a folder, or one in a missing folder, fails
    // before any audio is processed.
    if (output)
        outputFile.emplace (*output, options.format, input.getSampleRate(), input.getNumChannels());

    OfflineRenderer renderer (processor, settings);
    const auto summary = renderer.render (
        input.getSource(), input.getNumChannels(), input.getSampleRate(),
        [&] (const juce::AudioBuffer<float>& block, int numSamples)
        {
            // With no output the samples are only measured.
            if (outputFile)
                outputFile->write (block, numSamples);
        },
        progress, observe);

    // Reached only if render did not throw; otherwise the OutputFile is destroyed without commit.
    if (outputFile)
        outputFile->commit();
    return summary;
}
