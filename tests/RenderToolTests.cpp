/*
 * Runs the command-line renderer as a child process and checks its behaviour from outside: errors
 * for bad commands, the files it writes, its printed report, and how it handles presets and
 * automation. runRenderer launches the executable and collects its exit code and text. writeWav
 * and readWav move audio between buffers and files. renderInProcess drives the same processor
 * directly, so a rendered file can be compared with an in-process result. Each test gets a fresh
 * folder from the RenderTool fixture, holding a stereo programme as in.wav, with out.wav as the
 * usual target.
 */
#include "OfflineRenderer.h"
#include "ProcessorHarness.h"
#include "TemporaryFolder.h"
#include "WavWriter.h"
#include "TollovanePresetData.h"
#include "presets/TollovaneFactoryPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Exit code and captured text of one renderer run; an exit code of -1 means the process could not
// be started.
struct RunResult
{
    int exitCode;
    juce::String output; // stdout and stderr together
};

// Puts the renderer path in front of the arguments and reads output until the process closes its
// pipes. It then waits up to 60 seconds for the process to end, so the output is drained while the
// process still runs.
RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { TOLLOVANE_RENDER_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start " + command.joinIntoString (" ") };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 32)
{
    // The old file is removed first because a JUCE file output stream appends to an existing file
    // rather than truncating it.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    // ASSERT_* returns from this void helper on failure, so a missing stream or writer ends the
    // write early.
    ASSERT_NE (stream, nullptr);
    const auto writer = createWavWriter (stream, sampleRate, buffer.getNumChannels(), bits);
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

struct ReadResult
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

// Reads a whole WAV into memory with its sample rate. An unreadable file gives an empty buffer and
// a rate of 0, which the callers' checks then reject.
ReadResult readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader is told to delete the stream even if opening fails, so the released stream is not
    // leaked.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    ReadResult result { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                        reader->sampleRate };
    // Reads every sample from position 0; the two true flags let the reader's left and right
    // channels fill the buffer.
    reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

// Renders the buffer through the processor with OfflineRenderer and default options, stitching
// each delivered block into a buffer of the input's size at a running offset. The result is the
// reference that tests compare with the renderer's file.
juce::AudioBuffer<float> renderInProcess (TamberAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double sampleRate)
{
    // MemoryAudioSource takes a non-const buffer, hence the cast; the false flag stops it looping,
    // so the source ends where the input ends.
    juce::MemoryAudioSource source (const_cast<juce::AudioBuffer<float>&> (input), false);
    juce::AudioBuffer<float> rendered (input.getNumChannels(), input.getNumSamples());
    int written = 0;
    OfflineRenderer renderer (processor, {});
    renderer.render (source, input.getNumChannels(), sampleRate,
                     [&] (const juce::AudioBuffer<float>& block, int numSamples)
                     {
                         // Each block is copied at the running position, for example blocks of 512
                         // and then 300 samples land at 0 and at 512.
                         for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
                             rendered.copyFrom (ch, written, block, ch, 0, numSamples);
                         written += numSamples;
                     });
    return rendered;
}

// Fixture that gives each test its own temporary folder, with a 2-channel, 22050-sample programme
// at 44.1 kHz already written to in.wav.
class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        input = folder.getChildFile ("in.wav");
        output = folder.getChildFile ("out.wav");
        programme = ProcessorHarness::makeProgramme (2, 22050, 44100.0);
        writeWav (input, programme, 44100.0);
    }

    // Declared before folder because folder is initialised from it; reordering these members would
    // read the temporary folder before it exists.
    TemporaryFolder temporary { "tollovane-render-test" };
    const juce::File folder = temporary.get();
    juce::File input, output;
    juce::AudioBuffer<float> programme;
};
} // namespace

