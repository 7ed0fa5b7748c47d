/*
 * Lays out a VST3 preset file in memory: a fixed header, then the chunk bytes back to back, then a
 * list giving each chunk's id, offset and size. write reserves the header's list-offset field as
 * zero, appends the chunks while noting where each begins, and writes the list. It then seeks back
 * to fill in that field. classIdText builds the 32-character id the header needs, and metaInfo
 * builds the XML a caller passes as an Info chunk.
 */
#include "Vst3PresetFile.h"

#include <cstring>
#include <limits>

namespace
{
// The header: "VST3", the format version, the class id in ASCII, the chunk list's offset.
const char* const headerId = "VST3";
constexpr juce::int32 formatVersion = 1;
// Four 32-bit words at eight hex digits each.
constexpr int classIdLength = 32;
const char* const chunkListId = "List";
constexpr int chunkIdLength = 4;

void writeId (juce::MemoryOutputStream& out, const char* id)
{
    // Ids are copied as exactly four bytes with no terminator, so each id must be that long.
    jassert (std::strlen (id) == (size_t) chunkIdLength);
    out.write (id, chunkIdLength);
}

juce::String hex (juce::uint32 word)
{
    // toHexString drops leading zeros, so padding to eight keeps every word at full width:
    // 0x00AB12CD gives 00AB12CD, not AB12CD.
    return juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
}
} // namespace

namespace Vst3PresetFile
{
juce::String classIdText (juce::uint32 first, juce::uint32 second, juce::uint32 third, juce::uint32 fourth)
{
    return hex (first) + hex (second) + hex (third) + hex (fourth);
}

juce::MemoryBlock metaInfo (const juce::String& presetName, const juce::String& pluginName,
                            const juce::String& pluginCategory)
{
    juce::XmlElement info ("MetaInfo");
    const auto addAttribute = [&info] (const char* id, const juce::String& value)
    {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    };
    addAttribute ("MediaType", "VstPreset");
    addAttribute ("PlugInName", pluginName);
    addAttribute ("PlugInCategory", pluginCategory);
    addAttribute ("Name", presetName);

    // One attribute element to a line.
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = std::numeric_limits<int>::max();
    format.newLineChars = "\n";
    const auto text = info.toString (format);
    // The block holds the text's UTF-8 bytes with no terminating zero.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock write (const juce::String& classId, const std::vector<Chunk>& chunks)
{
    jassert (classId.length() == classIdLength);

    juce::MemoryBlock file;
    // false: the stream writes from the block's start rather than appending to what it holds.
    juce::MemoryOutputStream out (file, false);
    writeId (out, headerId);
    out.writeInt (formatVersion);
    out.write (classId.toRawUTF8(), classIdLength);
    // After the 4-byte id, 4-byte version and 32-byte class id, this field starts at byte 40.
    const auto listOffsetPosition = out.getPosition();
    out.writeInt64 (0); // the chunk list's offset, known once the chunks are written

    struct Entry
    {
        const char* id;
        juce::int64 offset;
        juce::int64 size;
    };
    std::vector<Entry> entries;
    for (const auto& chunk : chunks)
    {
        // Offsets count from the file's start, so the first chunk lands at byte 48, just past the
        // eight-byte offset field.
        entries.push_back ({ chunk.id, out.getPosition(), (juce::int64) chunk.data.getSize() });
        out.write (chunk.data.getData(), chunk.data.getSize());
    }

    const auto listOffset = out.getPosition();
    writeId (out, chunkListId);
    out.writeInt ((int) entries.size());
    for (const auto& entry : entries)
    {
        writeId (out, entry.id);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }

    // The field reserved earlier now gets the list's position; the chunks must all be written
    // before this is known.
    out.setPosition (listOffsetPosition);
    out.writeInt64 (listOffset);
    out.flush();
    return file;
}
} // namespace Vst3PresetFile
