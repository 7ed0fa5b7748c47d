/*
 * Answers a host's CLAP preset discovery. factory() hands out one static factory that describes a
 * single provider and, when asked for that provider's id, creates a heap-allocated
 * ClapPresetProvider whose embedded clap struct points back at it through provider_data. The host
 * then calls init, which declares the preset file type, the factory presets inside the plug-in and
 * the user's folder. It then calls get_metadata once per location, which lists the factory preset
 * names or reads one preset file. destroy deletes the provider, so each provider lives from create
 * to destroy and serves the indexer it was created for.
 */
#include "ClapPresetProvider.h"

#include "StateDocument.h"
#include "presets/PresetBrowser.h"
#include "presets/TollovaneFactoryPresets.h"
#include "presets/UserPresetFolder.h"

#include <cstring>

namespace
{
// The plug-in's CLAP id with ".presets" joined on by literal concatenation; the factory's create
// compares the requested id against this exact string.
constexpr const char* providerId = TOLLOVANE_CLAP_ID ".presets";
// Static, so the pointer that describeProvider returns and that every provider struct holds stays
// valid for the life of the library.
const clap_preset_discovery_provider_descriptor_t descriptor { CLAP_VERSION_INIT, providerId, "Tollovane Presets",
                                                               "Vennic Sound" };
// Attached to every preset listed, so the host knows which plug-in loads it.
const clap_universal_plugin_id_t plugin { "clap", TOLLOVANE_CLAP_ID };

// As the section headers of the editor's preset menu.
constexpr const char* factoryLocationName = "Factory Presets";
constexpr const char* userLocationName = "User Presets";

// The extension of the user's preset files, without its dot.
const char* const presetFileExtension = UserPresetFolder::fileExtension + 1;

// Exactly one provider exists; describeProvider answers only index 0 and gives nullptr for any
// other index.
uint32_t countProviders (const clap_preset_discovery_factory_t*)
{
    return 1;
}

const clap_preset_discovery_provider_descriptor_t* describeProvider (const clap_preset_discovery_factory_t*,
                                                                     uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
} // namespace

// Each callback is a captureless lambda converted to the C function pointer CLAP expects, and
// reaches this object through provider_data (this). The indexer reference must stay valid until
// destroy. get_metadata fails on a null receiver before touching it; get_extension offers none.
ClapPresetProvider::ClapPresetProvider (const clap_preset_discovery_indexer_t& indexerToTell)
    : indexer (indexerToTell),
      provider { &descriptor,
                 this,
                 [] (const clap_preset_discovery_provider_t* p) { return of (p).declareLocations(); },
                 [] (const clap_preset_discovery_provider_t* p) { delete &of (p); },
                 [] (const clap_preset_discovery_provider_t* p, uint32_t kind, const char* location,
                     const clap_preset_discovery_metadata_receiver_t* receiver)
                 { return receiver != nullptr && of (p).readMetadata (kind, location, *receiver); },
                 [] (const clap_preset_discovery_provider_t*, const char*) -> const void* { return nullptr; } }
{
}

const clap_preset_discovery_factory_t* ClapPresetProvider::factory()
{
    // A function-local static, so it is built once even if the factory is first asked for from
    // several threads.
    static const clap_preset_discovery_factory_t discoveryFactory {
        countProviders, describeProvider,
        [] (const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
            const char* id) -> const clap_preset_discovery_provider_t*
        {
            // A null indexer or id, or any other provider id, creates nothing.
            if (indexer == nullptr || id == nullptr || std::strcmp (id, providerId) != 0)
                return nullptr;
            // The host owns the provider from here; its destroy callback deletes the object
            // recovered through provider_data.
            return &(new ClapPresetProvider (*indexer))->provider;
        }
    };
    return &discoveryFactory;
}

const ClapPresetProvider& ClapPresetProvider::of (const clap_preset_discovery_provider_t* p)
{
    return *static_cast<const ClapPresetProvider*> (p->provider_data);
}

bool ClapPresetProvider::declareLocations() const
{
    const clap_preset_discovery_filetype_t presetFile { "Tollovane preset", "Settings saved from Tollovane's editor",
                                                        presetFileExtension };
    const clap_preset_discovery_location_t factoryPresets { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                            factoryLocationName, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                            nullptr };
    // Declared whether or not the folder exists yet: the editor creates it with the first save.
    const auto userFolder = PresetBrowser::userPresetDirectory().getFullPathName();
    // The UTF-8 pointer stays valid only while userFolder lives, which is to the end of this call.
    const clap_preset_discovery_location_t userPresets { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, userLocationName,
                                                         CLAP_PRESET_DISCOVERY_LOCATION_FILE, userFolder.toRawUTF8() };

    // && skips the factory location when the file type is refused; the user folder below is
    // declared either way.
    const bool declared = indexer.declare_filetype (&indexer, &presetFile)
                          && indexer.declare_location (&indexer, &factoryPresets);
    // A host that refuses the folder still finds the factory presets.
    indexer.declare_location (&indexer, &userPresets);
    // The result depends only on the file type and the factory location.
    return declared;
}

bool ClapPresetProvider::readMetadata (uint32_t locationKind, const char* location,
                                       const clap_preset_discovery_metadata_receiver_t& receiver) const
{
    // A plug-in location has no path; the factory location was declared with a null one.
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        return readFactoryPresets (receiver);

    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
        return readPresetFile (location, receiver);

    // Any other kind, or a file location without a path, fails and tells the host why.
    receiver.on_error (&receiver, 0, "Tollovane declares no such preset location");
    return false;
}

bool ClapPresetProvider::readFactoryPresets (const clap_preset_discovery_metadata_receiver_t& receiver)
{
    // A receiver that answers false wants no more presets.
    for (const auto* name : TollovaneFactoryPresets::names)
    {
        // Each name is both the display name and the load key, which TamberClapPlugin hands to the
        // factory preset loader.
        if (! receiver.begin_preset (&receiver, name, name))
            break;
        receiver.add_plugin_id (&receiver, &plugin);
    }
    // True even when the receiver stopped early: stopping is not an error.
    return true;
}

bool ClapPresetProvider::readPresetFile (const char* path, const clap_preset_discovery_metadata_receiver_t& receiver)
{
    // A relative path resolves against the working folder, as TamberClapPlugin resolves it when
    // loading.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));

    // The preset menu leaves out a file that only repeats the factory preset it is named after;
    // the host finds that preset among the factory ones.
    if (UserPresetFolder::repeatsFactoryPreset (file))
        return true;

    const auto xml = StateDocument::parseFile (file);
    // parseFile gives nullptr for text it refuses; a document whose root is not the parameter
    // tree's type is refused as well.
    if (xml == nullptr || ! xml->hasTagName (StateDocument::rootType.toString()))
    {
        const auto message = "cannot read " + file.getFullPathName() + ": not a Tollovane preset";
        receiver.on_error (&receiver, 0, message.toRawUTF8());
        return false;
    }

    // A single preset, named as its file, as the editor names it.
    if (receiver.begin_preset (&receiver, file.getFileNameWithoutExtension().toRawUTF8(), nullptr))
        receiver.add_plugin_id (&receiver, &plugin);
    return true;
}
