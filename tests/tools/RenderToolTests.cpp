/*
 * Runs the command-line render tool as a child process and checks its exit code, messages, JSON
 * and the files it writes. Each RenderTool test gets a fresh temporary folder holding in.wav, a
 * two-channel 22050-sample programme at 44100 Hz. Helpers write and read WAV files, render in
 * process through OfflineRenderer to get reference output, snapshot folders byte for byte to prove
 * inputs are left alone, and parse JSON. The tests cover refused commands, single renders and
 * their alignment, bypass, mono, the built-in demo, plotting, presets, automation, discard,
 * batches and JSON reports.
 */
#include "LoudnessMeter.h"
#include "OfflineRenderer.h"
#include "ProcessorHarness.h"
#include "TemporaryFolder.h"
#include "WavWriter.h"
#include "TollovanePresetData.h"
#include "presets/TollovaneFactoryPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
struct RunResult
{
    // -1 when the process could not be started at all, with the command line as the output.
    int exitCode;
    juce::String output; // stdout and stderr together, unless only stdout was asked for
};

enum class Streams { both, standardOutputOnly };

RunResult runRenderer (const juce::StringArray& arguments, Streams streams = Streams::both)
{
    juce::StringArray command { TOLLOVANE_RENDER_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    // Merging stderr lets message checks find errors wherever they are printed; JSON tests take
    // stdout alone so that other text on stderr cannot break parsing.
    const int flags = streams == Streams::both ? juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr
                                               : juce::ChildProcess::wantStdOut;
    if (! process.start (command, flags))
        return { -1, "could not start " + command.joinIntoString (" ") };
    // All output is read before waiting, so a chatty process cannot block on a full pipe; the wait
    // then allows up to 60 seconds.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 32)
{
    // A JUCE file output stream writes at the end of an existing file, so the old file is deleted
    // first to keep stale bytes out.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    // Fatal assertions return only from this helper, leaving no file behind for the test to trip
    // over later.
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

ReadResult readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and is told to delete it if opening fails; an unreadable file
    // yields an empty result with no channels and a sample rate of 0.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    ReadResult result { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                        reader->sampleRate };
    reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

juce::AudioBuffer<float> renderInProcess (TamberAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double sampleRate)
{
    // The source refers to the caller's buffer without copying it; the const_cast only meets
    // MemoryAudioSource's signature.
    juce::MemoryAudioSource source (const_cast<juce::AudioBuffer<float>&> (input), false);
    juce::AudioBuffer<float> rendered (input.getNumChannels(), input.getNumSamples());
    int written = 0;
    OfflineRenderer renderer (processor, {});
    // Each block is copied in at the running offset `written`, so blocks land back to back in a
    // buffer sized like the input.
    renderer.render (source, input.getNumChannels(), sampleRate,
                     [&] (const juce::AudioBuffer<float>& block, int numSamples)
                     {
                         for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
                             rendered.copyFrom (ch, written, block, ch, 0, numSamples);
                         written += numSamples;
                     });
    return rendered;
}

// Every file under a folder, hidden ones and those in sub-folders too, with its bytes.
std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Keys are paths relative to the folder, so snapshots of one folder taken at different
        // times compare with ==.
        files[file.getRelativePathFrom (folder)] = bytes;
    }
    return files;
}

juce::var parseJson (const juce::String& text)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (text, parsed);
    // A parse failure is reported without stopping the test, along with the text; the void result
    // then fails the caller's isObject or isArray check.
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << "\n" << text;
    return parsed;
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        input = folder.getChildFile ("in.wav");
        output = folder.getChildFile ("out.wav");
        // Two channels, 22050 samples at 44100 Hz: half a second of programme written as in.wav
        // before each test.
        programme = ProcessorHarness::makeProgramme (2, 22050, 44100.0);
        writeWav (input, programme, 44100.0);
    }

    TemporaryFolder temporary { "tollovane-render-test" };
    // Declared after `temporary`, so that member is already constructed when this initialiser
    // reads it.
    const juce::File folder = temporary.get();
    juce::File input, output;
    juce::AudioBuffer<float> programme;
};
} // namespace

