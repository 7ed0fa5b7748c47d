/*
 * Runs the processor over a short programme under each entry of a small settings grid, in mono and
 * stereo, and expects no heap allocation and no lock. Host blocks vary in size, and some are
 * bypassed. Each block's allocations and locks are counted only around its processBlock or
 * processBlockBypassed call, so parameter changes and buffer setup are not counted. A second test
 * checks that the same counters do register one allocation pair and two locks, so a zero in the
 * first test carries weight. Both tests skip when AllocationCounter reports it cannot count.
 */
#include "AllocationCounter.h"
#include "LockCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace ProcessorHarness;

namespace
{
struct Settings
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
};

// Each row sets only the listed parameters, in order. Every other parameter keeps the value a
// fresh processor starts with.
const Settings settingsGrid[] = {
    { "UnityRatio", { { "ratio", 0.0f } } },
    { "StandardPeak", { { "ratio", 4.0f }, { "threshold", -30.0f } } },
    { "StandardRmsAutoRelease", { { "ratio", 8.0f }, { "detector", 1.0f }, { "release", 7.0f } } },
    { "TempoRelease", { { "ratio", 5.0f }, { "sync", 1.0f }, { "release", 2.0f } } },
    { "NinetyNineWithSidechain", { { "ratio", 9.0f }, { "sidechainHp", 150.0f }, { "harm", 100.0f } } },
    { "AllInAutoMakeup", { { "ratio", 10.0f }, { "autoMakeup", 1.0f }, { "wide", 100.0f }, { "mix", 60.0f } } },
};
} // namespace

TEST (RealtimeSafety, ProcessingNeverAllocatesOrLocks)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "this build's sanitizer supplies operator new and the lock functions";

    for (const int channels : { 1, 2 })
    {
        for (const auto& settings : settingsGrid)
        {
            SCOPED_TRACE (testing::Message() << settings.name << ", " << channels << " channel(s)");
            TamberAudioProcessor processor;
            for (const auto& [id, value] : settings.parameters)
                setParameter (processor, id, value);
            prepare (processor, 48000.0, 256, channels);

            auto programme = makeProgramme (channels, 48000, 48000.0);
            juce::MidiBuffer midi;
            std::size_t allocations = 0, locks = 0;

            // Host blocks of varying size, some larger than the prepared 256, some bypassed; the
            // threshold moves between blocks so the smoothers and coefficient caches work too.
            const int blockSizes[] = { 256, 1000, 1, 64, 513 };
            for (int start = 0, b = 0; start < programme.getNumSamples(); ++b)
            {
                // The size cycles 256, 1000, 1, 64, 513 and is cut to what remains, so the last
                // view never runs past the end of the programme.
                const int n = std::min (blockSizes[b % 5], programme.getNumSamples() - start);
                // This view refers to the programme's own channel pointers, so the processor works
                // in place on the programme.
                juce::AudioBuffer<float> block (programme.getArrayOfWritePointers(), channels, start, n);
                setParameter (processor, "threshold", b % 2 == 0 ? -30.0f : -10.0f);

                // The counters are built after the parameter change and the view, so only the
                // processing call below is counted.
                AllocationCounter allocationCounter;
                LockCounter lockCounter;
                // Blocks 3, 10, 17 and so on take the bypassed path, and they fall on different
                // sizes of the five-size cycle.
                if (b % 7 == 3)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
                allocations += allocationCounter.getCount();
                locks += lockCounter.getCount();
                start += n;
            }

            EXPECT_EQ (allocations, 0u);
            EXPECT_EQ (locks, 0u);
        }
    }
}

TEST (RealtimeSafety, TheCountersSeeAllocationsAndLocks)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "this build's sanitizer supplies operator new and the lock functions";

    AllocationCounter allocations;
    auto vector = std::make_unique<std::vector<int>> (100);
    // make_unique allocates the vector object, and the vector allocates its 100 ints, hence at
    // least two.
    EXPECT_GE (allocations.getCount(), 2u);

    LockCounter locks;
    std::mutex mutex;
    const std::lock_guard<std::mutex> guard (mutex);
    juce::CriticalSection section;
    const juce::ScopedLock scopedLock (section);
    // One std::mutex lock and one juce::CriticalSection lock are taken while the counter lives, so
    // it must report exactly two.
    EXPECT_EQ (locks.getCount(), 2u);
}
