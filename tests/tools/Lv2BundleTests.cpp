/*
 * Checks the generated LV2 bundle text against the plug-in itself. Each factory preset's stored
 * state must restore the same parameter tree, the same values and the same editor display as
 * choosing it from the preset menu. The presets document must describe the key each state is kept
 * under, and the manifest step must drop the unnamed program preset, accept its own output again
 * and refuse text it does not recognise. Choice parameters must have their scale points rewritten
 * from 0–1 fractions into the parameter's own range. The tests build and inspect plain Turtle
 * strings through three helpers: blocksOf splits at blank lines, choiceStatement writes a choice
 * parameter, and scalePointValues reads its values back.
 */
#include "EditorFixture.h"
#include "Lv2FactoryPresets.h"
#include "Lv2Turtle.h"

#include "dsp/maths/FloatComparison.h"
#include "presets/TollovaneFactoryPresets.h"

#include <iterator>
#include <regex>
#include <set>

namespace
{
// Preset URIs, the state key and both documents are derived from this build-time URI, so the tests
// hold for whatever URI the build sets.
const juce::String pluginUri { JucePlugin_LV2URI };

// ---- the presets' state ----------------------------------------------------------------------

// A host restores an LV2 preset through JUCE's wrapper: the stored base-64 text becomes the blob
// handed to setStateInformation.
void restoreAsAHostWould (TamberAudioProcessor& processor, const juce::MemoryBlock& presetState)
{
    // The state goes through base-64 and back, as it does when stored in a preset file and
    // restored by a host.
    juce::MemoryBlock blob;
    // A fatal assertion here returns only from this helper; the caller then goes on comparing a
    // processor that was never restored, and its checks fail too.
    ASSERT_TRUE (blob.fromBase64Encoding (presetState.toBase64Encoding()));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Parametrised by factory preset index; EditorFixture supplies the `processor` and `editor` that
// the test drives through the menu.
class Lv2FactoryPreset : public EditorFixture, public testing::WithParamInterface<int>
{
};

TEST_P (Lv2FactoryPreset, LeavesThePlugInAsThePresetMenuDoesAndTheEditorShowsItsName)
{
    const int index = GetParam();
    openEditor();
    // The fixture's processor is set by the preset bar, the same path a user's menu choice takes.
    editor->getPresetBar().loadPreset (index);

    // A fresh processor receives only the LV2 preset's state, so anything the menu sets but the
    // state omits shows up as a difference.
    TamberAudioProcessor restored;
    restoreAsAHostWould (restored, Lv2FactoryPresets::stateAfterLoading (index));

    const auto fromMenu = processor.valueTreeState.copyState().createXml();
    const auto fromPreset = restored.valueTreeState.copyState().createXml();
    ASSERT_NE (fromPreset, nullptr);
    // The second argument lets attributes appear in any order; both XML texts are printed so a
    // mismatch can be diffed.
    EXPECT_TRUE (fromPreset->isEquivalentTo (fromMenu.get(), true)) << fromPreset->toString() << "\n" << fromMenu->toString();

    const auto& menuParameters = processor.getParameters();
    const auto& presetParameters = restored.getParameters();
    // Parameters are compared by position and with no tolerance, so any rounding in the state
    // round trip fails the test.
    ASSERT_EQ (presetParameters.size(), menuParameters.size());
    for (int i = 0; i < menuParameters.size(); ++i)
        EXPECT_TRUE (exactlyEqual (presetParameters[i]->getValue(), menuParameters[i]->getValue()))
            << presetParameters[i]->getName (64) << ": " << presetParameters[i]->getValue() << " vs "
            << menuParameters[i]->getValue();

    // The editor is built only after the restore, so its name, index and factory flag must come
    // from the restored state and not from a menu action.
    TamberAudioProcessorEditor restoredEditor (restored);
    TamberEditorTestAccess shown (restoredEditor);
    EXPECT_EQ (shown.presetBrowser().getPresetName(), TollovaneFactoryPresets::names[index]);
    EXPECT_EQ (shown.presetBrowser().getCurrentPresetIndex(), index);
    EXPECT_FALSE (shown.presetBrowser().currentIsUserPreset());
    EXPECT_EQ (shown.presetMenuButton().getTitle(), TollovaneFactoryPresets::names[index]);
}

INSTANTIATE_TEST_SUITE_P (Lv2FactoryPresets, Lv2FactoryPreset,
                          testing::Range (0, (int) std::size (TollovaneFactoryPresets::names)),
                          [] (const auto& row)
                          {
                              // GoogleTest names take only letters, digits and underscores, so
                              // each preset name is cut down to its ASCII letters and digits, e.g.
                              // "Harmonics + Width" becomes "HarmonicsWidth".
                              return juce::String (TollovaneFactoryPresets::names[row.param])
                                  .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  .toStdString();
                          });

TEST (Lv2FactoryPresets, AreTheNineMenuEntriesInMenuOrderEachUnderItsOwnUri)
{
    // The list has one entry per menu name, in menu order, with the name as its label.
    const auto presets = Lv2FactoryPresets::list (pluginUri);
    ASSERT_EQ (presets.size(), std::size (TollovaneFactoryPresets::names));

    std::set<juce::String> uris;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].label, TollovaneFactoryPresets::names[i]);
        EXPECT_TRUE (presets[i].uri.startsWith (pluginUri + ":preset-")) << presets[i].uri;
        EXPECT_FALSE (presets[i].state.isEmpty());
        uris.insert (presets[i].uri);
    }
    // A std::set drops duplicates, so an equal size shows that every preset URI is distinct.
    EXPECT_EQ (uris.size(), presets.size());

    // Judging by these two cases, a URI name is lower case with each run of other characters
    // becoming one hyphen: "Harmonics + Width" gives "harmonics-width".
    EXPECT_EQ (Lv2FactoryPresets::uriName ("Harmonics + Width"), "harmonics-width");
    EXPECT_EQ (Lv2FactoryPresets::uriName ("MIX FINISHER"), "mix-finisher");
    // Index 9 lies past the last of the nine entries the test name counts, and an out-of-range
    // index yields an empty state.
    EXPECT_TRUE (Lv2FactoryPresets::stateAfterLoading (9).isEmpty());
}

