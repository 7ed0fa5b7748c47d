#pragma once

// The colour stage's controls (gain reduction, harm, attack) arrive once per base-rate sample and
// are read on the oversampled grid.
namespace ColourControls
{
// Writes length values, for oversampled samples start to start + length - 1, the way a
// sample-by-sample loop interpolates: value k plus the step to value k + 1 times the fraction
// m - k, with m = i / samplesPerControl, k clamped to the last control.
void interpolate (const float* values, int numControls, int samplesPerControl, int start, int length, float* out);
} // namespace ColourControls
