/*
 * The command-line entry point. main parses the arguments, handles help and the preset list, then
 * renders either one input or a batch. The exit codes are 2 for bad arguments and 1 for an error
 * or a failed batch file. A single render reads a file or the demo, draws a progress bar, can plot
 * per-block levels, and prints JSON or a text summary with peak memory. A batch first checks the
 * settings once, prepares the output folder, renders through BatchRender and prints a table or
 * JSON.
 */
#include "BatchPlan.h"
#include "BatchRender.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderInput.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "presets/TollovaneFactoryPresets.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <sys/resource.h>

namespace
{
juce::File fromWorkingFolder (const juce::String& path)
{
    // A relative path is resolved against the working folder; an absolute one is used as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The most memory the process has held at any time, in MiB.
double peakMemoryMiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // For example, 262144 kilobytes gives 256.0 MiB.
    return static_cast<double> (usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

std::optional<juce::File> plotFileFor (const RenderOptions& options)
{
    if (options.plotPath.isEmpty())
        return std::nullopt;

    const auto file = fromWorkingFolder (options.plotPath);
    // Checked before rendering, so a bad plot path fails before a long render rather than after
    // it.
    if (! file.getParentDirectory().isDirectory())
        throw RenderError { "cannot write the plot " + file.getFullPathName() + ": the folder is missing" };
    return file;
}

std::unique_ptr<RenderInput> openInput (const RenderOptions& options, const std::optional<juce::File>& output)
{
    // With no input paths the built-in demo is rendered.
    if (options.inputPaths.isEmpty())
        return RenderInput::builtInDemo (options.demoSeconds);

    const auto file = fromWorkingFolder (options.inputPaths[0]);
    // Refused before the input is opened or any audio is processed.
    if (output && BatchPlan::isSameFile (file, *output))
        throw RenderError { "the output would overwrite the input file " + file.getFullPathName() };
    return RenderInput::openFile (file);
}

int renderSingle (const RenderOptions& options)
{
    std::optional<juce::File> output;
    // With discardOutput the render only measures.
    if (! options.discardOutput)
        output = fromWorkingFolder (options.outputPath);

    auto input = openInput (options, output);
    const auto plotFile = plotFileFor (options);

    ProgressBar progressBar;
    RenderPlot plot;
    RenderReport report;
    report.inputName = input->getName();
    report.outputName = output ? output->getFullPathName() : juce::String();
    report.preset = options.preset;
    report.sampleRate = input->getSampleRate();
    report.summary = RenderJob (options).run (
        *input, output, [&] (double fraction) { progressBar.show (fraction); },
        [&] (const OfflineRenderer::BlockReport& block)
        {
            plot.addInputBlock (block.inputSeconds, block.inputPeak);
            plot.addGainReduction (block.inputSeconds, block.gainReductionDb);
            // Output points start only once the latency has been skipped.
            if (block.outputSamples > 0)
                plot.addOutputBlock (block.outputSeconds, block.outputPeak);
        });

    if (plotFile && ! plot.writePng (*plotFile, report.summary->audioSeconds))
        throw RenderError { "cannot write the plot " + plotFile->getFullPathName() };

    if (options.json)
    {
        auto json = report.toJson();
        // Rounded to one decimal, so the JSON matches the text summary.
        json.getDynamicObject()->setProperty ("peakMemoryMiB", std::round (peakMemoryMiB() * 10.0) / 10.0); // as the text shows it
        std::cout << juce::JSON::toString (json) << "\n";
    }
    else
    {
        std::cout << report.summaryText()
                  << "peak memory:         " << juce::String (peakMemoryMiB(), 1) << " MiB\n";
    }
    return 0;
}

std::optional<juce::File> batchOutputFolder (const RenderOptions& options)
{
    if (options.discardOutput)
        return std::nullopt;

    const auto folder = fromWorkingFolder (options.outputPath);
    if (folder.existsAsFile())
        throw RenderError { "a batch writes into a folder, and " + folder.getFullPathName() + " is a file" };
    // Created when missing, so a batch can write into a new folder.
    if (! folder.isDirectory() && ! folder.createDirectory())
        throw RenderError { "cannot make the output folder " + folder.getFullPathName() };
    return folder;
}

void printBatchTable (const std::vector<RenderReport>& reports, const std::optional<juce::File>& outputFolder,
                      double seconds)
{
    // A report with no summary is a file that failed.
    const auto failures = (size_t) std::count_if (reports.begin(), reports.end(), [] (const auto& r) { return ! r.summary; });
    std::cout << RenderReport::table (reports) << "\n"
              << reports.size() - failures << " of " << reports.size() << " files rendered";
    if (outputFolder)
        std::cout << " to " << outputFolder->getFullPathName();
    std::cout << " in " << juce::String (seconds, 1) << " s";
    if (failures > 0)
        std::cout << "; " << failures << " failed";
    std::cout << "\n";
}

int renderBatch (const RenderOptions& options)
{
    // A bad preset or value would fail every file alike: refuse the batch before it starts.
    RenderJob (options).checkSettings();

    const auto outputFolder = batchOutputFolder (options);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ProgressBar progressBar;
    BatchRender batch (options, BatchPlan::make (options.inputPaths, outputFolder));
    // A non-positive jobs value lets BatchRender pick one thread per core.
    const auto reports = batch.run (options.jobs, [&] (double fraction, int filesDone, int numFiles)
                                    { progressBar.show (fraction, juce::String (filesDone) + " of " + juce::String (numFiles) + " files"); });
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;

    if (options.json)
        std::cout << juce::JSON::toString (RenderReport::toJson (reports)) << "\n";
    else
        printBatchTable (reports, outputFolder, seconds);

    // Any failed file makes the exit code 1, even when the others rendered.
    const bool anyFailed = std::any_of (reports.begin(), reports.end(), [] (const auto& r) { return ! r.summary; });
    return anyFailed ? 1 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE for the whole run and shuts it down when main returns.
    juce::ScopedJuceInitialiser_GUI juceSupport;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    // parse returns an empty string on success; on a bad argument the usage text is printed and
    // the exit code is 2.
    if (const auto error = RenderOptions::parse (arguments, options); error.isNotEmpty())
    {
        std::cerr << "tollovane-render: " << error << "\n\n" << RenderOptions::usage();
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    if (options.listPresets)
    {
        for (const auto* name : TollovaneFactoryPresets::names)
            std::cout << name << "\n";
        return 0;
    }

    try
    {
        // A plot draws a single render only, so asking for one with a batch is refused before
        // anything is rendered.
        if (BatchPlan::isBatch (options.inputPaths))
        {
            if (options.plotPath.isNotEmpty())
                throw RenderError { "--plot draws a single render, not a batch" };
            return renderBatch (options);
        }
        return renderSingle (options);
    }
    catch (const RenderError& error)
    {
        std::cerr << "tollovane-render: " << error.message << "\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "tollovane-render: " << error.what() << "\n";
        return 1;
    }
}
