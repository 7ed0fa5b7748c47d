/*
 * Splits Turtle text into statements separated by blank lines, keeps, drops or rewrites whole
 * statements, and joins them back with one empty line between them and a final newline.
 * withoutPresets and withScalePointsInRange refuse a file whose blocks do not all end with a
 * period, so a file laid out differently is never half edited. presetAnnouncements and
 * presetsDocument build new statements in the same layout. Labels and state text pass through
 * literal, so a quote or backslash cannot end a string early.
 */
#include "Lv2Turtle.h"

#include <cmath>

namespace
{
// JUCE's LV2 wrapper stores and restores the plug-in's state under this key, below the plug-in's URI.
const char* const stateKeySuffix = ":StateString";

const char* const presetsPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .";

// The prefixes the preset announcements use, which the manifest must declare.
const char* const announcementPrefixes[] { "@prefix lv2:", "@prefix pset:", "@prefix rdfs:" };

// The blocks of lines between empty lines.
juce::StringArray statementsOf (const juce::String& turtle)
{
    juce::StringArray statements;
    juce::String current;

    // A line holding only whitespace counts as a separator. Several empty lines in a row produce
    // no empty statement.
    for (const auto& line : juce::StringArray::fromLines (turtle))
    {
        if (line.trim().isNotEmpty())
        {
            current << (current.isEmpty() ? "" : "\n") << line;
            continue;
        }

        if (current.isNotEmpty())
            statements.add (current);
        current.clear();
    }

    // The last block is kept even when the text does not end with an empty line.
    if (current.isNotEmpty())
        statements.add (current);

    return statements;
}

bool endsEveryStatement (const juce::StringArray& statements)
{
    for (const auto& statement : statements)
        if (! statement.trimEnd().endsWithChar ('.'))
            return false;

    // Text with no statements at all is refused too.
    return ! statements.isEmpty();
}

juce::String joined (const juce::StringArray& statements)
{
    return statements.joinIntoString ("\n\n") + "\n";
}

juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

bool isPreset (const juce::String& statement)
{
    // A block counts as a preset if this phrase appears anywhere in its text.
    return statement.contains ("a pset:Preset");
}

std::optional<double> numberAfter (const juce::String& statement, const juce::String& predicate)
{
    // The space after the predicate keeps it from matching a longer name that merely begins the
    // same way. The number is the run of digits, signs, points and exponent letters after it, so
    // "lv2:maximum 10.0 ;" gives 10.
    const auto at = statement.indexOf (predicate + " ");
    if (at < 0)
        return std::nullopt;

    const auto number = statement.substring (at + predicate.length())
                            .trimStart()
                            .initialSectionContainingOnly ("0123456789+-.eE");
    if (number.isEmpty())
        return std::nullopt;

    return number.getDoubleValue();
}

// Scale points of choices fall on whole numbers, written as JUCE writes them ("3", not "3.0"); the
// division that spreads them leaves an error of a few ulps at most, far below this.
constexpr double wholeNumberTolerance = 1.0e-9;

juce::String numberText (double value)
{
    const auto whole = std::round (value);
    // With a minimum of 0, a maximum of 10 and four points, the step is 10/3. The last point
    // computes to about 10 and is written as "10", while 3.333… keeps JUCE's decimal text.
    return std::abs (value - whole) < wholeNumberTolerance ? juce::String ((juce::int64) whole) : juce::String (value);
}

std::optional<juce::String> spreadScalePoints (const juce::String& statement)
{
    const auto minimum = numberAfter (statement, "lv2:minimum");
    const auto maximum = numberAfter (statement, "lv2:maximum");
    auto lines = juce::StringArray::fromLines (statement);

    juce::Array<int> valueLines;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains ("rdf:value "))
            valueLines.add (i);

    // With fewer than two points there is no step to spread by, and a missing bound leaves no
    // range. Either case refuses the whole description rather than leave points out of range.
    if (! minimum || ! maximum || valueLines.size() < 2)
        return std::nullopt;

