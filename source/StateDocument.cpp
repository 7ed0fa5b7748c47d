#include "StateDocument.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
// Real documents are under 1 KiB, even with a long preset name.
constexpr size_t largestDocumentBytes = 64 * 1024;
// UTF-16 needs up to twice the bytes of UTF-8 for the same document.
constexpr size_t largestFileBytes = 2 * largestDocumentBytes + 2;
// JUCE's parser recurses once per nesting level, about 300 bytes of stack each, and every level
// starts with a '<'. Limiting the '<' count to 256 keeps a hostile document under 100 KiB of stack
// on whatever thread the host restores state; a real document has 15.
constexpr auto mostMarkupCharacters = 256;

constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!", as copyXmlToBinary writes it
constexpr int blobHeaderBytes = 8;             // the magic, then the length of the text

// Names used by juce::AudioProcessorValueTreeState for its children.
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

struct Utf8Lead
{
    int continuationBytes; // -1: the byte cannot start a character
    unsigned char secondLow, secondHigh;
};

// Strict UTF-8: overlong forms, surrogates and anything above U+10FFFF are refused by narrowing
// the range of the second byte.
Utf8Lead classifyLeadByte (unsigned char c)
{
    if (c < 0x80) return { 0, 0, 0 };
    if (c >= 0xc2 && c <= 0xdf) return { 1, 0x80, 0xbf };
    if (c == 0xe0) return { 2, 0xa0, 0xbf };
    if (c == 0xed) return { 2, 0x80, 0x9f };
    if (c >= 0xe1 && c <= 0xef) return { 2, 0x80, 0xbf };
    if (c == 0xf0) return { 3, 0x90, 0xbf };
    if (c >= 0xf1 && c <= 0xf3) return { 3, 0x80, 0xbf };
    if (c == 0xf4) return { 3, 0x80, 0x8f };
    return { -1, 0, 0 };
}

bool isValidUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = classifyLeadByte (bytes[i]);
        if (lead.continuationBytes < 0 || numBytes - i <= (size_t) lead.continuationBytes)
            return false;

        if (lead.continuationBytes > 0 && (bytes[i + 1] < lead.secondLow || bytes[i + 1] > lead.secondHigh))
            return false;

        for (int k = 2; k <= lead.continuationBytes; ++k)
            if ((bytes[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += 1 + (size_t) lead.continuationBytes;
    }

    return true;
}

// Looks no further than limit, so a huge blob is never scanned to its end.
size_t lengthUpToZero (const char* text, size_t limit)
{
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, limit));
    return zero != nullptr ? (size_t) (zero - text) : limit;
}

// XML forbids repeating an attribute. JUCE would keep both, read the first and write the last
// back, so such a document would change its meaning on the next save.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    names.sort (false);
    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    return false;
}

// Text nodes are dropped on the way down: a ValueTree has no place for them, and fromXml asserts
// when it meets one.
bool prepareForValueTree (juce::XmlElement& element)
{
    if (repeatsAnAttribute (element))
        return false;

    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        if (! prepareForValueTree (*child))
            return false;

    return true;
}

bool isUtf16 (const char* data, size_t numBytes)
{
    return numBytes >= 2
           && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
               || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
}

// In id order, the order in which JUCE's tree state creates its own children.
std::vector<const Parameters::Spec*> inIdOrder()
{
    std::vector<const Parameters::Spec*> specs;
    for (const auto& spec : Parameters::table)
        specs.push_back (&spec);

    std::sort (specs.begin(), specs.end(), [] (const auto* a, const auto* b) { return juce::String (a->id) < juce::String (b->id); });
    return specs;
}

// JUCE's tree state binds each parameter to the last child with its id; removing the later ones
// makes the first decide, and keeps the next save from bringing a stale duplicate back. Returns
// each parameter's first child, in the parameters' order, or an invalid tree where it has none.
std::vector<juce::ValueTree> keepOnlyFirstChildren (juce::ValueTree& state, const std::vector<const Parameters::Spec*>& inIdOrder)
{
    std::vector<juce::ValueTree> firstChildren (inIdOrder.size());

    for (int i = 0; i < state.getNumChildren();)
    {
        const auto id = state.getChild (i).getProperty (idProperty).toString();
        const auto found = std::lower_bound (inIdOrder.begin(), inIdOrder.end(), id,
                                             [] (const auto* spec, const juce::String& key) { return juce::String (spec->id) < key; });

        if (found == inIdOrder.end() || id != (*found)->id)
            ++i;
        else if (auto& first = firstChildren[(size_t) (found - inIdOrder.begin())]; ! first.isValid())
            first = state.getChild (i++);
        else
            state.removeChild (i, nullptr);
    }

    return firstChildren;
}

