/*
 * Gives the plug-in formats' processor the editor that hosts open.
 */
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
