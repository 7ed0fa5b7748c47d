// Finishes the LV2 bundle once JUCE's helper has written its Turtle files: the nine factory
// presets take the place of the unnamed program preset, and the choice parameters' scale points
// carry the values that select them.
//
// usage: tollovane-lv2-bundle BUNDLE_FOLDER

#include "Lv2FactoryPresets.h"
#include "Lv2Turtle.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// The same name is given to the file that is written and to the rdfs:seeAlso in the manifest's
// announcements, so the two always agree.
const char* const presetsFileName = "presets.ttl";

// main catches these, prints the message and exits with status 1. Every failure that finishBundle
// detects is thrown as one of these.
struct BundleError
{
    juce::String message;
};

juce::String readFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw BundleError { "missing " + file.getFullPathName() };

    return file.loadFileAsString();
}

void writeFile (const juce::File& file, const juce::String& text)
{
    if (! file.replaceWithText (text, false, false, "\n"))
        throw BundleError { "cannot write " + file.getFullPathName() };
}

// Every check runs before the first write, so a bundle that fails a check is left exactly as the
// helper wrote it. Only a write that fails partway can leave the bundle half finished.
void finishBundle (const juce::File& bundle)
{
    const juce::String pluginUri (JucePlugin_LV2URI);

    const auto presets = Lv2FactoryPresets::list (pluginUri);
    // An empty state means the preset could not be applied. Announcing it would offer the host a
    // preset that restores nothing.
    for (const auto& preset : presets)
        if (preset.state.isEmpty())
            throw BundleError { "the factory preset \"" + preset.label + "\" does not load" };

    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    const auto manifest = Lv2Turtle::withoutPresets (readFile (manifestFile));
    if (! manifest)
        throw BundleError { manifestFile.getFullPathName() + " is not a manifest as JUCE writes it" };

    const auto descriptionFile = bundle.getChildFile ("dsp.ttl");
    const auto description = Lv2Turtle::withScalePointsInRange (readFile (descriptionFile));
    if (! description)
        throw BundleError { descriptionFile.getFullPathName() + " is not a plug-in description as JUCE writes it" };

    writeFile (bundle.getChildFile (presetsFileName), Lv2Turtle::presetsDocument (presets, pluginUri));
    // The manifest text ends with a newline, since joined adds one. The extra "\n" therefore
    // leaves one empty line before the announcements, which keeps the blank-line-separated layout.
    writeFile (manifestFile, *manifest + "\n" + Lv2Turtle::presetAnnouncements (presets, pluginUri, presetsFileName));
    writeFile (descriptionFile, *description);
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE is initialised before anything else, because list builds a processor for every preset.
    juce::ScopedJuceInitialiser_GUI juceSupport;

    if (argc != 2)
    {
        std::cerr << "usage: tollovane-lv2-bundle BUNDLE_FOLDER\n";
        // The exit status is 2 for a wrong command line, 1 for a bundle that failed, and 0 on
        // success.
        return 2;
    }

    try
    {
        // A relative folder is resolved against the working folder. An absolute folder stands as
        // given.
        finishBundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
        return 0;
    }
    catch (const BundleError& error)
    {
        std::cerr << "tollovane-lv2-bundle: " << error.message << "\n";
        return 1;
    }
}