// The power of ten of a number's leading digit, from its text: 2 for "123.4", -3 for "0.005e0",
// 397 for "1e400". An exponent too long for any integer only needs to keep its sign.
long long decimalMagnitude (std::string_view number)
{
    const auto exponentAt = std::min (number.find_first_of ("eE"), number.size());
    const auto mantissa = number.substr (0, exponentAt);
    const auto point = std::min (mantissa.find ('.'), mantissa.size());
    const auto leadingDigit = std::min (mantissa.find_first_of ("123456789"), mantissa.size());
    long long magnitude = leadingDigit < point ? (long long) (point - leadingDigit) - 1
                                               : -(long long) (leadingDigit - point);

    auto exponent = number.substr (std::min (exponentAt + 1, number.size()));
    const bool negative = ! exponent.empty() && exponent.front() == '-';
    if (! exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
        exponent.remove_prefix (1);

    constexpr long long farBeyondAnyDouble = 1000000;
    long long size = 0;
    for (const char digit : exponent)
        size = std::min (size * 10 + (digit - '0'), farBeyondAnyDouble);

    return magnitude + (negative ? -size : size);
}

bool isAsciiBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lowerAscii (char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

// Searched in the raw bytes: JUCE's character functions decode the whole text for every search.
bool containsIgnoringAsciiCase (std::string_view text, std::string_view lowerCaseMarker)
{
    return std::search (text.begin(), text.end(), lowerCaseMarker.begin(), lowerCaseMarker.end(),
                        [] (char a, char b) { return lowerAscii (a) == b; })
           != text.end();
}

// JUCE's parser steps past the end of a text that ends inside a character reference ("&#x9"
// and nothing after it). A whole document ends with its closing tag.
bool endsWithATag (std::string_view document)
{
    while (! document.empty() && isAsciiBlank (document.back()))
        document.remove_suffix (1);
    return ! document.empty() && document.back() == '>';
}

bool isDecimalDigit (char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (char c)
{
    return isDecimalDigit (c) || (lowerAscii (c) >= 'a' && lowerAscii (c) <= 'f');
}

// "#" and up to seven decimal digits, or "#x" and up to six hexadecimal ones, then ';': every
// code point and no more, so the parser's number reading cannot overflow.
bool startsWithCharacterReference (std::string_view text)
{
    if (text.empty() || text.front() != '#')
        return false;
    text.remove_prefix (1);

    const bool hexadecimal = ! text.empty() && lowerAscii (text.front()) == 'x';
    if (hexadecimal)
        text.remove_prefix (1);

    const auto isDigit = hexadecimal ? isHexDigit : isDecimalDigit;
    const size_t mostDigits = hexadecimal ? 6 : 7;
    const auto digits = (size_t) (std::find_if_not (text.begin(), text.end(), isDigit) - text.begin());
    return digits > 0 && digits <= mostDigits && digits < text.size() && text[digits] == ';';
}

// JUCE's parser takes whatever lies between '&' and the next ';' as an entity, and parses an
// expansion that starts with '<' as markup held in a short string of its own, past whose end it
// can step. JUCE writes state documents with the five named entities and numeric character
// references only; a bare '&' is not XML at all.
bool hasOnlyWellFormedReferences (std::string_view document)
{
    constexpr std::array<std::string_view, 5> namedEntities { "amp;", "lt;", "gt;", "quot;", "apos;" };

    for (auto at = document.find ('&'); at != std::string_view::npos; at = document.find ('&', at + 1))
    {
        const auto rest = document.substr (at + 1);
        const bool named = std::any_of (namedEntities.begin(), namedEntities.end(),
                                        [rest] (std::string_view name) { return rest.substr (0, name.size()) == name; });
        if (! named && ! startsWithCharacterReference (rest))
            return false;
    }
    return true;
}

// JUCE's parser goes round for ever on a processing instruction inside an element when text
// follows it ("<E><??>x"). State documents carry none but the XML declaration at the top.
bool hasProcessingInstructionAfterDeclaration (std::string_view document)
{
    constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
    constexpr std::string_view declaration = "<?xml";

    auto rest = document;
    const auto skipBlanks = [&rest] {
        while (! rest.empty() && isAsciiBlank (rest.front()))
            rest.remove_prefix (1);
    };

    skipBlanks();
    if (rest.substr (0, byteOrderMark.size()) == byteOrderMark)
        rest.remove_prefix (byteOrderMark.size());
    skipBlanks();

    if (rest.substr (0, declaration.size()) == declaration)
    {
        const auto end = rest.find ("?>");
        rest.remove_prefix (end == std::string_view::npos ? rest.size() : end + 2);
    }
    return rest.find ("<?") != std::string_view::npos;
}
} // namespace

namespace StateDocument
{
std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    const auto length = lengthUpToZero (text, std::min (numBytes, largestDocumentBytes + 1));
    if (length > largestDocumentBytes || ! isValidUtf8 (text, length)
        || std::count (text, text + length, '<') > mostMarkupCharacters)
        return {};

    // A DTD is the one way to make JUCE's parser recurse without a '<' per level: an entity that
    // names itself overflows the stack. State documents never carry one.
    const std::string_view bytes (text, length);
    if (! endsWithATag (bytes) || containsIgnoringAsciiCase (bytes, "<!doctype")
        || hasProcessingInstructionAfterDeclaration (bytes) || ! hasOnlyWellFormedReferences (bytes))
        return {};

    auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) length));
    if (element == nullptr || ! prepareForValueTree (*element))
        return {};

    return element;
}