TEST_F (RenderTool, RejectsBadCommandsWithAClearMessage)
{
    // A .wav holding text, a preset file holding text, a preset file of XML with a different root,
    // and a three-channel WAV give the unreadable-file cases.
    folder.getChildFile ("notes.wav").replaceWithText ("these are not samples");
    folder.getChildFile ("notes.tollovane").replaceWithText ("threshold = -20");
    folder.getChildFile ("foreign.tollovane").replaceWithText ("<?xml version=\"1.0\"?>\n<STATE/>\n");
    writeWav (folder.getChildFile ("surround.wav"), juce::AudioBuffer<float> (3, 100), 48000.0);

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
        { { "in.wav", "notes.wav", "-o", "out.wav", "--jobs", "0" }, "--jobs takes a whole number" },
        { { "in.wav", "notes.wav", "-o", "in.wav" }, "a batch writes into a folder" },
        { { "in.wav", "notes.wav", "-o", "out.d", "--plot", "plot.png" }, "--plot draws a single render" },
        { { "in.wav", "notes.wav", "-o", "out.d", "--preset", "No Such Preset" }, "unknown preset" },
    };

    // Lets the ./sub/../in.wav case name a path through a folder that exists.
    folder.getChildFile ("sub").createDirectory();
    const auto inputBefore = input.loadFileAsString();

    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
        {
            // Only file names are turned into paths in the temporary folder: "out.wav" and
            // "./sub/../in.wav" are, but "--block", "0", "threshold=50" and "Drum Bus Para " (no
            // dot) are passed as typed.
            const bool isFileName = argument.containsChar ('.') && ! argument.startsWith ("-") && ! argument.contains ("=");
            arguments.add (isFileName ? folder.getChildFile (argument).getFullPathName() : argument);
        }

        const auto result = runRenderer (arguments);
        EXPECT_NE (result.exitCode, 0) << c.arguments.joinIntoString (" ");
        // Every case must fail with a non-zero exit and print its own message; the arguments are
        // shown so a failing case can be told apart.
        EXPECT_TRUE (result.output.contains (c.message)) << c.arguments.joinIntoString (" ") << "\n" << result.output;
    }

    // None of the refused commands may touch the input or leave an output behind.
    EXPECT_EQ (input.loadFileAsString(), inputBefore);
    EXPECT_FALSE (output.exists());
    EXPECT_FALSE (folder.getChildFile ("out.d").exists()); // a batch refused before it starts makes no folder
}

TEST_F (RenderTool, RendersAUserFileAlignedWithItsInput)
{
    // The ends of each range are accepted as typed.
    const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-30",
                                       "--set", "ratio=10", "--set", "attack=0.05", "--set", "wide=0.1",
                                       "--format", "float32", "--block", "300" });
    // The output is printed on failure so the tool's own reason shows in the test log.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto* line : { "input peak:", "input true peak:", "input loudness:", "output peak:", "output true peak:",
                              "output loudness:", "latency:", "max gain reduction:", "real-time factor:" })
        EXPECT_TRUE (result.output.contains (line)) << line;

    // The default render is latency-compensated: same rate, channel count and length as the input,
    // and not silent, since its peak exceeds 0.01.
    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.sampleRate, 44100.0);
    EXPECT_EQ (rendered.buffer.getNumChannels(), 2);
    EXPECT_EQ (rendered.buffer.getNumSamples(), programme.getNumSamples());
    EXPECT_GT (rendered.buffer.getMagnitude (0, rendered.buffer.getNumSamples()), 0.01f);
}

