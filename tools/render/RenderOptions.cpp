/*
 * Turns the command-line arguments into a RenderOptions and builds the help text. parse reads the
 * arguments once, left to right. Each option that takes a value pulls the next argument through
 * nextValue, which moves the shared index past it so that value is never read again as an input
 * path. The first bad argument ends parsing with its message. Once the loop ends, cross-checks
 * reject combinations that no single option can see alone. usage appends a parameter list built
 * from Parameters::table, so the help follows the table.
 */
#include "RenderOptions.h"

#include "Parameters.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Upper bound for --block; the error message quotes it, so the help and the check cannot disagree.
constexpr int largestBlockSize = 65536;
constexpr int mostJobs = 256; // far beyond any core count; a guard against a typo starting thousands of threads

// The whole text must be one finite number.
std::optional<double> parseNumber (const juce::String& text)
{
    // Trimming first lets " -20 " through; strtod skips leading blanks but would stop at trailing
    // ones. The empty check is needed because, for an empty string, end equals c_str() + 0, so the
    // end test below would pass and return 0.
    const auto characters = text.trim().toStdString();
    if (characters.empty())
        return std::nullopt;

    char* end = nullptr;
    // end must reach the last character: "12abc" stops at 'a' and is rejected. isfinite rejects
    // "inf", "nan" and overflow such as "1e999", which strtod returns as infinity.
    const double value = std::strtod (characters.c_str(), &end);
    if (end != characters.c_str() + characters.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// One line per parameter, from the parameter table: its id, name and what --set takes.
juce::String parameterList()
{
    juce::String list;
    for (const auto& spec : Parameters::table)
    {
        juce::String accepts;
        // A toggle shows "0 or 1", a continuous parameter its start and end, and anything else its
        // choices as index and name, for example "0 first, 1 second".
        if (spec.kind == Parameters::Kind::toggle)
            accepts = "0 or 1";
        else if (spec.kind == Parameters::Kind::continuous)
            accepts = juce::String (spec.start) + " to " + juce::String (spec.end);
        else
            for (int index = 0; index < spec.choices.size; ++index)
                accepts << (index == 0 ? "" : ", ") << index << " " << spec.choices.names[index];

        // Pads the id to 13 characters and the name to 15, so the accepted values line up for ids
        // and names shorter than that.
        list << "  " << juce::String (spec.id).paddedRight (' ', 13) << juce::String (spec.name).paddedRight (' ', 15)
             << accepts << "\n";
    }
    return list;
}
} // namespace

juce::String RenderOptions::usage()
{
    // Lists each option that parse accepts, so an option added to parse needs a line here too. The
    // parameter list comes last because its length follows the table.
    return "Usage: tollovane-render [INPUT] -o OUTPUT [options]\n"
           "       tollovane-render INPUT... -o FOLDER [options]\n"
           "\n"
           "Processes INPUT (WAV, AIFF or FLAC, mono or stereo) through Tollovane and writes a WAV file.\n"
           "Without INPUT it renders a built-in demo of drums, bass and pads.\n"
           "Several inputs, or a folder (its audio files, not its sub-folders), render as a batch in\n"
           "parallel: each to FOLDER/NAME.wav, then a table of every file's peaks and loudness.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE      the WAV file to write (never the input file); for a batch, the\n"
           "                         folder to write into (made if missing)\n"
           "  --json                 print the summary (for a batch, one per file) as JSON\n"
           "  --jobs N               files a batch renders at once (default: one per core)\n"
           "  --format int24|float32 output sample format (default int24)\n"
           "  --block N              host block size in samples, 1 to 65536 (default 512)\n"
           "  --preset NAME|FILE     start from a factory preset (any case; see --list-presets) or from a\n"
           "                         .tollovane preset file; --set options apply after it\n"
           "  --list-presets         print the names of the factory presets\n"
           "  --set ID=VALUE         set a parameter in its own units, for example --set threshold=-20\n"
           "                         or --set ratio=10 (a choice takes its index); may be repeated\n"
           "  --bypass               render through the host-bypass path\n"
           "  --bpm N                tempo reported to the plug-in (default: no tempo, 120 BPM assumed)\n"
           "  --keep-latency         keep the plug-in latency instead of aligning output with input\n"
           "  --plot FILE.png        draw the input, the output and the gain reduction over time\n"
           "                         (a single file only)\n"
           "  --automate ID=FROM:TO  move a parameter linearly from FROM to TO over the render, block by\n"
           "                         block as a host automates it; may be repeated\n"
           "  --demo-seconds N       make the built-in demo N seconds long (it repeats)\n"
           "  --discard              render and measure, write no file\n"
           "  -h, --help             show this help\n"
           "\n"
           "Parameters (--set and --automate take the id and a value in the parameter's own units):\n"
           + parameterList();
}

// options is not cleared first, so fields keep any earlier values. A repeated scalar option keeps
// its last value, while --set and --automate append. Parsing stops at the first error.
juce::String RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Captures i by reference, so taking a value advances the loop past it. At the last
        // argument it returns nullopt without moving i. A value that starts with a dash is still
        // taken, so "--bpm -5" reaches the positive-number check.
        const auto nextValue = [&] () -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };

        if (argument == "-h" || argument == "--help")
        {
            options.showHelp = true;
        }
        else if (argument == "-o" || argument == "--output")
        {
            const auto value = nextValue();
            // An explicitly empty argument ("") is rejected as well as a missing one.
            if (! value || value->isEmpty())
                return "missing file name after " + argument;
            options.outputPath = *value;
        }
        else if (argument == "--plot")
        {
            const auto value = nextValue();
            if (! value || value->isEmpty())
                return "missing file name after --plot";
            options.plotPath = *value;
        }
        else if (argument == "--format")
        {
            const auto value = nextValue();
            // An exact, case-sensitive match: "INT24" is rejected.
            if (value && *value == "int24")
                options.format = Format::int24;
            else if (value && *value == "float32")
                options.format = Format::float32;
            else
                return "--format takes int24 or float32";
        }
        else if (argument == "--block")
        {
            const auto value = nextValue();
            // The digit check rules out signs, blanks and decimals. isEmpty is needed because
            // containsOnly is true for an empty string. The range is compared as 64-bit, so a long
            // string such as "99999999999" cannot wrap into range; after that, getIntValue is
            // exact.
            if (! value || ! value->containsOnly ("0123456789") || value->isEmpty()
                || value->getLargeIntValue() < 1 || value->getLargeIntValue() > largestBlockSize)
                return "--block takes a whole number of samples from 1 to " + juce::String (largestBlockSize);
            options.blockSize = value->getIntValue();
        }
        else if (argument == "--bpm")
        {
            const auto value = nextValue();
            // A fraction is allowed ("--bpm 92.5"); zero and negatives are refused.
            const auto tempo = value ? parseNumber (*value) : std::nullopt;
            if (! tempo || *tempo <= 0.0)
                return "--bpm takes a positive number";
            options.bpm = *tempo;
        }
        else if (argument == "--preset")
        {
            const auto value = nextValue();
            if (! value || value->isEmpty())
                return "--preset takes a factory preset name or a .tollovane file";
            // Kept as text; whether it names a factory preset or a file is not checked here.
            options.preset = *value;
        }
        else if (argument == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (argument == "--json")
        {
            options.json = true;
        }
        else if (argument == "--jobs")
        {
            const auto value = nextValue();
            // The same digit and range checks as --block, bounded by mostJobs.
            if (! value || value->isEmpty() || ! value->containsOnly ("0123456789")
                || value->getLargeIntValue() < 1 || value->getLargeIntValue() > mostJobs)
                return "--jobs takes a whole number of files from 1 to " + juce::String (mostJobs);
            options.jobs = value->getIntValue();
        }
        else if (argument == "--set")
        {
            const auto value = nextValue();
            // Splits at the first '='. "threshold=-20" gives ("threshold", -20.0), while "a=b=c"
            // leaves "b=c", which parseNumber rejects. The id is not checked against the parameter
            // table here.
            if (! value || ! value->contains ("="))
                return "--set takes ID=VALUE, for example --set threshold=-20";
            const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value->fromFirstOccurrenceOf ("=", false, false).trim();
            const auto number = parseNumber (text);
            if (! number)
                return "the value of " + id + " is not a number: \"" + text + "\"";
            options.parameterSettings.emplace_back (id, *number);
        }
        else if (argument == "--automate")
        {
            const auto value = nextValue();
            const auto usage = juce::String ("--automate takes ID=FROM:TO, for example --automate ratio=0:10");
            if (! value || ! value->contains ("=") || ! value->contains (":"))
                return usage;
            const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();
            // Splits the range at its first ':'. "ratio=0:10" gives from 0 and to 10. Negative
            // ends work ("-10:-2"), and "1:2:3" fails because "2:3" is not a number.
            const auto range = value->fromFirstOccurrenceOf ("=", false, false);
            const auto from = parseNumber (range.upToFirstOccurrenceOf (":", false, false));
            const auto to = parseNumber (range.fromFirstOccurrenceOf (":", false, false));
            if (! from || ! to)
                return usage;
            options.automations.push_back ({ id, *from, *to });
        }
        else if (argument == "--demo-seconds")
        {
            const auto value = nextValue();
            const auto seconds = value ? parseNumber (*value) : std::nullopt;
            // The upper bound is 86400 seconds, one day.
            if (! seconds || *seconds <= 0.0 || *seconds > 24.0 * 3600.0)
                return "--demo-seconds takes a length in seconds, up to a day";
            options.demoSeconds = *seconds;
        }
        else if (argument == "--discard")
        {
            options.discardOutput = true;
        }
        else if (argument == "--bypass")
        {
            options.bypass = true;
        }
        else if (argument == "--keep-latency")
        {
            options.keepLatency = true;
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            return "unknown option " + argument;
        }
        else
        {
            options.inputPaths.add (argument);
        }
    }

    // These checks run after the loop, so they hold whatever order the options came in.
    if (options.discardOutput && options.outputPath.isNotEmpty())
        return "--discard writes nothing, so it takes no -o OUTPUT";
    // demoSeconds is above 0 only when --demo-seconds was given, since its default is 0 and the
    // option refuses values of 0 or less.
    if (options.demoSeconds > 0.0 && ! options.inputPaths.isEmpty())
        return "--demo-seconds sets the length of the built-in demo, not of an input file";
    // An output is required unless the run only shows help, lists presets or discards its output.
    if (! options.showHelp && ! options.listPresets && ! options.discardOutput && options.outputPath.isEmpty())
        return "no output file given (-o OUTPUT)";

    // An empty message tells the caller the command line is valid.
    return {};
}
