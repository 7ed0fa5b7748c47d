/*
 * Renders a batch on several threads. Each worker pulls the next entry index from an atomic
 * counter, renders that entry with a RenderJob of its own, stores the report in the entry's slot,
 * then counts the file in filesDone under doneLock and signals. run starts the workers and wakes
 * on each finished file or on a timeout to report the mean of the per-file fractions. It then
 * joins the workers and hands back the reports in plan order.
 */
#include "BatchRender.h"

#include "RenderError.h"
#include "RenderInput.h"
#include "RenderJob.h"

#include <chrono>
#include <thread>

namespace
{
// The wait timeout in run, so progress is reported about ten times a second while files are still
// rendering.
constexpr auto progressInterval = std::chrono::milliseconds (100);
} // namespace

BatchRender::BatchRender (const RenderOptions& o, std::vector<BatchPlan::Entry> planned)
    : options (o), entries (std::move (planned)), reports (entries.size()), fractions (entries.size())
{
    for (auto& fraction : fractions)
        fraction = 0.0;
}

RenderReport BatchRender::render (size_t index)
{
    const auto& entry = entries[index];
    RenderReport report;
    report.inputName = entry.input.getFullPathName();
    report.preset = options.preset;
    report.error = entry.error;
    // A plan error skips the render; the report keeps that error and no summary, so it counts as a
    // failed file.
    if (entry.error.isNotEmpty())
        return report;

    try
    {
        auto input = RenderInput::openFile (entry.input);
        report.sampleRate = input->getSampleRate();
        report.summary = RenderJob (options).run (*input, entry.output,
                                                  [this, index] (double fraction) { fractions[index] = fraction; });
        // Reached only when run returned, so a throw leaves outputName empty.
        if (entry.output)
            report.outputName = entry.output->getFullPathName(); // only once it has been written
    }
    catch (const RenderError& error)
    {
        report.error = error.message;
    }
    catch (const std::exception& error)
    {
        report.error = error.what();
    }
    return report;
}

void BatchRender::work()
{
    // Each post-increment hands out one index to one worker. With three entries and two workers,
    // one worker takes 0 and the other takes 1. Whichever finishes first takes 2; each worker's
    // next increment is past the end, and that worker stops.
    for (auto index = nextEntry++; index < entries.size(); index = nextEntry++)
    {
        reports[index] = render (index);
        // Set even for a failed or skipped file, so the average can reach 1.
        fractions[index] = 1.0;

        // The waiter tests filesDone under this lock, so a count made here cannot slip between its
        // test and its wait.
        const std::lock_guard<std::mutex> lock (doneLock);
        ++filesDone;
        doneChanged.notify_all();
    }
}

double BatchRender::fractionDone() const
{
    double sum = 0.0;
    for (const auto& fraction : fractions)
        sum += fraction;
    // An empty plan counts as done, which avoids dividing by zero.
    return entries.empty() ? 1.0 : sum / (double) entries.size();
}

std::vector<RenderReport> BatchRender::run (int workers, const Progress& progress)
{
    const int numFiles = (int) entries.size();
    if (workers <= 0)
        workers = (int) std::max (1u, std::thread::hardware_concurrency());
    // Zero or a negative count falls back to the core count, which is at least 1. The result is
    // capped at the number of files: eight cores and three files give three threads, and no files
    // give one thread that finds nothing.
    workers = std::max (1, std::min (workers, numFiles));

    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back ([this] { work(); });

    {
        std::unique_lock<std::mutex> lock (doneLock);
        while (! doneChanged.wait_for (lock, progressInterval, [&] { return filesDone == numFiles; }))
        {
            const int done = filesDone;
            // Unlocked while reporting, so workers are not held up counting their files.
            lock.unlock();
            // Short of the end until every file is done, so the bar fills only once.
            progress (std::min (fractionDone(), 0.999), done, numFiles);
            lock.lock();
        }
    }

    for (auto& thread : threads)
        thread.join();
    progress (1.0, numFiles, numFiles);
    return std::move (reports);
}