TEST_F (RenderTool, BypassRenderGivesBackTheInputExactly)
{
    // With latency compensated, a bypassed float render must equal the input sample for sample on
    // both channels.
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
    TamberAudioProcessor reference;
    // A processor prepared in process supplies the latency to expect from the tool.
    ProcessorHarness::prepare (reference, 44100.0, 512);
    const int latency = reference.getLatencySamples();
    const auto delayed = readWav (output).buffer;
    ASSERT_EQ (delayed.getNumSamples(), programme.getNumSamples());
    // The first `latency` samples are zero and every later one is the input shifted by `latency`;
    // the file keeps the input's length, so the last `latency` input samples fall off the end.
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (delayed.getSample (0, i), 0.0f);
    for (int i = latency; i < programme.getNumSamples(); ++i)
        ASSERT_EQ (delayed.getSample (0, i), programme.getSample (0, i - latency)) << "sample " << i;
}

TEST_F (RenderTool, KeepsAMonoFileMono)
{
    const auto mono = folder.getChildFile ("mono.wav");
    // Mono, 9600 samples at 48 kHz in 24 bits: the render must keep one channel, the length and
    // the rate.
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
    const auto result = runRenderer ({ "-o", output.getFullPathName(), "--set", "threshold=-20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("built-in demo"));

    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.sampleRate, 48000.0);
    // With no input the tool renders its demo at 48 kHz, more than 9 × 48000 = 432000 samples
    // long.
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
    // The plot is expected at a fixed 1600 by 720 pixels.
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 720);

    // The bottom third holds the gain-reduction trace, drawn in red.
    int redPixels = 0;
    // Rows 480 to 719 are scanned; a pixel counts as red when red is above 200, green below 120
    // and blue below 100, and more than 500 such pixels must be found.
    for (int y = 2 * image.getHeight() / 3; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 100)
                ++redPixels;
    EXPECT_GT (redPixels, 500);
}

TEST_F (RenderTool, StartsFromAPresetAndAppliesTheSettingsAfterIt)
{
    TamberAudioProcessor reference;
    // The reference applies factory preset index 2 and then sets mix to 50, so --set must take
    // effect after --preset for the renders to match.
    ASSERT_TRUE (reference.applyState (TollovaneFactoryPresets::loadState (2)));
    ProcessorHarness::setParameter (reference, "mix", 50.0f);
    const auto expected = renderInProcess (reference, programme, 44100.0);

    // A factory preset by name, matched without regard to case.
    const auto byName = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--preset", "guitar clamp",
                                       "--set", "mix=50", "--format", "float32" });
    ASSERT_EQ (byName.exitCode, 0) << byName.output;
    // Bit-identical output shows that the name, typed in lower case, selected the same preset and
    // the same settings.
    EXPECT_TRUE (ProcessorHarness::identical (readWav (output).buffer, expected));

    // The same settings from a user preset file.
    int size = 0;
    // The embedded preset file is written under a name containing a space, so the path is passed
    // through as one argument.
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
    const auto result = runRenderer ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray expected;
    for (const auto* name : TollovaneFactoryPresets::names)
        expected.add (name);
    // The trailing newline is trimmed so the output's lines are exactly the factory names in menu
    // order.
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()), expected);
}

