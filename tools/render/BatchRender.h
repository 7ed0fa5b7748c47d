#pragma once

#include "BatchPlan.h"
#include "RenderOptions.h"
#include "RenderReport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Renders a batch's files in parallel. Each worker takes the next file and renders it with a
// processor of its own; a file that fails is reported with its error and the others go on.
class BatchRender
{
public:
    // Called on the thread that runs the batch, about ten times a second and once at the end.
    using Progress = std::function<void (double fraction, int filesDone, int numFiles)>;

    BatchRender (const RenderOptions& options, std::vector<BatchPlan::Entry> entries);

    // workers 0: one per core. Returns one report per entry, in the plan's order.
    std::vector<RenderReport> run (int workers, const Progress& progress);

private:
    void work();
    RenderReport render (size_t index);
    double fractionDone() const;

    const RenderOptions& options;
    std::vector<BatchPlan::Entry> entries;
    std::vector<RenderReport> reports;          // each written by the one worker that took its file
    std::vector<std::atomic<double>> fractions; // of each file, for the progress display
    std::atomic<size_t> nextEntry { 0 };

    std::mutex doneLock;
    std::condition_variable doneChanged;
    int filesDone = 0; // guarded by doneLock
};