// ---- the presets' file -----------------------------------------------------------------------

juce::StringArray blocksOf (const juce::String& turtle)
{
    // Splits at each "\n\n": "a\n\nb" gives "a" and "b". When no separator is left, the last piece
    // is the whole rest and fromFirstOccurrenceOf returns empty, which ends the loop.
    juce::StringArray blocks;
    for (auto rest = turtle; rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf ("\n\n", false, false))
        blocks.add (rest.upToFirstOccurrenceOf ("\n\n", false, false));
    return blocks;
}

// LV2 state expects every key of a state to be a described property; lv2_validate
// reports each preset's state as using an undefined property otherwise.
TEST (Lv2PresetsFile, DescribesTheKeyEveryPresetKeepsItsStateUnder)
{
    const auto presets = Lv2FactoryPresets::list (pluginUri);
    const auto document = Lv2Turtle::presetsDocument (presets, pluginUri);
    // The state property written as a Turtle IRI, the form it takes both as a subject and inside
    // each state.
    const auto key = "<" + pluginUri + ":StateString>";

    juce::StringArray descriptions, states;
    for (const auto& block : blocksOf (document))
    {
        // The description is recognised by starting with the key alone on its first line; any
        // block mentioning state:state counts as a preset's state.
        if (block.startsWith (key + "\n"))
            descriptions.add (block);
        if (block.contains ("state:state"))
            states.add (block);
    }

    // Exactly one description, so the key is neither left undescribed nor described twice.
    ASSERT_EQ (descriptions.size(), 1) << document;
    const auto description = descriptions[0].toStdString();
    // Each predicate must be followed by a space and then ";" or ".", as a Turtle statement
    // separates or ends them.
    EXPECT_TRUE (std::regex_search (description, std::regex ("\\sa rdf:Property [;.]"))) << description;
    EXPECT_TRUE (std::regex_search (description, std::regex ("\\srdfs:label \"[^\"]+\" [;.]"))) << description;
    // JUCE's wrapper stores the state as an atom:String, and restores nothing else.
    EXPECT_TRUE (std::regex_search (description, std::regex ("\\srdfs:range atom:String [;.]"))) << description;

    // One state block per preset, each holding the key as the first entry of its blank node, two
    // tabs in, with a string literal.
    ASSERT_EQ ((size_t) states.size(), presets.size());
    for (const auto& state : states)
        EXPECT_TRUE (state.contains ("state:state [\n\t\t" + key + " \"")) << state;
}

