#pragma once

#include <juce_core/juce_core.h>

// Why a render cannot go ahead, in words for the person at the command line.
struct RenderError
{
    juce::String message;
};
