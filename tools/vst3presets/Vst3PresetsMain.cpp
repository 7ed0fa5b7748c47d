// Writes the nine factory presets as VST3 preset files, "<preset name>.vstpreset", into a folder
// that the installation copies to where VST3 hosts look for presets
// (<prefix>/share/vst3/presets/Vennic Sound/Tollovane, ~/.vst3/presets/... for one user).
//
// usage: tollovane-vst3-presets FOLDER

#include "Vst3FactoryPresets.h"
#include "presets/TollovaneFactoryPresets.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <iterator>

namespace
{
const char* const presetExtension = ".vstpreset";

struct PresetsError
{
    juce::String message;
};

juce::File presetFileIn (const juce::File& folder, int index)
{
    return folder.getChildFile (juce::String (TollovaneFactoryPresets::names[index]) + presetExtension);
}

void writePresets (const juce::File& folder)
{
    if (! folder.createDirectory())
        throw PresetsError { "cannot create " + folder.getFullPathName() };

    for (int i = 0; i < (int) std::size (TollovaneFactoryPresets::names); ++i)
    {
        const auto contents = Vst3FactoryPresets::presetFile (i);
        if (contents.isEmpty())
            throw PresetsError { juce::String ("the factory preset \"") + TollovaneFactoryPresets::names[i] + "\" does not load" };

        const auto file = presetFileIn (folder, i);
        if (! file.replaceWithData (contents.getData(), contents.getSize()))
            throw PresetsError { "cannot write " + file.getFullPathName() };
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceSupport;

    if (argc != 2)
    {
        std::cerr << "usage: tollovane-vst3-presets FOLDER\n";
        return 2;
    }

    try
    {
        writePresets (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
        return 0;
    }
    catch (const PresetsError& error)
    {
        std::cerr << "tollovane-vst3-presets: " << error.message << "\n";
        return 1;
    }
}
