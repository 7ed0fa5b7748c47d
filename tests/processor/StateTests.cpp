/*
 * These tests cover how the processor writes and reads its state blob: a magic word, a
 * little-endian byte count, UTF-8 XML text whose root is PARAMETERS with one PARAM child per
 * parameter, and a trailing zero byte. Helpers build such blobs by hand around arbitrary text, so
 * the restore path can be fed malformed, hostile or unusual documents. A rejected blob must leave
 * both the values and the next save byte-for-byte unchanged. An accepted blob must set every
 * parameter to a finite value that a save and reload reproduce, and stored values must land on
 * each parameter's grid whatever the instance held before. Crafted blobs are restored on a thread
 * with a 256 KiB stack.
 */
#include "ProcessorHarness.h"
#include "StateDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace ProcessorHarness;

namespace
{
using Values = std::map<juce::String, float>;

// The parameter table's defaults, in the id order the tree state writes its children.
const Values defaults { { "attack", 8.0f },    { "autoMakeup", 0.0f }, { "detector", 0.0f },    { "harm", 0.0f },
                        { "makeup", 0.0f },    { "mix", 100.0f },      { "ratio", 4.0f },       { "release", 3.0f },
                        { "sidechainHp", 0.0f }, { "sync", 0.0f },     { "threshold", -12.0f }, { "wide", 0.0f } };

// Every parameter away from its default, each on its own grid.
const Values modified { { "attack", 33.3f },      { "autoMakeup", 1.0f }, { "detector", 1.0f },    { "harm", 25.0f },
                        { "makeup", -6.5f },      { "mix", 70.0f },       { "ratio", 10.0f },      { "release", 7.0f },
                        { "sidechainHp", 120.0f }, { "sync", 1.0f },      { "threshold", -20.5f }, { "wide", 40.0f } };

// The magic is written as the blob's first four bytes; a blob carrying any other value there is
// rejected.
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

// Reads the live raw value of every id in defaults, so the result always has the same twelve keys
// and two results compare directly with ==.
Values valuesOf (TamberAudioProcessor& processor)
{
    Values values;
    for (const auto& entry : defaults)
        values[entry.first] = processor.valueTreeState.getRawParameterValue (entry.first)->load();
    return values;
}

// Only the ids in expected are checked, within 1e-4. An id absent from actual makes at() throw,
// which fails the test.
void expectNear (const Values& actual, const Values& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1.0e-4f) << id;
}

