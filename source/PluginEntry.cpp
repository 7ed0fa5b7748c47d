#include "TamberPlugin.h"

// What JUCE's format wrappers call to create an instance. The CLAP defines its own, which creates
// the processor with the CLAP's extensions (clap/ClapEntry.cpp); as this file holds nothing else,
// the linker never takes it from the library into a binary that does.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamberPlugin();
}
