#include "Vst3FactoryPresets.h"

#include "PluginProcessor.h"
#include "Vst3PresetFile.h"
#include "presets/PresetIdentity.h"
#include "presets/TollovaneFactoryPresets.h"

namespace
{
// JUCE's VST3 wrapper appends its private data to the plug-in's state: eight zero bytes, a value
// tree holding the host's bypass, the tree's size and this marker. A loaded preset leaves the
// host's bypass off, as a state the plug-in wrote while playing does.
const char* const wrapperPrivateDataMarker = "JUCEPrivateData";

// The first two words of the component's class id are JUCE's, the last two the plug-in's
// manufacturer and plug-in codes.
constexpr juce::uint32 componentIdFirst = 0xABCDEF01;
constexpr juce::uint32 componentIdSecond = 0x9182FAEB;

// The category the plug-in gives VST3 hosts.
const char* const pluginCategory = JucePlugin_Vst3Category;

juce::MemoryBlock wrapperPrivateData()
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0);
    juce::ValueTree privateData (wrapperPrivateDataMarker);
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (out);
    out.writeInt64 ((juce::int64) out.getDataSize() - (juce::int64) sizeof (juce::int64));
    out << wrapperPrivateDataMarker;
    return out.getMemoryBlock();
}

// The component class id JUCE's VST3 wrapper gives the plug-in, as a preset file names it.
juce::String componentClassId()
{
    return Vst3PresetFile::classIdText (componentIdFirst, componentIdSecond, (juce::uint32) JucePlugin_ManufacturerCode,
                                        (juce::uint32) JucePlugin_PluginCode);
}
} // namespace

namespace Vst3FactoryPresets
{
juce::MemoryBlock componentState (int index)
{
    // With the identity the editor's preset menu writes, so the editor names the preset.
    const auto state = PresetIdentity::factoryPreset (index);
    if (! state.isValid())
        return {};

    TamberAudioProcessor processor;
    if (! processor.applyState (state))
        return {};

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto privateData = wrapperPrivateData();
    blob.append (privateData.getData(), privateData.getSize());
    return blob;
}

juce::MemoryBlock presetFile (int index)
{
    auto state = componentState (index);
    if (state.isEmpty())
        return {};

    const auto info = Vst3PresetFile::metaInfo (TollovaneFactoryPresets::names[index], JucePlugin_Name, pluginCategory);
    return Vst3PresetFile::write (componentClassId(), { { "Comp", std::move (state) }, { "Info", info } });
}
} // namespace Vst3FactoryPresets
