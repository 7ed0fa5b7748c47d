#pragma once

#include "BiquadDesign.h"

// The fixed filters of the colour stage, designed for a (2x oversampled) rate. The engine and the
// plain reference both build their filters from these.
namespace ColourFilters
{
// The tilt around the shaper: a broad +6 dB bell at 10 Hz...
BiquadCoefficients lowBell (double rate);
// ...and a +6 dB shelf at 10 kHz (held below 0.4 of the rate).
BiquadCoefficients highShelf (double rate);

// The band-passes around the harmonic tanh: 180 Hz to 1.8 kHz before it, 100 Hz to 3.5 kHz after
// it, each corner held below a share of the rate (lower at rates under 36 kHz).
struct HarmonicBands
{
    BiquadCoefficients highPassIn, lowPassIn, highPassOut, lowPassOut;
};
HarmonicBands harmonicBands (double rate);
} // namespace ColourFilters
