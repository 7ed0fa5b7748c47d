/*
 * Formats a render's results three ways: as a text summary, as a JSON object or array, and as a
 * batch table. Shared helpers show values that are not finite as "-inf" in text and as null in
 * JSON. The columns table drives both the table's headings and its rows, so adding an entry there
 * extends both.
 */
#include "RenderReport.h"

#include <cmath>

namespace
{
// Decibel figures in the JSON keep a thousandth of a dB, far finer than any meter here can tell,
// and the real-time factor a tenth, finer than two runs on a shared machine agree. (Steps per
// unit: dividing by them gives the double nearest the rounded figure, which prints as typed.)
constexpr double jsonDecibelStepsPerDb = 1000.0;
constexpr double jsonRealTimeFactorStepsPerUnit = 10.0;

// Prints two decimals, or "-inf" for a value that is not finite.
juce::String formatDb (double decibels, const char* unit)
{
    return (std::isfinite (decibels) ? juce::String (decibels, 2) : juce::String ("-inf")) + " " + unit;
}

// Rounds to the nearest step: with 1000 steps, -14.23456 becomes -14235 / 1000 = -14.235. A value
// that is not finite becomes a void var, which JSON writes as null.
juce::var jsonNumber (double value, double stepsPerUnit)
{
    if (! std::isfinite (value))
        return {};
    return std::round (value * stepsPerUnit) / stepsPerUnit;
}

juce::var jsonDecibels (double decibels)
{
    return jsonNumber (decibels, jsonDecibelStepsPerDb);
}

// A processing time of zero gives 0 instead of a division by zero. For example, 60 s of audio
// processed in 2 s gives 30.
double realTimeFactor (const OfflineRenderer::Summary& summary)
{
    return summary.processingSeconds > 0.0 ? summary.audioSeconds / summary.processingSeconds : 0.0;
}

// Lets an absent output, preset or error show as null instead of an empty string.
juce::var textOrNull (const juce::String& text)
{
    return text.isEmpty() ? juce::var() : juce::var (text);
}

juce::var streamJson (const LoudnessMeter::Reading& reading)
{
    // The var returned holds the reference-counted object, so no delete is needed.
    auto* stream = new juce::DynamicObject();
    stream->setProperty ("integratedLufs", jsonDecibels (reading.integratedLufs));
    stream->setProperty ("loudnessRangeLu", jsonDecibels (reading.loudnessRangeLu));
    stream->setProperty ("truePeakDbtp", jsonDecibels (LoudnessMeter::decibels (reading.truePeak)));
    stream->setProperty ("samplePeakDbfs", jsonDecibels (LoudnessMeter::decibels (reading.samplePeak)));
    return stream;
}

// The table's columns: a title over one or two sub-columns, and how to print a report's figures.
struct Column
{
    const char* title;
    const char* unit;
    // A null input marks a column measured only after processing; it then gets one sub-column
    // instead of two.
    double (*input) (const OfflineRenderer::Summary&);
    double (*output) (const OfflineRenderer::Summary&);
};

// Each lambda captures nothing, so it converts to the plain function pointer that Column stores.
const Column columns[] = {
    { "sample peak", "dBFS", [] (const auto& s) { return LoudnessMeter::decibels (s.input.samplePeak); },
      [] (const auto& s) { return LoudnessMeter::decibels (s.output.samplePeak); } },
    { "true peak", "dBTP", [] (const auto& s) { return LoudnessMeter::decibels (s.input.truePeak); },
      [] (const auto& s) { return LoudnessMeter::decibels (s.output.truePeak); } },
    { "loudness", "LUFS", [] (const auto& s) { return s.input.integratedLufs; },
      [] (const auto& s) { return s.output.integratedLufs; } },
    { "range", "LU", [] (const auto& s) { return s.input.loudnessRangeLu; },
      [] (const auto& s) { return s.output.loudnessRangeLu; } },
    { "max GR", "dB", nullptr, [] (const auto& s) { return (double) s.largestGainReductionDb; } },
};

constexpr int figureWidth = 8; // "-100.00" and a space
constexpr const char* columnGap = "  ";

juce::String figure (double value)
{
    // Right-aligns the figure in figureWidth characters; a longer figure is not cut.
    return (std::isfinite (value) ? juce::String (value, 2) : juce::String ("-inf")).paddedLeft (' ', figureWidth);
}

juce::String pad (const juce::String& text, int width)
{
    // Pads on the right to width; text that is longer already is left as it is.
    return text + juce::String::repeatedString (" ", juce::jmax (0, width - text.length()));
}
} // namespace