std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= blobHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    // A length field larger than the data is tolerated: only the bytes present are read.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    return parseText (bytes + blobHeaderBytes, (size_t) std::min (length, sizeInBytes - blobHeaderBytes));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    // Read with a limit rather than by the reported size, which a device or a pipe does not have.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) largestFileBytes + 1);
    if (bytes.getSize() > largestFileBytes)
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (isUtf16 (data, size))
    {
        const auto text = juce::String::createStringFromData (data, (int) size);
        return parseText (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
        return parseText (data + 3, size - 3);

    return parseText (data, size);
}

std::optional<double> readNumber (const juce::var& value)
{
    if (! value.isString())
        return std::isfinite ((double) value) ? std::optional<double> ((double) value) : std::nullopt;

    const auto text = value.toString().trimStart().toStdString();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;

    double number = 0.0;
    const auto [numberEnd, error] = std::from_chars (begin, end, number);
    if (error == std::errc::invalid_argument)
        return 0.0;

    // Beyond a double's range at either end: a number too small for one rounds to zero, a number
    // too large for one is as unusable as "inf".
    if (error == std::errc::result_out_of_range)
        return decimalMagnitude ({ begin, (size_t) (numberEnd - begin) }) < 0 ? std::optional<double> (0.0) : std::nullopt;

    if (error != std::errc() || ! std::isfinite (number))
        return std::nullopt;
    return number;
}

void resolveParameters (juce::ValueTree& state)
{
    static const auto specs = inIdOrder();
    auto children = keepOnlyFirstChildren (state, specs);

    for (size_t k = 0; k < specs.size(); ++k)
    {
        const auto& spec = *specs[k];
        auto& child = children[k];

        if (! child.isValid())
        {
            child = juce::ValueTree (parameterType);
            child.setProperty (idProperty, juce::String (spec.id), nullptr);
            state.appendChild (child, nullptr);
        }

        const auto* stored = child.getPropertyPointer (valueProperty);
        const auto value = stored != nullptr ? readNumber (*stored) : std::nullopt;
        // Written back as the parameter will hold it, so that the tree holds exactly the
        // parameter's value and no JUCE version has a near miss to decide about (JUCE 8 skips a
        // change within a float's rounding of the current value, JUCE 7 makes it).
        child.setProperty (valueProperty, (double) Parameters::legalValue (spec, value.value_or (spec.defaultValue)), nullptr);
    }
}

Parameters::Values parameterValues (const juce::ValueTree& document)
{
    auto state = document.createCopy();
    resolveParameters (state);

    Parameters::Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) (double) state.getChildWithProperty (idProperty, juce::String (Parameters::table[i].id))[valueProperty];
    return values;
}
} // namespace StateDocument