// Parameters are set one at a time, in the map's key order.
void setValues (TamberAudioProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

juce::MemoryBlock save (TamberAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (TamberAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // setStateInformation takes the size as an int, hence the narrowing cast.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Hosts restore state on threads of their own, whose stacks can be far smaller than the main
// thread's 8 MiB.
class HostStateThread final : public juce::Thread
{
public:
    // The stack is 256 KiB, a thirty-second of the main thread's 8 MiB.
    HostStateThread (TamberAudioProcessor& p, const juce::MemoryBlock& b)
        : juce::Thread ("host state", 256 * 1024), processor (p), blob (b)
    {
    }

    void run() override { restore (processor, blob); }

private:
    TamberAudioProcessor& processor;
    // The blob is held by reference, so the caller must keep it alive until run() returns;
    // restoreOnHostThread does this by waiting.
    const juce::MemoryBlock& blob;
};

void restoreOnHostThread (TamberAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    HostStateThread thread (processor, blob);
    ASSERT_TRUE (thread.startThread());
    // A timeout of -1 waits without limit, so the thread never outlives the blob or processor it
    // refers to.
    thread.waitForThreadToExit (-1);
}

// A blob laid out as copyXmlToBinary lays it out, around any bytes at all.
juce::MemoryBlock blobOf (const std::string& text, juce::uint32 magic = blobMagic)
{
    // writeInt writes little-endian. The layout is magic, then the text's byte count, then the
    // text and a zero byte, so a blob is always the text size plus 9 bytes.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Overwrites bytes 4 to 7, the length field, with little-endian bytes on any host. The blob is
// taken by value, so the caller's copy is unchanged.
juce::MemoryBlock withLengthField (juce::MemoryBlock blob, juce::uint32 length)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    blob.copyFrom (&littleEndian, 4, sizeof (littleEndian));
    return blob;
}

// The id and value are inserted unescaped, so a row can place any text in them.
std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string document (const std::string& children, const std::string& root = "PARAMETERS")
{
    // Wraps the children in an XML declaration and a root element, which is PARAMETERS unless
    // another root is named.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The row's own name becomes the test-name suffix, so names must be unique and made of letters,
// digits and underscores.
template <typename Row>
std::string rowName (const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    // Skips the 8-byte header and drops the trailing zero, hence the offset of 8 and the size
    // minus 9.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}
} // namespace

//==============================================================================
TEST (StateBlob, AFreshInstanceWritesItsDefaultsInJucesWrapper)
{
    TamberAudioProcessor processor;
    const auto blob = save (processor);
    // More than 9 bytes means at least one byte of text lies between the header and the
    // terminator.
    ASSERT_GT (blob.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The length field counts only the text, not the 8-byte header or the trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = textOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // No carriage return or newline may appear, so the whole document is written on one line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    // There are twelve children, one per parameter. The loop below walks them in step with
    // defaults, so the children must come in defaults' key order.
    ASSERT_EQ (xml->getNumChildElements(), 12);

    auto expected = defaults.begin();
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getStringAttribute ("id"), expected->first);
        // The parsed double is narrowed to float before comparing, so a value written at float
        // precision must match the default exactly.
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), expected->second) << expected->first;
        ++expected;
    }
}

TEST (StateBlob, RoundTripRestoresEverythingTheDocumentHolds)
{
    TamberAudioProcessor original;
    setValues (original, modified);

    // The identity the editor writes, with characters that need escaping, and entries a later
    // version might add.
    auto tree = original.valueTreeState.copyState();
    // These are characters XML must escape, plus non-ASCII UTF-8 bytes, so the property exercises
    // escaping and encoding on both save and restore.
    tree.setProperty ("tollovanePresetName", juce::String::fromUTF8 ("Bass & \"Keys\" <2> \xc3\xbc"), nullptr);
    tree.setProperty ("tollovanePresetKind", "user", nullptr);
    tree.setProperty ("futureSetting", "on", nullptr);
    tree.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "futureKnob", nullptr).setProperty ("value", 3.5, nullptr),
                      nullptr);
    // The extra property and the unknown child are applied along with the parameters, which is
    // what lets them survive the save and restore below.
    ASSERT_TRUE (original.applyState (tree));

    TamberAudioProcessor restored;
    restore (restored, save (original));

    // Comparing exactly with the original first catches drift that the 1e-4 tolerance against
    // modified would hide.
    EXPECT_EQ (valuesOf (restored), valuesOf (original));
    expectNear (valuesOf (restored), modified);

    // Saved again, so what survives is what the next project save would hold.
    TamberAudioProcessor again;
    restore (again, save (restored));
    const auto state = again.valueTreeState.copyState();
    EXPECT_EQ (state["tollovanePresetName"].toString(), juce::String::fromUTF8 ("Bass & \"Keys\" <2> \xc3\xbc"));
    EXPECT_EQ (state["tollovanePresetKind"].toString(), "user");
    EXPECT_EQ (state["futureSetting"].toString(), "on");
    const auto future = state.getChildWithProperty ("id", "futureKnob");
    ASSERT_TRUE (future.isValid());
    EXPECT_EQ ((double) future["value"], 3.5);
    // The count is twelve parameters plus futureKnob: an unknown child is carried through the
    // round trip, neither dropped nor duplicated.
    EXPECT_EQ (state.getNumChildren(), 13);
}

TEST (StateBlob, AStateTreeOfAnotherTypeIsNotApplied)
{
    TamberAudioProcessor processor;
    setValues (processor, modified);
    const auto before = valuesOf (processor);

    // An invalid empty tree and a tree whose type is not the parameter root both return false.
    // They change nothing, even though the second carries a threshold property.
    EXPECT_FALSE (processor.applyState ({}));
    EXPECT_FALSE (processor.applyState (juce::ValueTree ("STATE").setProperty ("threshold", -20, nullptr)));
    EXPECT_EQ (valuesOf (processor), before);
}

//==============================================================================
struct BlobCase
{
    const char* name;
    std::function<juce::MemoryBlock()> makeBlob;
};

// Lets gtest print a failing row by its name rather than as a dump of the struct's bytes.
static void PrintTo (const BlobCase& row, std::ostream* os)
{
    *os << row.name;
}

