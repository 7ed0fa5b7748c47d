#pragma once

#include <juce_core/juce_core.h>

// The nine factory presets as VST3 preset files. Each holds the component state the VST3 writes
// once its editor has loaded that preset from the preset menu: the preset's values and its
// identity, so a host that loads one leaves the plug-in exactly as the menu would, the name shown
// in the editor included. The plug-in's controller keeps no state of its own, so there is no
// controller chunk.
namespace Vst3FactoryPresets
{
// What the VST3 writes as its component state after the editor loaded factory preset index (0 to
// 8): the processor's state blob followed by what JUCE's VST3 wrapper appends to it (its private
// data: the host's bypass, off). An empty block for any other index.
juce::MemoryBlock componentState (int index);

// The preset file of factory preset index: that state, and the preset's name in the meta
// information hosts show; an empty block for any other index.
juce::MemoryBlock presetFile (int index);
} // namespace Vst3FactoryPresets
