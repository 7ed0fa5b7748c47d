/*
 * Checks BatchPlan::make and BatchPlan::isBatch against real files. Each table row builds files,
 * folders and symbolic links in a fresh temporary folder, passes absolute input paths and an
 * optional output folder, and compares every planned entry's input, output and error with the row,
 * in order.
 */
#include "BatchPlan.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One planned entry, its paths relative to the test's temporary folder.
struct ExpectedEntry
{
    const char* input;
    const char* output; // nullptr: none
    const char* error;  // part of the reason it is not rendered; nullptr: rendered
};

// One table row: every path is relative to the temporary folder, and expected lists the entries in
// the order make returns them.
struct PlanCase
{
    const char* name;
    std::vector<const char*> files;                          // made empty; "x/" makes a folder
    std::vector<std::pair<const char*, const char*>> links;  // a link and the file it points to
    std::vector<const char*> inputs;
    const char* outputFolder;                                // nullptr: the batch writes nothing
    std::vector<ExpectedEntry> expected;
};

// A worked row: in AnOutputThatIsAnotherInput, x/a.flac maps to y/a.wav, which is itself an input,
// so all three entries expect a refusal. A folder input such as x expands only to its direct audio
// children, skipping hidden files, other extensions and subfolders.
const PlanCase planCases[] = {
    { "EachInputWritesItsNameAsWav", { "x/a.wav", "x/b.flac" }, {}, { "x/a.wav", "x/b.flac" }, "out",
      { { "x/a.wav", "out/a.wav", nullptr }, { "x/b.flac", "out/b.wav", nullptr } } },
    { "AFolderGivesItsAudioFilesInNameOrder", { "x/b.wav", "x/a.FLAC", "x/c.aiff", "x/notes.txt", "x/.hidden.wav", "x/sub/d.wav" },
      {}, { "x" }, "out",
      { { "x/a.FLAC", "out/a.wav", nullptr }, { "x/b.wav", "out/b.wav", nullptr }, { "x/c.aiff", "out/c.wav", nullptr } } },
    { "AFolderWithoutAudioIsReported", { "x/notes.txt" }, {}, { "x" }, "out",
      { { "x", nullptr, "no WAV, AIFF or FLAC files" } } },
    { "AMissingFileIsLeftForTheRenderToReport", {}, {}, { "x/missing.wav" }, "out",
      { { "x/missing.wav", "out/missing.wav", nullptr } } },
    { "TheOutputFolderHoldingTheInput", { "x/a.wav" }, {}, { "x/a.wav" }, "x",
      { { "x/a.wav", "x/a.wav", "would overwrite the input" } } },
    { "AnOutputThatIsAnotherInput", { "x/a.flac", "y/a.wav", "y/b.wav" }, {}, { "x/a.flac", "y/b.wav", "y/a.wav" }, "y",
      { { "x/a.flac", "y/a.wav", "would overwrite the input" }, { "y/b.wav", "y/b.wav", "would overwrite the input" },
        { "y/a.wav", "y/a.wav", "would overwrite the input" } } },
    { "AnOutputThatLinksToAnInput", { "x/a.wav", "out/" }, { { "out/a.wav", "x/a.wav" } }, { "x/a.wav" }, "out",
      { { "x/a.wav", "out/a.wav", "would overwrite the input" } } },
    { "TheSameNameFromTwoFoldersGoesToTheFirst", { "x/a.wav", "y/a.wav" }, {}, { "x/a.wav", "y/a.wav" }, "out",
      { { "x/a.wav", "out/a.wav", nullptr }, { "y/a.wav", "out/a.wav", "already the output of" } } },
    { "TheSameNameWithAnotherExtension", { "x/a.wav", "x/a.flac" }, {}, { "x/a.wav", "x/a.flac" }, "out",
      { { "x/a.wav", "out/a.wav", nullptr }, { "x/a.flac", "out/a.wav", "already the output of" } } },
    { "TheSameFileTwice", { "x/a.wav" }, {}, { "x/a.wav", "x/a.wav" }, "out",
      { { "x/a.wav", "out/a.wav", nullptr }, { "x/a.wav", "out/a.wav", "already the output of" } } },
    { "MeasuringOnlyWritesNothing", { "x/a.wav", "y/a.wav" }, {}, { "x/a.wav", "y/a.wav" }, nullptr,
      { { "x/a.wav", nullptr, nullptr }, { "y/a.wav", nullptr, nullptr } } },
};

class PlanOfABatch : public testing::TestWithParam<PlanCase>
{
protected:
    // Each test gets its own folder, so parallel runs never see each other's files; root comes
    // after temporary because members are initialised in declaration order.
    TemporaryFolder temporary { "tollovane-batch-plan" };
    const juce::File root = temporary.get();
};
} // namespace

TEST_P (PlanOfABatch, NamesEachOutputAndRefusesUnsafeOnes)
{
    const auto& c = GetParam();
    for (const auto* path : c.files)
    {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (juce::String (path).endsWith ("/") ? file.createDirectory().wasOk() : file.create().wasOk()) << path;
    }
    for (const auto& [link, target] : c.links)
        ASSERT_TRUE (root.getChildFile (target).createSymbolicLink (root.getChildFile (link), false)) << link;

    juce::StringArray inputs;
    for (const auto* input : c.inputs)
        inputs.add (root.getFullPathName() + "/" + input);
    std::optional<juce::File> outputFolder;
    // A row with a null outputFolder leaves the optional empty, and the measuring-only row then
    // expects no outputs at all.
    if (c.outputFolder != nullptr)
        outputFolder = root.getChildFile (c.outputFolder);

    const auto entries = BatchPlan::make (inputs, outputFolder);
    // ASSERT stops the test on a count mismatch, so the loop below never indexes past either
    // vector.
    ASSERT_EQ (entries.size(), c.expected.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto& expected = c.expected[i];
        SCOPED_TRACE (expected.input);
        EXPECT_EQ (entry.input, root.getChildFile (expected.input));
        EXPECT_EQ (entry.output.has_value(), expected.output != nullptr);
        // Both sides must have an output before dereferencing; a difference in presence was
        // already reported just above.
        if (entry.output && expected.output != nullptr)
        {
            EXPECT_EQ (*entry.output, root.getChildFile (expected.output));
        }
        // A null expected error demands an empty reason; otherwise the expected text must appear
        // somewhere inside the actual one.
        if (expected.error == nullptr)
            EXPECT_TRUE (entry.error.isEmpty()) << entry.error;
        else
            EXPECT_TRUE (entry.error.contains (expected.error)) << entry.error;
    }
}

INSTANTIATE_TEST_SUITE_P (BatchPlan, PlanOfABatch, testing::ValuesIn (planCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// isBatch is expected true for a folder or for more than one input, even the same file twice, and
// false for none or for a single file.
TEST (BatchPlan, IsABatchForSeveralInputsOrAFolder)
{
    TemporaryFolder temporary { "tollovane-batch-plan" };
    const auto file = temporary.get().getChildFile ("a.wav");
    ASSERT_TRUE (file.create().wasOk());

    EXPECT_FALSE (BatchPlan::isBatch ({}));
    EXPECT_FALSE (BatchPlan::isBatch ({ file.getFullPathName() }));
    EXPECT_TRUE (BatchPlan::isBatch ({ temporary.get().getFullPathName() }));
    EXPECT_TRUE (BatchPlan::isBatch ({ file.getFullPathName(), file.getFullPathName() }));
}