// ---- the manifest ----------------------------------------------------------------------------

// What JUCE 7 writes for this plug-in, with its one unnamed program.
const char* const juceManifest = R"(@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .

<https://vennicsound.com/plugins/tollovane>
	a lv2:Plugin ;
	lv2:binary <libTollovane.so> ;
	rdfs:seeAlso <dsp.ttl> .

<https://vennicsound.com/plugins/tollovane:UI>
	a ui:X11UI ;
	lv2:binary <libTollovane.so> ;
	rdfs:seeAlso <ui.ttl> .

<https://vennicsound.com/plugins/tollovane:preset1>
	a pset:Preset ;
	lv2:appliesTo <https://vennicsound.com/plugins/tollovane> ;
	rdfs:label "" ;
	state:state [ <https://vennicsound.com/plugins/tollovane:Program> "0"^^xsd:int ; ] .

)";

TEST (Lv2Manifest, LosesTheUnnamedProgramPresetAndKeepsEverythingElse)
{
    // An empty optional means the text was refused, so the assertion stops before dereferencing
    // it.
    const auto manifest = Lv2Turtle::withoutPresets (juceManifest);
    ASSERT_TRUE (manifest.has_value());

    EXPECT_FALSE (manifest->contains ("pset:Preset"));
    EXPECT_FALSE (manifest->contains ("preset1"));
    // The kept text is everything before the blank line that opens the preset statement, plus one
    // closing newline.
    EXPECT_EQ (*manifest, juce::String (juceManifest).upToFirstOccurrenceOf ("\n\n<https://vennicsound.com/plugins/tollovane:preset1>", false, false) + "\n");
}

TEST (Lv2Manifest, FinishedTwiceIsFinishedOnce)
{
    const auto presets = Lv2FactoryPresets::list (pluginUri);
    // Finishing means stripping presets and then appending the announcements of the generated
    // ones, as a build step would.
    const auto finish = [&] (const juce::String& manifest)
    {
        return *Lv2Turtle::withoutPresets (manifest) + "\n" + Lv2Turtle::presetAnnouncements (presets, pluginUri, "presets.ttl");
    };

    const auto once = finish (juceManifest);
    // Finishing twice must give the same text, so stripping also removes the announcements a
    // previous finish appended.
    EXPECT_EQ (finish (once), once);
    for (const auto& preset : presets)
    {
        const auto subject = "<" + preset.uri + ">";
        EXPECT_GE (once.indexOf (subject), 0) << preset.label;
        // The first and last positions of each subject agree, so it occurs exactly once: no preset
        // is announced twice.
        EXPECT_EQ (once.indexOf (subject), once.lastIndexOf (subject)) << preset.label;
    }
}

TEST (Lv2Manifest, RefusesWhatJuceWouldNotHaveWritten)
{
    const juce::String manifest (juceManifest);
    // Each case yields an empty optional: the pset prefix missing, a statement left open with ";"
    // instead of ".", or empty text.
    EXPECT_FALSE (Lv2Turtle::withoutPresets (manifest.replace ("@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n", "")));
    EXPECT_FALSE (Lv2Turtle::withoutPresets (manifest.replace ("rdfs:seeAlso <ui.ttl> .", "rdfs:seeAlso <ui.ttl> ;")));
    EXPECT_FALSE (Lv2Turtle::withoutPresets (""));
}

// ---- the scale points ------------------------------------------------------------------------

// A choice parameter as JUCE writes it, its scale points at the given values.
juce::String choiceStatement (const juce::String& minimum, const juce::String& maximum, const juce::StringArray& values)
{
    // Default and minimum share a value, and the maximum is followed by a tab before its ";", a
    // spacing the refusal test below removes verbatim.
    juce::String statement = "plug:choice\n"
                             "\ta lv2:Parameter ;\n"
                             "\trdfs:label \"Choice\" ;\n"
                             "\trdfs:range atom:Float ;\n"
                             "\tlv2:default " + minimum + " ;\n"
                             "\tlv2:minimum " + minimum + " ;\n"
                             "\tlv2:maximum " + maximum + "\t ;\n"
                             "\tlv2:portProperty lv2:enumeration ;\n"
                             "\tlv2:scalePoint ";
    for (int k = 0; k < values.size(); ++k)
        statement << (k == 0 ? "[\n" : ", [\n") << "\t\trdfs:label \"" << k << "\" ;\n\t\trdf:value " << values[k] << " ;\n\t]";
    return statement + " .\n";
}