TEST_F (RenderTool, AutomationMovesAParameterAcrossTheRender)
{
    auto render = [&] (const juce::StringArray& extra)
    {
        // Each render overwrites out.wav and returns what was read back, so one lambda serves
        // every variant.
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

    // A ramp from -36 to -36 must give channel 0 exactly what a fixed threshold of -36 gives.
    for (int i = 0; i < fixedLow.getNumSamples(); ++i)
        ASSERT_EQ (flatRamp.getSample (0, i), fixedLow.getSample (0, i)) << "sample " << i;

    // For 22050 samples the last quarter starts at 3 × 22050 / 4 = 16537, so each RMS covers the
    // final 5513 samples of channel 0.
    const int lastQuarter = 3 * fixedLow.getNumSamples() / 4;
    const float low = fixedLow.getRMSLevel (0, lastQuarter, fixedLow.getNumSamples() - lastQuarter);
    const float high = fixedHigh.getRMSLevel (0, lastQuarter, fixedHigh.getNumSamples() - lastQuarter);
    const float moved = moving.getRMSLevel (0, lastQuarter, moving.getNumSamples() - lastQuarter);
    // A ramp from 0 to -36 ends closer in level to the fixed -36 render than to the fixed 0
    // render.
    EXPECT_LT (std::abs (moved - low), std::abs (moved - high)); // near its end value by then
}

TEST_F (RenderTool, DiscardMeasuresWithoutWriting)
{
    const auto result = runRenderer ({ "--discard", "--demo-seconds", "3" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // With --discard and a three-second demo, the report still gives the length and peak memory
    // but no file is written.
    EXPECT_TRUE (result.output.contains ("length:              3.00 s"));
    EXPECT_TRUE (result.output.contains ("peak memory:"));
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderTool, ABatchRendersEveryGoodFileAndReportsTheBrokenOne)
{
    // A folder of takes: two good files, one that is not audio at all, one whose header claims a
    // rate no one records at, a text file and a sub-folder, which the batch leaves alone.
    const auto takes = folder.getChildFile ("takes");
    // The sub-folder and its deep.wav go unrendered; only files directly in the folder count.
    ASSERT_TRUE (takes.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (input.copyFileTo (takes.getChildFile ("drums.wav")));
    writeWav (takes.getChildFile ("bass.wav"), ProcessorHarness::makeProgramme (1, 9600, 48000.0, 2), 48000.0, 24);
    // The samples are ordinary, but the header claims a 4 MHz rate, which the tool refuses as
    // above its 384 kHz limit.
    writeWav (takes.getChildFile ("fast.wav"), ProcessorHarness::makeProgramme (2, 4800, 48000.0), 4.0e6);
    takes.getChildFile ("broken.wav").replaceWithText ("these are not samples");
    takes.getChildFile ("notes.txt").replaceWithText ("take 3 is the one");
    ASSERT_TRUE (input.copyFileTo (takes.getChildFile ("sub/deep.wav")));
    const auto inputsBefore = snapshot (takes);

    const auto rendered = folder.getChildFile ("rendered");
    const juce::StringArray settings { "--set", "threshold=-30", "--set", "ratio=9" };
    juce::StringArray arguments { takes.getFullPathName(), "-o", rendered.getFullPathName() };
    arguments.addArray (settings);
    const auto batch = runRenderer (arguments);

    // One failed file makes the whole batch exit non-zero, while the good files are still
    // rendered.
    EXPECT_NE (batch.exitCode, 0) << batch.output;
    EXPECT_TRUE (batch.output.contains ("broken.wav") && batch.output.contains ("failed: cannot read")) << batch.output;
    EXPECT_TRUE (batch.output.contains ("fast.wav") && batch.output.contains ("above the 384 kHz")) << batch.output;
    // Four files are counted (drums, bass, broken and fast), so notes.txt is not counted as an
    // input.
    EXPECT_TRUE (batch.output.contains ("2 of 4 files rendered")) << batch.output;
    // The recursive snapshot proves that no input, including the one in the sub-folder, was
    // changed.
    EXPECT_EQ (snapshot (takes), inputsBefore);

    // What was written is exactly what single renders write, and nothing else, not even a
    // temporary file, is left in the folder.
    juce::StringArray written;
    for (const auto& file : rendered.findChildFiles (juce::File::findFiles, true, "*"))
        written.add (file.getFileName());
    // Sorted case-sensitively; only the two rendered names may be present, so no temporary or
    // partial file is left behind.
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({ "bass.wav", "drums.wav" }));

    for (const auto* name : { "bass.wav", "drums.wav" })
    {
        const auto single = folder.getChildFile (juce::String ("single-") + name);
        juce::StringArray singleArguments { takes.getChildFile (name).getFullPathName(), "-o", single.getFullPathName() };
        singleArguments.addArray (settings);
        ASSERT_EQ (runRenderer (singleArguments).exitCode, 0);
        // Each batch output must match, byte for byte, what a single render with the same settings
        // writes.
        EXPECT_TRUE (rendered.getChildFile (name).hasIdenticalContentTo (single)) << name;
    }
}

TEST_F (RenderTool, ABatchNeverWritesOverAnInputNorOneOutputTwice)
{
    // in.wav would write itself; b/in.wav would write what a/in.wav writes; second.wav is fine.
    const auto a = folder.getChildFile ("a"), b = folder.getChildFile ("b");
    ASSERT_TRUE (a.createDirectory().wasOk() && b.createDirectory().wasOk());
    writeWav (a.getChildFile ("in.wav"), ProcessorHarness::makeProgramme (2, 4800, 44100.0, 3), 44100.0);
    writeWav (b.getChildFile ("in.wav"), ProcessorHarness::makeProgramme (2, 4800, 44100.0, 4), 44100.0);
    writeWav (a.getChildFile ("second.wav"), ProcessorHarness::makeProgramme (2, 4800, 44100.0, 5), 44100.0);
    const auto inputsBefore = snapshot (folder);

    // The output folder is the one holding in.wav, so in.wav would render onto itself.
    const auto clash = runRenderer ({ input.getFullPathName(), a.getChildFile ("second.wav").getFullPathName(), "-o",
                                      folder.getFullPathName() });
    EXPECT_NE (clash.exitCode, 0);
    EXPECT_TRUE (clash.output.contains ("would overwrite the input " + input.getFullPathName())) << clash.output;
    // The folder snapshot is recursive, so exactly one new file means second.wav was still
    // rendered and nothing else appeared.
    EXPECT_EQ (snapshot (folder).size(), inputsBefore.size() + 1); // second.wav, and nothing else
    // The refused input keeps its bytes.
    EXPECT_EQ (snapshot (folder)["in.wav"], inputsBefore.at ("in.wav"));
    EXPECT_TRUE (folder.getChildFile ("second.wav").existsAsFile());

    const auto out = folder.getChildFile ("out");
    // a/in.wav and b/in.wav would both write out/in.wav, so the second is refused and the message
    // names the first.
    const auto sameName = runRenderer ({ a.getChildFile ("in.wav").getFullPathName(), b.getChildFile ("in.wav").getFullPathName(),
                                         "-o", out.getFullPathName() });
    EXPECT_NE (sameName.exitCode, 0);
    EXPECT_TRUE (sameName.output.contains ("is already the output of " + a.getChildFile ("in.wav").getFullPathName()))
        << sameName.output;

    // The first input to claim the name has it.
    const auto single = folder.getChildFile ("single.wav");
    ASSERT_EQ (runRenderer ({ a.getChildFile ("in.wav").getFullPathName(), "-o", single.getFullPathName() }).exitCode, 0);
    // The surviving out/in.wav is the render of a/in.wav, proved by equality with a single render
    // of that file.
    EXPECT_TRUE (out.getChildFile ("in.wav").hasIdenticalContentTo (single));
}

TEST_F (RenderTool, JsonCarriesTheFiguresOfTheWrittenFileAndNullForTheLoudnessOfSilence)
{
    const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--json", "--format",
                                       "float32", "--set", "threshold=-30" },
                                     Streams::standardOutputOnly);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto json = parseJson (result.output);
    ASSERT_TRUE (json.isObject()) << result.output;

    EXPECT_EQ (json["inputFile"].toString(), input.getFullPathName());
    EXPECT_EQ (json["outputFile"].toString(), output.getFullPathName());
    EXPECT_TRUE (json["preset"].isVoid());
    EXPECT_TRUE (json["error"].isVoid());
    for (const auto* key : { "sampleRate", "lengthSeconds", "latencySamples", "largestGainReductionDb", "realtimeFactor",
                             "peakMemoryMiB" })
        EXPECT_FALSE (json[key].isVoid() || json[key].isString()) << key;
    EXPECT_EQ ((double) json["sampleRate"], 44100.0);

    // The output's figures are the file's own, measured here again (to the thousandth of a dB
    // the JSON keeps).
    const auto rendered = readWav (output).buffer;
    LoudnessMeter meter (rendered.getNumChannels(), 44100.0);
    meter.process (rendered, rendered.getNumSamples());
    const auto expected = meter.finish();
    const auto& measured = json["output"];
    // The JSON rounds to a thousandth of a dB, so at most 0.0005 of error is allowed for; the
    // tolerance is 0.0006.
    EXPECT_NEAR ((double) measured["integratedLufs"], expected.integratedLufs, 0.0006);
    EXPECT_NEAR ((double) measured["loudnessRangeLu"], expected.loudnessRangeLu, 0.0006);
    EXPECT_NEAR ((double) measured["truePeakDbtp"], LoudnessMeter::decibels (expected.truePeak), 0.0006);
    EXPECT_NEAR ((double) measured["samplePeakDbfs"], LoudnessMeter::decibels (expected.samplePeak), 0.0006);
    // A threshold of -30 compresses, so the output's integrated loudness must be lower than the
    // input's.
    EXPECT_LT ((double) json["output"]["integratedLufs"], (double) json["input"]["integratedLufs"]); // compressed down

    // Silence has no loudness and no peak: null, and the text stays JSON.
    const auto silent = folder.getChildFile ("silent.wav");
    // One second of two-channel silence at 48 kHz.
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    writeWav (silent, silence, 48000.0);
    const auto quiet = runRenderer ({ silent.getFullPathName(), "--discard", "--json" }, Streams::standardOutputOnly);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.output;
    // The text must not contain inf or nan, which JSON cannot represent; absent loudness and peaks
    // are null instead.
    EXPECT_FALSE (quiet.output.containsIgnoreCase ("inf") || quiet.output.containsIgnoreCase ("nan")) << quiet.output;
    const auto silentJson = parseJson (quiet.output);
    EXPECT_TRUE (silentJson["outputFile"].isVoid());
    for (const auto* stream : { "input", "output" })
    {
        for (const auto* key : { "integratedLufs", "truePeakDbtp", "samplePeakDbfs" })
            EXPECT_TRUE (silentJson[stream][key].isVoid()) << stream << "." << key;
        // The loudness range of silence is 0 rather than null.
        EXPECT_EQ ((double) silentJson[stream]["loudnessRangeLu"], 0.0) << stream;
    }
}

TEST_F (RenderTool, ABatchPrintsOneJsonReportPerFile)
{
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("these are not samples");
    const auto rendered = folder.getChildFile ("rendered");
    const auto result = runRenderer ({ input.getFullPathName(), broken.getFullPathName(), "-o", rendered.getFullPathName(),
                                       "--json" },
                                     Streams::standardOutputOnly);
    // One unreadable input makes the exit code non-zero, yet a report is still printed for each
    // input.
    EXPECT_NE (result.exitCode, 0);

    const auto json = parseJson (result.output);
    // A batch prints one array with one object per input, in the order the inputs were given.
    ASSERT_TRUE (json.isArray()) << result.output;
    ASSERT_EQ (json.size(), 2);
    EXPECT_EQ (json[0]["inputFile"].toString(), input.getFullPathName());
    EXPECT_EQ (json[0]["outputFile"].toString(), rendered.getChildFile ("in.wav").getFullPathName());
    EXPECT_TRUE (json[0]["error"].isVoid());
    EXPECT_FALSE (json[0]["output"]["integratedLufs"].isVoid());
    EXPECT_EQ (json[1]["inputFile"].toString(), broken.getFullPathName());
    // A failed input has no output file and carries its error message instead.
    EXPECT_TRUE (json[1]["outputFile"].isVoid());
    EXPECT_TRUE (json[1]["error"].toString().contains ("not a WAV, AIFF or FLAC file"));
}