// Each bad command must exit non-zero and print its expected message. Afterwards the input must be
// unchanged and out.wav must not exist, so no failing path writes anything.
TEST_F (RenderTool, RejectsBadCommandsWithAClearMessage)
{
    // Files with the right extension but the wrong content: text instead of samples, a text file
    // posing as a preset, and an XML document the renderer must not accept as a preset.
    folder.getChildFile ("notes.wav").replaceWithText ("these are not samples");
    folder.getChildFile ("notes.tollovane").replaceWithText ("threshold = -20");
    folder.getChildFile ("foreign.tollovane").replaceWithText ("<?xml version=\"1.0\"?>\n<STATE/>\n");
    // A valid 3-channel WAV, so the run gets past the format check and reaches the channel-count
    // check.
    writeWav (folder.getChildFile ("surround.wav"), juce::AudioBuffer<float> (3, 100), 48000.0);

    // The cases cover missing inputs, unreadable formats, parameter ids, values and ranges, output
    // paths, options and presets. "Drum Bus Para " with a trailing space must be rejected, so
    // preset names are not trimmed.
    const struct
    {
        juce::StringArray arguments;
        const char* message;
    } cases[] = {
        { { "missing.wav", "-o", "out.wav" }, "input file not found" },
        { { "notes.wav", "-o", "out.wav" }, "not a WAV, AIFF or FLAC file" },
        { { "surround.wav", "-o", "out.wav" }, "cannot process 3 channels" },
        { { "in.wav", "-o", "out.wav", "--set", "loudness=3" }, "unknown parameter id \"loudness\"" },
        { { "in.wav", "-o", "out.wav", "--set", "threshold=loud" }, "not a number" },
        { { "in.wav", "-o", "out.wav", "--set", "threshold=50" }, "threshold must be between -36 and 10" },
        { { "in.wav", "-o", "no-such-folder/out.wav" }, "missing or not writable" },
        { { "in.wav", "-o", "in.wav" }, "would overwrite the input" },
        { { "in.wav", "-o", "./sub/../in.wav" }, "would overwrite the input" },
        { { "in.wav" }, "no output file given" },
        { { "in.wav", "-o", "out.wav", "--block", "0" }, "--block takes" },
        { { "in.wav", "-o", "out.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "in.wav", "-o", "out.wav", "--plot", "no-such-folder/plot.png" }, "the folder is missing" },
        { { "in.wav", "-o", "out.wav", "--preset", "No Such Preset" }, "unknown preset \"No Such Preset\"" },
        { { "in.wav", "-o", "out.wav", "--preset", "Drum Bus Para " }, "unknown preset \"Drum Bus Para \"" },
        { { "in.wav", "-o", "out.wav", "--preset", "missing.tollovane" }, "preset file not found" },
        { { "in.wav", "-o", "out.wav", "--preset", "notes.tollovane" }, "not a Tollovane preset" },
        { { "in.wav", "-o", "out.wav", "--preset", "foreign.tollovane" }, "not a Tollovane preset" },
        { { "in.wav", "-o", "out.wav", "--preset" }, "--preset takes" },
        { { "in.wav", "-o", "out.wav", "--automate", "ratio=3" }, "--automate takes ID=FROM:TO" },
        { { "in.wav", "-o", "out.wav", "--automate", "ratio=0:11" }, "ratio must be between 0 and 10" },
        { { "in.wav", "-o", "out.wav", "--automate", "volume=0:1" }, "unknown parameter id \"volume\"" },
        { { "in.wav", "--discard", "-o", "out.wav" }, "--discard writes nothing" },
        { { "in.wav", "-o", "out.wav", "--demo-seconds", "5" }, "not of an input file" },
    };

    // The sub folder is created so that folder/sub/../in.wav is a real route back to in.wav, which
    // the overwrite check must recognise.
    folder.getChildFile ("sub").createDirectory();
    // Snapshot of the input's contents, used after the loop to prove no case modified it.
    const auto inputBefore = input.loadFileAsString();

    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
        {
            // An argument counts as a file name if it has a dot, is not an option and is not an
            // ID=value setting; such names become absolute paths in the test folder. So
            // "notes.wav" is resolved, while "threshold=50", "5" and "No Such Preset" pass
            // unchanged.
            const bool isFileName = argument.containsChar ('.') && ! argument.startsWith ("-") && ! argument.contains ("=");
            arguments.add (isFileName ? folder.getChildFile (argument).getFullPathName() : argument);
        }

        const auto result = runRenderer (arguments);
        // The joined arguments are streamed into the failure text so the failing case is named.
        EXPECT_NE (result.exitCode, 0) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message)) << c.arguments.joinIntoString (" ") << "\n" << result.output;
    }

    EXPECT_EQ (input.loadFileAsString(), inputBefore);
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderTool, RendersAUserFileAlignedWithItsInput)
{
    // The ends of each range are accepted as typed.
    const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-30",
                                       "--set", "ratio=10", "--set", "attack=0.05", "--set", "wide=0.1",
                                       "--format", "float32", "--block", "300" });
    // The --block 300 option gives blocks of a size other than 512, yet the file must still match
    // the input's length.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Only the labels of the report's lines are checked, not their values.
    for (const auto* line : { "input peak:", "output peak:", "output true peak:", "latency:", "max gain reduction:",
                              "real-time factor:" })
        EXPECT_TRUE (result.output.contains (line)) << line;

    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.sampleRate, 44100.0);
    EXPECT_EQ (rendered.buffer.getNumChannels(), 2);
    EXPECT_EQ (rendered.buffer.getNumSamples(), programme.getNumSamples());
    // A peak above 0.01 rules out a silent file.
    EXPECT_GT (rendered.buffer.getMagnitude (0, rendered.buffer.getNumSamples()), 0.01f);
}

