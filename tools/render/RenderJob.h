#pragma once

#include "OfflineRenderer.h"
#include "RenderInput.h"
#include "RenderOptions.h"

#include <optional>

class TamberAudioProcessor;

// One input rendered with the command line's settings: a processor of its own, set up from the
// preset and the --set and --automate values, run over the input and written through a
// temporary file. A batch's workers each run their own jobs, so nothing here is shared.
class RenderJob
{
public:
    explicit RenderJob (const RenderOptions& options);

    // output none: measure only. Throws RenderError.
    OfflineRenderer::Summary run (RenderInput& input, const std::optional<juce::File>& output,
                                  const OfflineRenderer::Progress& progress = {},
                                  const OfflineRenderer::Observer& observe = {}) const;

    // Sets a processor up as a render would, so a batch can refuse a bad preset or value before
    // it starts rather than once for every file. Throws RenderError.
    void checkSettings() const;

private:
    OfflineRenderer::Settings setUp (TamberAudioProcessor& processor) const;

    const RenderOptions& options;
};