class RejectedBlob : public testing::TestWithParam<BlobCase>
{
};

TEST_P (RejectedBlob, LeavesTheInstanceAsItWas)
{
    TamberAudioProcessor processor;
    setValues (processor, modified);
    // A non-parameter property is set too, so the blob comparison below also catches a restore
    // that clears the tree's properties.
    processor.valueTreeState.state.setProperty ("tollovanePresetName", "Kept", nullptr);
    const auto valuesBefore = valuesOf (processor);
    const auto blobBefore = save (processor);

    restoreOnHostThread (processor, GetParam().makeBlob());

    EXPECT_EQ (valuesOf (processor), valuesBefore);
    // MemoryBlock equality compares bytes, so the whole saved state must be unchanged, not just
    // the twelve values.
    EXPECT_EQ (save (processor), blobBefore);
}

// Every row but the malformed ones would set threshold to -20 if it were read.
const std::string validChildren = param ("threshold", "-20");

// The rows cover an empty blob and a header with no text; a wrong magic; length fields of 0 and
// 0x80000000, which is negative as a signed int; a wrong root; plain text; and a document cut at
// 70 bytes, inside the first PARAM's id attribute. They also cover the bytes named by the
// Latin1Text and EncodedSurrogate rows, a repeated attribute, 8000 nested elements, and over 70000
// bytes of comment.
INSTANTIATE_TEST_SUITE_P (
    StateBlob, RejectedBlob,
    testing::Values (
        BlobCase { "Empty", [] { return juce::MemoryBlock(); } },
        BlobCase { "EightBytesOfAValidBlob", [] { return juce::MemoryBlock (blobOf (document (validChildren)).getData(), 8); } },
        BlobCase { "WrongMagic", [] { return blobOf (document (validChildren), 0x21334356); } },
        BlobCase { "ZeroLength", [] { return withLengthField (blobOf (document (validChildren)), 0); } },
        BlobCase { "NegativeLength", [] { return withLengthField (blobOf (document (validChildren)), 0x80000000u); } },
        BlobCase { "OtherRoot", [] { return blobOf (document (validChildren, "STATE")); } },
        BlobCase { "NotXml", [] { return blobOf ("threshold = -20"); } },
        BlobCase { "Truncated", [] { return blobOf (document (validChildren + param ("mix", "50")).substr (0, 70)); } },
        BlobCase { "Latin1Text", [] { return blobOf (document ("<PARAM id=\"threshold\" value=\"-20\" note=\"caf\xe9\"/>")); } },
        BlobCase { "EncodedSurrogate", [] { return blobOf (document ("<PARAM id=\"threshold\" value=\"-20\" note=\"\xed\xa0\x80\"/>")); } },
        BlobCase { "RepeatedAttribute", [] { return blobOf (document ("<PARAM id=\"threshold\" value=\"-20\" value=\"5\"/>")); } },
        BlobCase { "NestedDeeperThanAHostStack",
                   [] { return blobOf (document ("<PARAM id=\"threshold\" value=\"-20\">" + repeated ("<a>", 8000)
                                                 + repeated ("</a>", 8000) + "</PARAM>")); } },
        // An entity that names itself makes JUCE's parser recurse until the stack runs out.
        BlobCase { "SelfReferencingEntity",
                   [] { return blobOf ("<!DOCTYPE x [a b <!ENTITY e \"<a>&e;</a>\">]><PARAMETERS>&e;</PARAMETERS>"); } },
        // A processing instruction inside an element, followed by text, sends JUCE's parser round
        // for ever: a project could hang its host on opening.
        BlobCase { "ProcessingInstructionInsideAnElement", [] { return blobOf (document (validChildren + "<?" "?>x")); } },
        // JUCE's parser read past the end of such a text.
        BlobCase { "EndsInsideACharacterReference",
                   [] { return blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + validChildren + "&#x41"); } },
        BlobCase { "LargerThanAnyState",
                   [] { return blobOf (document (validChildren + "<!--" + std::string (70000, 'x') + "-->")); } }),
    rowName<BlobCase>);

//==============================================================================
struct DocumentCase
{
    const char* name;
    std::function<juce::MemoryBlock()> makeBlob;
    Values changes; // from the defaults
};

static void PrintTo (const DocumentCase& row, std::ostream* os)
{
    *os << row.name;
}

