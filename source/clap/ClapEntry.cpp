#include "ClapPresetProvider.h"
#include "TamberClapPlugin.h"

#include <cstring>

// The two functions the CLAP wrapper calls into the plug-in. Compiled into the CLAP itself, so the
// CLAP's createPluginFilter is the one it links, not tollovane_plugin's.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamberClapPlugin();
}

// The factories the CLAP offers beside its plug-in factory (CLAP_SUPPORTS_CUSTOM_FACTORY).
const void* JUCE_CALLTYPE clapJuceExtensionCustomFactory (const char* factoryId)
{
    if (std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
        || std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return ClapPresetProvider::factory();
    return nullptr;
}
