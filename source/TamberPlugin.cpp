#include "TamberPlugin.h"

#include "PluginEditor.h"

juce::AudioProcessorEditor* TamberPlugin::createEditor()
{
    return new TamberAudioProcessorEditor (*this);
}

bool TamberPlugin::hasEditor() const
{
    return true;
}

// What JUCE's format wrappers call to create an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamberPlugin();
}
