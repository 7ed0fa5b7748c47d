#include "FuzzTargets.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "StateDocument.h"
#include "TollovanePresetData.h"
#include "presets/TollovaneFactoryPresets.h"
#include "presets/UserPresetFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace
{
constexpr std::size_t largestBlob = 1 << 20;

// A folder of its own, claimed atomically: replays in parallel test processes never share one.
class PresetFolder
{
public:
    PresetFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("tollovane-fuzz-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();
        folder = juce::File (pattern);
    }

    ~PresetFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceSupport;
    TamberAudioProcessor processor;
    PresetFolder presetFolder;
};

// One processor for every input, as a host keeps one instance through many restores.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// The name the text gives itself, as the editor writes it into a preset file, made a legal file
// name; the first factory name when there is none. Naming the file after it lets the folder scan
// compare a text that claims to be a factory preset with that preset.
juce::String presetNameIn (const std::uint8_t* data, std::size_t size)
{
    constexpr std::string_view key = "tollovanePresetName=\"";
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    if (const auto start = text.find (key); start != std::string_view::npos)
    {
        const auto nameStart = start + key.size();
        const auto raw = text.substr (nameStart, text.find ('"', nameStart) - nameStart);
        // Printable ASCII only: anything else takes the default name rather than a decoder.
        if (std::all_of (raw.begin(), raw.end(), [] (char c) { return c >= ' ' && c <= '~'; }))
            if (const auto name = UserPresetFolder::makePresetName (juce::String (std::string (raw))); name.isNotEmpty())
                return name;
    }
    return TollovaneFactoryPresets::names[0];
}

void requireSaneParameters (const TamberAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (const float v = parameter->getValue(); ! std::isfinite (v) || v < 0.0f || v > 1.0f)
            std::abort();

    const auto s = processor.gatherParameters();
    for (const float v : { s.thresholdDb, s.attackMs, s.releaseMs, s.ratio, s.mix, s.makeupDb, s.width,
                           s.sidechainHpHz, s.harmAmount })
        if (! std::isfinite (v))
            std::abort();
}

template <typename LookUp, typename OriginalName>
void checkTable (const char* name, const char* const* names, int count, LookUp lookUp, OriginalName originalName)
{
    int size = -1;
    const char* resource = lookUp (name, size);
    if ((resource == nullptr) != (size == 0))
        std::abort();

    if (resource != nullptr)
    {
        // Whatever name found it, a hit is exactly one of the table's resources.
        bool found = false;
        for (int i = 0; i < count; ++i)
        {
            int expectedSize = 0;
            if (lookUp (names[i], expectedSize) == resource)
                found = expectedSize == size;
        }
        if (! found)
            std::abort();
    }

    if (const char* original = originalName (name))
    {
        bool listed = false;
        for (int i = 0; i < count; ++i)
            listed = listed || std::strcmp (names[i], name) == 0;
        if (! listed || original[0] == '\0')
            std::abort();
    }
}
} // namespace

namespace FuzzTargets
{
void restoreState (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fixture().processor;
    processor.setStateInformation (data, (int) std::min (size, largestBlob));
    requireSaneParameters (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    requireSaneParameters (processor);

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    if (again != saved)
        std::abort();
}

void loadPresetFile (const std::uint8_t* data, std::size_t size)
{
    auto& f = fixture();
    const auto file = f.presetFolder.get().getChildFile (presetNameIn (data, size) + UserPresetFolder::fileExtension);
    if (! file.replaceWithData (data, size))
        return;

    // The scan the preset browser makes on every step, which reads files named after a factory
    // preset to hide exact copies of it.
    UserPresetFolder (f.presetFolder.get()).listPresets();

    if (const auto xml = StateDocument::parseFile (file))
        f.processor.applyState (juce::ValueTree::fromXml (*xml));
    requireSaneParameters (f.processor);

    file.deleteFile();
}

void lookUpResources (const std::uint8_t* data, std::size_t size)
{
    const std::string name (reinterpret_cast<const char*> (data), size);

    checkTable (name.c_str(), BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                BinaryData::getNamedResource, BinaryData::getNamedResourceOriginalFilename);
    checkTable (name.c_str(), TollovanePresetData::namedResourceList, TollovanePresetData::namedResourceListSize,
                TollovanePresetData::getNamedResource, TollovanePresetData::getNamedResourceOriginalFilename);

    const int index = TollovaneFactoryPresets::findByName (juce::String::fromUTF8 (name.data(), (int) name.size()));
    if (index < -1 || index > 8 || (index >= 0 && ! TollovaneFactoryPresets::loadState (index).isValid()))
        std::abort();
}
} // namespace FuzzTargets
