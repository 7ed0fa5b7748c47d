#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Steinberg's preset file (.vstpreset), the file VST3 hosts list in their preset menus: a header
// naming the plug-in's component class, the chunks, and a list of where each chunk lies.
namespace Vst3PresetFile
{
struct Chunk
{
    // Four characters: "Comp" (the component's state), "Cont" (the controller's), "Info" (XML
    // meta information).
    const char* id;
    juce::MemoryBlock data;
};

// The component class id as a preset file names it: 32 hexadecimal digits, the id's bytes in order.
juce::String classIdText (juce::uint32 first, juce::uint32 second, juce::uint32 third, juce::uint32 fourth);

// The meta information hosts show beside a preset: its name, the plug-in's name and category.
juce::MemoryBlock metaInfo (const juce::String& presetName, const juce::String& pluginName,
                            const juce::String& pluginCategory);

// The whole file: the header, the chunks in the order given, then the chunk list. classId is the
// text classIdText makes.
juce::MemoryBlock write (const juce::String& classId, const std::vector<Chunk>& chunks);
} // namespace Vst3PresetFile
