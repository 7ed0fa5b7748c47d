#pragma once

#include "PluginProcessor.h"

// The processor as the plug-in formats create it: the same processor, with the editor the host
// opens. The processor itself knows no editor, so the renderer and the other programs that run
// it carry no editor code. The CLAP adds its own extensions to it (clap/TamberClapPlugin).
class TamberPlugin : public TamberAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};