juce::StringArray scalePointValues (const juce::String& turtle)
{
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (turtle))
        if (line.contains ("rdf:value"))
            values.add (line.fromFirstOccurrenceOf ("rdf:value", false, false).upToFirstOccurrenceOf (";", false, false).trim());
    return values;
}

struct ScalePointCase
{
    const char* name;
    const char* minimum;
    const char* maximum;
    juce::StringArray written;
    // `written` holds the scale-point values as given, `expected` the values after rewriting;
    // `name` becomes the test name.
    juce::StringArray expected;
};

class ScalePoints : public testing::TestWithParam<ScalePointCase>
{
};

TEST_P (ScalePoints, SelectTheChoiceTheyName)
{
    const auto& row = GetParam();
    const auto description = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n\n" + choiceStatement (row.minimum, row.maximum, row.written);

    // Traced through the cases below: with range 0 to 7 and 8 points, 0.142857 is index 1 and
    // becomes 0 + 1 × 7 / 7 = 1; with -1 to 1 and 5 points, 0.25 is index 1 and becomes -1 + 1 × 2
    // / 4 = -0.5. Values already in range stay as they are.
    const auto mended = Lv2Turtle::withScalePointsInRange (description);
    ASSERT_TRUE (mended.has_value());
    EXPECT_EQ (scalePointValues (*mended).joinIntoString (" "), row.expected.joinIntoString (" "));
    // With digits, signs, points, spaces and newlines removed, both texts must match, so labels,
    // predicates and structure are unchanged.
    EXPECT_EQ (mended->removeCharacters ("-0123456789. \n"), description.removeCharacters ("-0123456789. \n"))
        << "only the values may change";
}

// JUCE 7 writes index k of n as k / (n - 1); a host sends the value in the parameter's range, where
// index k is minimum + k * (maximum - minimum) / (n - 1).
INSTANTIATE_TEST_SUITE_P (
    Lv2Turtle, ScalePoints,
    testing::Values (
        ScalePointCase { "RatioAsJuce7WritesIt", "0", "10",
                         { "0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1" },
                         { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" } },
        ScalePointCase { "ReleaseAsJuce7WritesIt", "0", "7",
                         { "0", "0.142857", "0.285714", "0.428571", "0.571429", "0.714286", "0.857143", "1" },
                         { "0", "1", "2", "3", "4", "5", "6", "7" } },
        ScalePointCase { "RatioAsJuce8WritesIt", "0", "10",
                         { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" },
                         { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" } },
        ScalePointCase { "SwitchAlreadyRight", "0", "1", { "0", "1" }, { "0", "1" } },
        ScalePointCase { "RangeNotStartingAtZero", "1", "4", { "0", "0.333333", "0.666667", "1" }, { "1", "2", "3", "4" } },
        ScalePointCase { "HalfSteps", "-1", "1", { "0", "0.25", "0.5", "0.75", "1" }, { "-1", "-0.5", "0", "0.5", "1" } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (Lv2Turtle, LeavesParametersWithoutScalePointsAlone)
{
    const juce::String description = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n\n"
                                     "plug:threshold\n"
                                     "\ta lv2:Parameter ;\n"
                                     "\trdfs:label \"Threshold\" ;\n"
                                     "\trdfs:range atom:Float ;\n"
                                     "\tlv2:default -12 ;\n"
                                     "\tlv2:minimum -36 ;\n"
                                     "\tlv2:maximum 10 .\n";

    // A parameter with no scale points comes back character for character, and still as an engaged
    // optional.
    EXPECT_EQ (Lv2Turtle::withScalePointsInRange (description), std::optional<juce::String> (description));
}

TEST (Lv2Turtle, RefusesScalePointsWithoutARange)
{
    const auto statement = choiceStatement ("0", "1", { "0", "1" });
    // Scale points cannot be mapped without both ends of the range, so dropping either the minimum
    // or the maximum line makes the call refuse.
    EXPECT_FALSE (Lv2Turtle::withScalePointsInRange (statement.replace ("\tlv2:minimum 0 ;\n", "")));
    EXPECT_FALSE (Lv2Turtle::withScalePointsInRange (statement.replace ("\tlv2:maximum 1\t ;\n", "")));
}
} // namespace