    // With a minimum of 0, a maximum of 10 and eleven rdf:value lines, the step is 1. The points
    // become 0 to 10, so "ALL IN", at index 10, gets 10.
    const auto step = (*maximum - *minimum) / (valueLines.size() - 1);
    for (int k = 0; k < valueLines.size(); ++k)
    {
        auto& line = lines.getReference (valueLines[k]);
        // Everything up to and including "rdf:value" stays, indentation included. The old number
        // and the rest of the line are replaced by the new value and " ;".
        line = line.upToFirstOccurrenceOf ("rdf:value", true, false) + " " + numberText (*minimum + k * step) + " ;";
    }

    return lines.joinIntoString ("\n");
}
} // namespace

namespace Lv2Turtle
{
std::optional<juce::String> withoutPresets (const juce::String& manifest)
{
    const auto statements = statementsOf (manifest);
    if (! endsEveryStatement (statements))
        return std::nullopt;

    // The announcements appended later use the lv2, pset and rdfs prefixes without declaring them,
    // so a manifest lacking any of them is refused. The check searches the whole text, not one
    // statement.
    for (const auto* prefix : announcementPrefixes)
        if (! manifest.contains (prefix))
            return std::nullopt;

    juce::StringArray kept;
    for (const auto& statement : statements)
        if (! isPreset (statement))
            kept.add (statement);

    // The remaining statements keep their original order.
    return joined (kept);
}

juce::String presetAnnouncements (const std::vector<Lv2FactoryPresets::Preset>& presets,
                                  const juce::String& pluginUri, const juce::String& presetsFileName)
{
    juce::StringArray statements;

    for (const auto& preset : presets)
        statements.add ("<" + preset.uri + ">\n"
                        "\ta pset:Preset ;\n"
                        "\tlv2:appliesTo <" + pluginUri + "> ;\n"
                        "\trdfs:label " + literal (preset.label) + " ;\n"
                        "\trdfs:seeAlso <" + presetsFileName + "> .");

    return joined (statements);
}

juce::String presetsDocument (const std::vector<Lv2FactoryPresets::Preset>& presets, const juce::String& pluginUri)
{
    // A key of an LV2 state is a property, and undescribed it is an error to validators: the key the
    // wrapper stores the state under is described here, its value an atom:String as the wrapper
    // stores and expects it.
    juce::StringArray statements { presetsPrefixes,
                                   "<" + pluginUri + stateKeySuffix + ">\n"
                                   "\ta rdf:Property ;\n"
                                   "\trdfs:label \"Plug-in state\" ;\n"
                                   "\trdfs:comment \"The plug-in's whole state, as JUCE's LV2 wrapper stores and restores it.\" ;\n"
                                   "\trdfs:range atom:String ." };

    // Each preset's state is stored under the same key the wrapper restores from, as the string
    // literal of its toBase64Encoding text.
    for (const auto& preset : presets)
        statements.add ("<" + preset.uri + ">\n"
                        "\ta pset:Preset ;\n"
                        "\tlv2:appliesTo <" + pluginUri + "> ;\n"
                        "\trdfs:label " + literal (preset.label) + " ;\n"
                        "\tstate:state [\n"
                        "\t\t<" + pluginUri + stateKeySuffix + "> " + literal (preset.state.toBase64Encoding()) + "\n"
                        "\t] .");

    return joined (statements);
}

std::optional<juce::String> withScalePointsInRange (const juce::String& pluginDescription)
{
    // Only statements that mention lv2:scalePoint are touched. If any one of them cannot be
    // spread, the whole description is refused.
    auto statements = statementsOf (pluginDescription);
    if (! endsEveryStatement (statements))
        return std::nullopt;

    for (auto& statement : statements)
    {
        if (! statement.contains ("lv2:scalePoint"))
            continue;

        const auto spread = spreadScalePoints (statement);
        if (! spread)
            return std::nullopt;

        // The statement is replaced in place, so its position in the file does not change.
        statement = *spread;
    }

    return joined (statements);
}
} // namespace Lv2Turtle
