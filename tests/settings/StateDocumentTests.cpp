#include "Parameters.h"
#include "StateDocument.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

// The settings document on its own: reading text and files, and resolving the parameters'
// values against the parameter table, as a restore or a preset load does before the values
// reach the parameters.
namespace
{
std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string document (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + children + "</PARAMETERS>";
}

juce::ValueTree resolved (const std::string& children)
{
    const auto text = document (children);
    const auto xml = StateDocument::parseText (text.data(), text.size());
    auto state = juce::ValueTree::fromXml (*xml);
    StateDocument::resolveParameters (state);
    return state;
}

juce::var valueOf (const juce::ValueTree& state, const char* id)
{
    return state.getChildWithProperty ("id", id)["value"];
}
} // namespace

TEST (StateDocument, ResolvingGivesEveryParameterOneChildOnItsGrid)
{
    const auto state = resolved (param ("threshold", "-17.8") + param ("threshold", "5") + param ("ratio", "4.51")
                                 + param ("attack", "nan") + "<PARAM id=\"mix\"/>" + param ("future", "3"));

    // One child per parameter, the unknown one kept as it was.
    EXPECT_EQ (state.getNumChildren(), Parameters::count + 1);
    for (const auto& spec : Parameters::table)
    {
        int children = 0;
        for (const auto& child : state)
            children += child["id"].toString() == spec.id ? 1 : 0;
        EXPECT_EQ (children, 1) << spec.id;
    }
    EXPECT_EQ (valueOf (state, "future").toString(), "3");

    EXPECT_EQ ((float) (double) valueOf (state, "threshold"), -17.79999923706055f); // the first child decides
    EXPECT_EQ ((double) valueOf (state, "ratio"), 5.0);
    EXPECT_EQ ((double) valueOf (state, "attack"), 8.0);  // not a number: the default
    EXPECT_EQ ((double) valueOf (state, "mix"), 100.0);   // no value: the default
    EXPECT_EQ ((double) valueOf (state, "wide"), 0.0);    // no child: the default
}

TEST (StateDocument, NumbersAreReadAsJuceReadsThemButSafely)
{
    const struct
    {
        const char* text;
        bool usable;
        double number;
    } cases[] = {
        { "-20", true, -20.0 },
        { " +25.5abc", true, 25.5 }, // blanks and a plus skipped, the number ends where the text stops being one
        { "loud", true, 0.0 },       // no number at the start reads as 0
        { "1e-400", true, 0.0 },     // too small for a double: zero
        { "-5e-10052587891", true, 0.0 },
        { "1e400", false, 0.0 },     // too large for a double
        { "70.9e10052587891", false, 0.0 },
        { "nan", false, 0.0 },
        { "-inf", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto number = StateDocument::readNumber (juce::var (c.text));
        ASSERT_EQ (number.has_value(), c.usable) << c.text;
        if (c.usable)
        {
            EXPECT_EQ (*number, c.number) << c.text;
        }
    }

    EXPECT_EQ (StateDocument::readNumber (juce::var (2.5)), 2.5);
    EXPECT_FALSE (StateDocument::readNumber (juce::var (std::numeric_limits<double>::infinity())).has_value());
}

TEST (StateDocumentFile, ReadsWhatAnEditorMightSaveAndNothingBeyondTheBound)
{
    const TemporaryFolder temporary ("tollovane-state-test");
    const auto folder = temporary.get();

    const std::string text = document (param ("threshold", "-20"));
    const auto utf16 = [&] (bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (const char c : text)
            bytes += bigEndian ? std::string { '\0', c } : std::string { c, '\0' };
        return bytes;
    };

    const struct
    {
        const char* name;
        std::string bytes;
        bool parses;
    } cases[] = {
        { "utf8", text, true },
        { "utf8-bom", "\xef\xbb\xbf" + text, true },
        { "utf16-le", utf16 (false), true },
        { "utf16-be", utf16 (true), true },
        { "empty", "", false },
        { "huge", document (param ("threshold", "-20") + "<!--" + std::string (200000, 'x') + "-->"), false },
        { "ends-inside-a-character-reference", "<PARAMETERS>" + param ("threshold", "-20") + "&#65\r\n", false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + ".tollovane");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto xml = StateDocument::parseFile (file);
        EXPECT_EQ (xml != nullptr, c.parses) << c.name;
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "-20") << c.name;
        }
    }

    EXPECT_TRUE (StateDocument::parseFile (folder.getChildFile ("missing.tollovane")) == nullptr);
    EXPECT_TRUE (StateDocument::parseFile (folder) == nullptr);

    // A device reports no size and never ends: it must be read only up to the bound.
    const juce::File endless ("/dev/zero");
    if (endless.exists())
    {
        EXPECT_TRUE (StateDocument::parseFile (endless) == nullptr);
    }
}

// JUCE writes '&' only as the five named entities and numeric character references. Anything
// else after an '&' made JUCE's parser read an expansion as markup from a string of its own and
// step past its end, so a document holding it is refused before JUCE parses it.
TEST (StateDocument, ReadsCharacterReferencesAsJuceWritesThemAndRefusesAnyOther)
{
    const auto presetNamed = [] (const std::string& name)
    { return document (param ("threshold", "-20") + "<PRESET name=\"" + name + "\"/>"); };

    const struct
    {
        const char* written;
        const char* read; // nullptr: the document is refused
    } cases[] = {
        { "Drums &amp; Bass", "Drums & Bass" },
        { "&lt;&gt;&quot;&apos;", "<>\"'" },
        { "&#65;&#x42;&#X43;", "ABC" },
        { "&#1114111;", "\xf4\x8f\xbf\xbf" },
        { "Drums & Bass", nullptr },
        { "&nbsp;", nullptr },
        { "&#;", nullptr },
        { "&#x;", nullptr },
        { "&#x41", nullptr },
        { "&#12345678;", nullptr },
        { "&#x1234567;", nullptr },
        { "&<PARAMETERS>;", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto text = presetNamed (c.written);
        const auto xml = StateDocument::parseText (text.data(), text.size());
        ASSERT_EQ (xml != nullptr, c.read != nullptr) << c.written;
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getChildByName ("PRESET")->getStringAttribute ("name"), juce::String::fromUTF8 (c.read)) << c.written;
        }
    }
}