class AcceptedBlob : public testing::TestWithParam<DocumentCase>
{
};

// The test starts from modified, so a parameter the document omits visibly returns to its default
// instead of keeping its previous value.
TEST_P (AcceptedBlob, SetsEveryParameterToAFiniteDefinedValue)
{
    TamberAudioProcessor processor;
    setValues (processor, modified);

    restoreOnHostThread (processor, GetParam().makeBlob());

    // The expected values are the defaults with the row's changes laid on top, so a row with no
    // changes expects every parameter back at its default.
    auto expected = defaults;
    for (const auto& [id, value] : GetParam().changes)
        expected[id] = value;

    const auto values = valuesOf (processor);
    expectNear (values, expected);

    // The next save must hold the same values, or a reload would change them.
    TamberAudioProcessor reloaded;
    // A fresh instance is used for the reload, so the save must carry every value itself rather
    // than relying on what an instance already holds.
    restore (reloaded, save (processor));
    EXPECT_EQ (valuesOf (reloaded), values);
}

// Numbers out of range clamp to the range's end: threshold 50 gives 10, ratio 12 gives 10, and
// makeup 1e300 gives 24. Text that is not a number reads as 0, while only the leading number of "
// +25.5abc" counts. NaN, infinities and exponents beyond an int leave the default. Duplicate ids
// keep the first. Unknown ids, other elements with their nested children, and stray text are
// ignored. A length field far past the data still lets the text be read, and a zero byte ends it.
INSTANTIATE_TEST_SUITE_P (
    StateBlob, AcceptedBlob,
    testing::Values (
        DocumentCase { "OnlyThreshold", [] { return blobOf (document (param ("threshold", "-20"))); }, { { "threshold", -20.0f } } },
        DocumentCase { "ThresholdAboveItsRange", [] { return blobOf (document (param ("threshold", "50"))); }, { { "threshold", 10.0f } } },
        DocumentCase { "RatioBeyondAllIn", [] { return blobOf (document (param ("ratio", "12"))); }, { { "ratio", 10.0f } } },
        DocumentCase { "ValueIsText", [] { return blobOf (document (param ("threshold", "loud"))); }, { { "threshold", 0.0f } } },
        DocumentCase { "NotANumber", [] { return blobOf (document (param ("threshold", "nan") + param ("mix", "NaN"))); }, {} },
        DocumentCase { "Infinities", [] { return blobOf (document (param ("threshold", "inf") + param ("attack", "-inf"))); }, {} },
        DocumentCase { "BeyondFloat", [] { return blobOf (document (param ("makeup", "1e300"))); }, { { "makeup", 24.0f } } },
        // Finite numbers too small for a double: zero, brought into range as any other value.
        DocumentCase { "Underflow", [] { return blobOf (document (param ("threshold", "1e-400") + param ("mix", "-4.2E-999"))); },
                       { { "threshold", 0.0f }, { "mix", 0.0f } } },
        DocumentCase { "ExponentBeyondAnInt", [] { return blobOf (document (param ("harm", "70.9e10052587891") + param ("wide", "5e-10052587891"))); }, {} },
        DocumentCase { "NumberWithLeadingBlanksAndPlus", [] { return blobOf (document (param ("wide", " +25.5abc"))); }, { { "wide", 25.5f } } },
        DocumentCase { "DuplicateIdsTakeTheFirst",
                       [] { return blobOf (document (param ("threshold", "-20") + param ("threshold", "-30") + param ("threshold", "nan"))); },
                       { { "threshold", -20.0f } } },
        DocumentCase { "ChildWithoutValue", [] { return blobOf (document ("<PARAM id=\"threshold\"/>" + param ("mix", "40"))); }, { { "mix", 40.0f } } },
        DocumentCase { "UnknownIdsAndElements",
                       [] { return blobOf (document (param ("Threshold", "3") + "<CURVE points=\"4\"><PARAM id=\"mix\" value=\"1\"/></CURVE>"
                                                     + param ("wide", "25"))); },
                       { { "wide", 25.0f } } },
        DocumentCase { "TextBetweenElements", [] { return blobOf (document ("hello " + param ("wide", "25") + " world")); }, { { "wide", 25.0f } } },
        DocumentCase { "LengthFieldBeyondTheData",
                       [] { return withLengthField (blobOf (document (param ("wide", "25"))), 1u << 30); },
                       { { "wide", 25.0f } } },
        DocumentCase { "ZeroByteEndsTheText",
                       [] { return blobOf (document (param ("wide", "25")) + std::string (1, '\0') + "<garbage"); },
                       { { "wide", 25.0f } } }),
    rowName<DocumentCase>);