juce::String RenderReport::summaryText() const
{
    // Only a report whose render succeeded may be summarised; the assertion checks this in debug
    // builds alone.
    jassert (summary.has_value());
    const auto& s = *summary;
    juce::String text;
    text << "input:               " << inputName << "\n"
         << "output:              " << (outputName.isEmpty() ? juce::String ("(discarded)") : outputName) << "\n";
    if (preset.isNotEmpty())
        text << "preset:              " << preset << "\n";
    text << "length:              " << juce::String (s.audioSeconds, 2) << " s at " << juce::String (sampleRate, 0) << " Hz\n"
         << "input peak:          " << formatDb (LoudnessMeter::decibels (s.input.samplePeak), "dBFS") << "\n"
         << "input true peak:     " << formatDb (LoudnessMeter::decibels (s.input.truePeak), "dBTP") << "\n"
         << "input loudness:      " << formatDb (s.input.integratedLufs, "LUFS") << ", range "
         << formatDb (s.input.loudnessRangeLu, "LU") << "\n"
         << "output peak:         " << formatDb (LoudnessMeter::decibels (s.output.samplePeak), "dBFS") << "\n"
         << "output true peak:    " << formatDb (LoudnessMeter::decibels (s.output.truePeak), "dBTP") << "\n"
         << "output loudness:     " << formatDb (s.output.integratedLufs, "LUFS") << ", range "
         << formatDb (s.output.loudnessRangeLu, "LU") << "\n"
         << "latency:             " << s.latencySamples << " samples ("
         << juce::String (1000.0 * s.latencySamples / sampleRate, 2) << " ms)\n"
         << "max gain reduction:  " << juce::String (s.largestGainReductionDb, 2) << " dB\n"
         << "real-time factor:    " << juce::String (realTimeFactor (s), 1) << "x\n";
    return text;
}

juce::var RenderReport::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("inputFile", inputName);
    object->setProperty ("outputFile", textOrNull (outputName));
    object->setProperty ("preset", textOrNull (preset));
    // A failed report still carries its names and error, but none of the measured fields.
    if (summary)
    {
        const auto& s = *summary;
        object->setProperty ("sampleRate", sampleRate);
        object->setProperty ("lengthSeconds", s.audioSeconds);
        object->setProperty ("input", streamJson (s.input));
        object->setProperty ("output", streamJson (s.output));
        object->setProperty ("latencySamples", s.latencySamples);
        object->setProperty ("largestGainReductionDb", jsonDecibels (s.largestGainReductionDb));
        object->setProperty ("realtimeFactor", jsonNumber (realTimeFactor (s), jsonRealTimeFactorStepsPerUnit));
    }
    object->setProperty ("error", textOrNull (error));
    return object;
}

juce::var RenderReport::toJson (const std::vector<RenderReport>& reports)
{
    juce::Array<juce::var> array;
    for (const auto& report : reports)
        array.add (report.toJson());
    return array;
}

juce::String RenderReport::table (const std::vector<RenderReport>& reports)
{
    // Starts at the width of the "file" heading and widens for the longest file name (not the full
    // path), then adds two spaces of gap.
    int nameWidth = 4; // "file"
    for (const auto& report : reports)
        nameWidth = juce::jmax (nameWidth, juce::File (report.inputName).getFileName().length());
    nameWidth += 2;

    // A column before and after processing has its unit in the title, "in" and "out" below it.
    juce::String titles = pad ({}, nameWidth), subtitles = pad ("file", nameWidth);
    for (const auto& column : columns)
    {
        const bool beforeAndAfter = column.input != nullptr;
        if (beforeAndAfter)
        {
            // A two-part title spans both sub-columns (16 characters), right-aligned over "in" and
            // "out".
            titles << (juce::String (column.title) + " " + column.unit).paddedLeft (' ', 2 * figureWidth) << columnGap;
            subtitles << juce::String ("in").paddedLeft (' ', figureWidth) << juce::String ("out").paddedLeft (' ', figureWidth) << columnGap;
        }
        else
        {
            titles << juce::String (column.title).paddedLeft (' ', figureWidth) << columnGap;
            subtitles << juce::String (column.unit).paddedLeft (' ', figureWidth) << columnGap;
        }
    }

    juce::String text;
    // trimEnd drops the trailing column gap from each heading line; rows get the same treatment
    // below.
    text << titles.trimEnd() << "\n" << subtitles.trimEnd() << "\n";
    for (const auto& report : reports)
    {
        auto row = pad (juce::File (report.inputName).getFileName(), nameWidth);
        // A failed render prints its error in place of the figures.
        if (! report.summary)
        {
            text << row << "failed: " << report.error << "\n";
            continue;
        }
        for (const auto& column : columns)
        {
            // The input figure, then the output figure, then the gap, in the same order as the
            // sub-column headings.
            if (column.input != nullptr)
                row << figure (column.input (*report.summary));
            row << figure (column.output (*report.summary)) << columnGap;
        }
        text << row.trimEnd() << "\n";
    }
    return text;
}
