#pragma once

#include <clap/factory/preset-discovery.h>

// What a host's preset browser finds of Tollovane through CLAP's preset discovery: the nine factory
// presets inside the plug-in, loaded by their names, and the user's preset folder of ".tollovane"
// files, each file named and hidden as the editor's preset menu lists it. The host loads what it
// finds through the preset-load extension (TamberClapPlugin).
//
// The factory may be called from any thread; a provider serves the one indexer that created it, on
// one thread at a time. Nothing here needs an instance of the plug-in.
class ClapPresetProvider
{
public:
    static const clap_preset_discovery_factory_t* factory();

private:
    explicit ClapPresetProvider (const clap_preset_discovery_indexer_t& indexerToTell);

    bool declareLocations() const;
    bool readMetadata (uint32_t locationKind, const char* location,
                       const clap_preset_discovery_metadata_receiver_t& receiver) const;
    static bool readFactoryPresets (const clap_preset_discovery_metadata_receiver_t& receiver);
    static bool readPresetFile (const char* path, const clap_preset_discovery_metadata_receiver_t& receiver);

    static const ClapPresetProvider& of (const clap_preset_discovery_provider_t* provider);

    const clap_preset_discovery_indexer_t& indexer;
    clap_preset_discovery_provider_t provider;
};