//==============================================================================
// A stored value lands exactly on its parameter's grid, counted from the range's start in float
// arithmetic as JUCE snaps it, whatever the instance held before. JUCE 8's tree state leaves a
// value alone when it lies within a float's rounding of the one it holds, and a new instance
// starts from its defaults taken through the skewed range unsnapped (attack 8.00000095): without
// care, the same document restored into two instances gave two values, and a save and a reload
// disagreed.
struct GridCase
{
    const char* name;
    const char* id;
    const char* stored;
    // This is the exact float the restored parameter must hold; it is compared with EXPECT_EQ, not
    // within a tolerance.
    float expected;
};

static void PrintTo (const GridCase& row, std::ostream* os)
{
    *os << row.name;
}

class RestoredOnTheGrid : public testing::TestWithParam<GridCase>
{
};

TEST_P (RestoredOnTheGrid, WhateverTheInstanceHeldAndThroughASaveAndReload)
{
    const auto& row = GetParam();
    const auto blob = blobOf (document (param (row.id, row.stored)));

    // Three starting points are tested: defaults, every parameter moved, and already at the
    // expected value, so the result cannot depend on what the instance held.
    TamberAudioProcessor fresh, modifiedBefore, atTheValueBefore;
    setValues (modifiedBefore, modified);
    setParameter (atTheValueBefore, row.id, row.expected);

    for (auto* processor : { &fresh, &modifiedBefore, &atTheValueBefore })
    {
        restore (*processor, blob);
        EXPECT_EQ (valuesOf (*processor).at (row.id), row.expected);

        const auto saved = save (*processor);
        // Each reload uses a new instance, so its starting values are always the defaults.
        TamberAudioProcessor reloaded;
        restore (reloaded, saved);
        EXPECT_EQ (valuesOf (reloaded), valuesOf (*processor));
        EXPECT_EQ (save (reloaded), saved); // saving again drifts nothing
    }
}

// The expected floats are those the factory presets store for the same typed values, where one does.
INSTANTIATE_TEST_SUITE_P (
    StateBlob, RestoredOnTheGrid,
    testing::Values (
        GridCase { "AttackDefault", "attack", "8.0", 8.0f },                   // 0.05 + 795 x 0.01 rounds to 8
        GridCase { "AttackOfDrumBusPara", "attack", "0.2", 0.199999988079071f }, // 0.05 + 15 x 0.01
        GridCase { "AttackBetweenSteps", "attack", "33.333", 33.329998016357422f }, // step 3328, not the float nearest 33.33
        GridCase { "AttackBelowItsRange", "attack", "0", 0.05f },
        GridCase { "ThresholdDefault", "threshold", "-12", -12.0f },
        GridCase { "ThresholdOfDrumBusPara", "threshold", "-17.8", -17.79999923706055f },
        GridCase { "MakeupOfDrumRoom", "makeup", "2.6", 2.600000381469727f },
        GridCase { "WideOfGuitarClamp", "wide", "34.1", 34.10000228881836f },
        GridCase { "MixAboveItsRange", "mix", "150", 100.0f },
        GridCase { "SidechainBetweenHertz", "sidechainHp", "52.6", 53.0f },
        GridCase { "RatioHalfWayTakesTheEvenStep", "ratio", "4.5", 4.0f }, // a choice rounds as JUCE's roundToInt
        GridCase { "RatioNearerTheNextStep", "ratio", "4.51", 5.0f },
        GridCase { "AutoMakeupNearerOn", "autoMakeup", "0.7", 1.0f }),
    rowName<GridCase>);

// The raw values and the snapshot that gatherParameters builds from them are both compared
// exactly, with no tolerance.
TEST (StateBlob, AFreshInstanceHoldsEveryDefaultExactly)
{
    TamberAudioProcessor processor;
    EXPECT_EQ (valuesOf (processor), defaults);

    const auto snapshot = processor.gatherParameters();
    EXPECT_EQ (snapshot.attackMs, 8.0f);
    EXPECT_EQ (snapshot.thresholdDb, -12.0f);
}