TEST_F (RenderTool, BypassRenderGivesBackTheInputExactly)
{
    // Bypassed and latency-compensated, every sample on both channels must equal the input
    // exactly, so float32 output is requested.
    const auto aligned = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--bypass",
                                        "--format", "float32" });
    ASSERT_EQ (aligned.exitCode, 0) << aligned.output;
    const auto rendered = readWav (output).buffer;
    ASSERT_EQ (rendered.getNumSamples(), programme.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < programme.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), programme.getSample (ch, i)) << "sample " << i;

    // With the latency kept, the same input arrives `latency` samples late.
    const auto raw = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--bypass",
                                    "--format", "float32", "--keep-latency" });
    ASSERT_EQ (raw.exitCode, 0) << raw.output;
    // The test assumes the renderer has the same latency as this processor prepared at 44.1 kHz
    // with 512-sample blocks.
    TamberAudioProcessor reference;
    ProcessorHarness::prepare (reference, 44100.0, 512);
    const int latency = reference.getLatencySamples();
    const auto delayed = readWav (output).buffer;
    // The delayed file keeps the input's length. With a latency of 64, output sample 64 is input
    // sample 0 and the input's last 64 samples fall off the end.
    ASSERT_EQ (delayed.getNumSamples(), programme.getNumSamples());
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (delayed.getSample (0, i), 0.0f);
    for (int i = latency; i < programme.getNumSamples(); ++i)
        ASSERT_EQ (delayed.getSample (0, i), programme.getSample (0, i - latency)) << "sample " << i;
}

TEST_F (RenderTool, KeepsAMonoFileMono)
{
    const auto mono = folder.getChildFile ("mono.wav");
    // A mono 24-bit file at 48 kHz must come back with one channel, 9600 samples and the same
    // rate.
    writeWav (mono, ProcessorHarness::makeProgramme (1, 9600, 48000.0), 48000.0, 24);
    const auto result = runRenderer ({ mono.getFullPathName(), "-o", output.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.buffer.getNumChannels(), 1);
    EXPECT_EQ (rendered.buffer.getNumSamples(), 9600);
    EXPECT_EQ (rendered.sampleRate, 48000.0);
}

TEST_F (RenderTool, RendersTheBuiltInDemoWithoutAnInput)
{
    // With no input file the renderer uses its built-in demo, says so, and writes at 48 kHz. More
    // than 9 * 48000 = 432000 samples means over nine seconds.
    const auto result = runRenderer ({ "-o", output.getFullPathName(), "--set", "threshold=-20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("built-in demo"));

    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.sampleRate, 48000.0);
    EXPECT_GT (rendered.buffer.getNumSamples(), 9 * 48000);
}

TEST_F (RenderTool, DrawsWhatTheCompressorDid)
{
    const auto plotFile = folder.getChildFile ("plot.png");
    const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-30",
                                       "--plot", plotFile.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto image = juce::ImageFileFormat::loadFrom (plotFile);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 720);

    // The bottom third holds the gain-reduction trace, drawn in red.
    int redPixels = 0;
    // Scans rows 2 * 720 / 3 = 480 to 719. A pixel counts as red when its red is above 200, green
    // below 120 and blue below 100, and more than 500 of the 1600 * 240 pixels must be red.
    for (int y = 2 * image.getHeight() / 3; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 100)
                ++redPixels;
    EXPECT_GT (redPixels, 500);
}

TEST_F (RenderTool, StartsFromAPresetAndAppliesTheSettingsAfterIt)
{
    // Reference render: factory state 2, then mix at 50, rendered in process. Both the lower-case
    // name and the embedded preset file must give the same buffer, so --set must apply after the
    // preset loads.
    TamberAudioProcessor reference;
    ASSERT_TRUE (reference.applyState (TollovaneFactoryPresets::loadState (2)));
    ProcessorHarness::setParameter (reference, "mix", 50.0f);
    const auto expected = renderInProcess (reference, programme, 44100.0);

    // A factory preset by name, matched without regard to case.
    const auto byName = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--preset", "guitar clamp",
                                       "--set", "mix=50", "--format", "float32" });
    ASSERT_EQ (byName.exitCode, 0) << byName.output;
    EXPECT_TRUE (ProcessorHarness::identical (readWav (output).buffer, expected));

    // The same settings from a user preset file.
    int size = 0;
    // The embedded resource bytes are written to a file whose name contains a space, so a user
    // preset path with spaces is also covered.
    const auto* data = TollovanePresetData::getNamedResource ("Guitar_Clamp_tollovane", size);
    ASSERT_NE (data, nullptr);
    const auto presetFile = folder.getChildFile ("My Clamp.tollovane");
    ASSERT_TRUE (presetFile.replaceWithData (data, (size_t) size));

    const auto byFile = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--preset",
                                       presetFile.getFullPathName(), "--set", "mix=50", "--format", "float32" });
    ASSERT_EQ (byFile.exitCode, 0) << byFile.output;
    EXPECT_TRUE (ProcessorHarness::identical (readWav (output).buffer, expected));
}

