/*
 * Runs the harmonic generator: prepare loads the four band-limiting biquads for the sample rate
 * and clears them, and process passes one sample through the input band-pass, the tanh products
 * and the output band-pass.
 */
#include "HarmonicGlue.h"

#include "ColourFilters.h"

#include <cmath>

using ColourConstants::harmonicAsymmetry;
using ColourConstants::harmonicDrive;

// slopeNormaliser inverts the shifted tanh's slope at zero, drive·(1 - tanh²(asymmetry)), so
// subtracting s cancels the linear part.
HarmonicGlue::HarmonicGlue()
    : dcOffset (std::tanh (harmonicAsymmetry)),
      slopeNormaliser (1.0 / (harmonicDrive * (1.0 - std::tanh (harmonicAsymmetry) * std::tanh (harmonicAsymmetry))))
{
}

void HarmonicGlue::prepare (double sampleRate)
{
    const auto bands = ColourFilters::harmonicBands (sampleRate);
    filters.highPassIn.setCoefficients (bands.highPassIn);
    filters.lowPassIn.setCoefficients (bands.lowPassIn);
    filters.highPassOut.setCoefficients (bands.highPassOut);
    filters.lowPassOut.setCoefficients (bands.lowPassOut);
    reset();
}

void HarmonicGlue::reset()
{
    filters.highPassIn.reset();
    filters.lowPassIn.reset();
    filters.highPassOut.reset();
    filters.lowPassOut.reset();
}

double HarmonicGlue::process (double x) noexcept
{
    const double s = bandLimitInput (x);
    return bandLimitOutput (distortionProducts (s, std::tanh (harmonicDrive * s)));
}
