#pragma once

#include "OfflineRenderer.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What one render did, as the summary, the JSON for scripts and a batch's table show it.
struct RenderReport
{
    juce::String inputName;  // a full path, or "built-in demo"
    juce::String outputName; // a full path; empty when nothing was written (measured only, or failed)
    juce::String preset;     // empty: none
    double sampleRate = 0.0;
    std::optional<OfflineRenderer::Summary> summary; // none when the render failed
    juce::String error;

    // The lines a single render prints.
    juce::String summaryText() const;

    // The same as an object; values that are not finite (the loudness of silence) are null.
    juce::var toJson() const;

    static juce::var toJson (const std::vector<RenderReport>& reports);

    // One row per file: peaks, loudness before and after, range and gain reduction, or the error.
    static juce::String table (const std::vector<RenderReport>& reports);
};
