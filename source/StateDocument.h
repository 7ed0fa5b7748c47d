#pragma once

#include "Parameters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

// The settings document: read from host blobs, preset files and the embedded factory presets.
// All of these come from outside the instance, so every reader bounds the text before JUCE's
// recursive XML parser sees it, and returns nullptr for anything it will not accept.
namespace StateDocument
{
// The type of the document's root, the parameter tree's type.
inline const juce::Identifier rootType { "PARAMETERS" };

// The document inside a blob written by juce::AudioProcessor::copyXmlToBinary.
std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes);

// The document in a preset file: UTF-8 with or without a byte-order mark, or UTF-16 with one.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// The document in numBytes of UTF-8 text; a zero byte ends the text early.
std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t numBytes);

// A stored parameter value as a number, read without JUCE's number parser, whose exponent count
// overflows an int on a long exponent ("1e10052587891") and which reads "nan" and "inf" as such.
// As in JUCE, leading blanks and a '+' are skipped, the number ends where the text stops being
// one, and a text that does not start with a number reads as 0. A number too small for a double
// reads as 0. Nothing for "nan", "inf" and numbers too large for a double: no usable value.
std::optional<double> readNumber (const juce::var& value);

// Prepares a state tree for AudioProcessorValueTreeState::replaceState so that every parameter
// ends up with a defined, finite value: the first child carrying a parameter's id decides it, later
// ones are removed; a value that is missing or not a finite number becomes the default; a
// parameter without a child gets one holding its default, so the next save writes every value;
// every value is brought into its parameter's range and onto its grid, as the parameter will hold it.
void resolveParameters (juce::ValueTree& state);

// The values a state tree gives the parameters, in host order, resolved as a restore resolves them.
Parameters::Values parameterValues (const juce::ValueTree& document);
} // namespace StateDocument