TEST_F (RenderTool, ListsTheFactoryPresets)
{
    // The listing must hold exactly the factory names, one per line, in the same order.
    const auto result = runRenderer ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray expected;
    for (const auto* name : TollovaneFactoryPresets::names)
        expected.add (name);
    // trimEnd drops the trailing newline so fromLines does not add an empty last entry.
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()), expected);
}

TEST_F (RenderTool, AutomationMovesAParameterAcrossTheRender)
{
    // Renders in.wav with extra arguments and returns the file's buffer. EXPECT is used because
    // ASSERT cannot be used in a lambda that returns a value.
    auto render = [&] (const juce::StringArray& extra)
    {
        juce::StringArray arguments { input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32" };
        arguments.addArray (extra);
        const auto result = runRenderer (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (output).buffer;
    };

    // A ramp that stays put is the setting itself; one that moves ends up somewhere between.
    const auto fixedLow = render ({ "--set", "threshold=-36" });
    const auto fixedHigh = render ({ "--set", "threshold=0" });
    const auto flatRamp = render ({ "--automate", "threshold=-36:-36" });
    const auto moving = render ({ "--automate", "threshold=0:-36" });

    // A ramp from -36 to -36 must equal the fixed -36 setting sample for sample on channel 0.
    for (int i = 0; i < fixedLow.getNumSamples(); ++i)
        ASSERT_EQ (flatRamp.getSample (0, i), fixedLow.getSample (0, i)) << "sample " << i;

    // RMS over the last quarter of channel 0. With 22050 samples that is samples 16537 to 22049,
    // 5513 in all, where the moving ramp is near -36.
    const int lastQuarter = 3 * fixedLow.getNumSamples() / 4;
    const float low = fixedLow.getRMSLevel (0, lastQuarter, fixedLow.getNumSamples() - lastQuarter);
    const float high = fixedHigh.getRMSLevel (0, lastQuarter, fixedHigh.getNumSamples() - lastQuarter);
    const float moved = moving.getRMSLevel (0, lastQuarter, moving.getNumSamples() - lastQuarter);
    EXPECT_LT (std::abs (moved - low), std::abs (moved - high)); // near its end value by then
}

TEST_F (RenderTool, DiscardMeasuresWithoutWriting)
{
    // No input and no output: the 3-second demo is only measured and reported.
    const auto result = runRenderer ({ "--discard", "--demo-seconds", "3" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The exact padded text of the length line is matched, so changing the report's alignment
    // breaks this check.
    EXPECT_TRUE (result.output.contains ("length:              3.00 s"));
    EXPECT_TRUE (result.output.contains ("peak memory:"));
    EXPECT_FALSE (output.exists());
}
