#pragma once

// The coefficients of a second-order section, with a0 normalised to 1.
struct BiquadCoefficients
{
    double b0, b1, b2, a1, a2;
};

// Second-order designs in double precision.
namespace BiquadDesign
{
BiquadCoefficients butterworthHighPass (double cornerHz, double sampleRate);
BiquadCoefficients butterworthLowPass (double cornerHz, double sampleRate);

// The audio-EQ-cookbook peaking equaliser.
BiquadCoefficients peakingBell (double centreHz, double gainDb, double q, double sampleRate);

// The audio-EQ-cookbook high shelf, with alpha = sin(w0).
BiquadCoefficients highShelf (double cornerHz, double gainDb, double sampleRate);
} // namespace BiquadDesign
