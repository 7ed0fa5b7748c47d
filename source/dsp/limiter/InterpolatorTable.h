#pragma once

#include "LimiterConstants.h"

#include <array>

// The limiter's true-peak interpolator: a Kaiser-windowed sinc of 129 taps in eight phases (eighths
// of a sample), each phase scaled to unity gain at DC. Tap-major: table[k][p] is tap k - 64 of
// phase p. The engine's detector and the plain reference engine both apply it.
using InterpolatorTable = std::array<std::array<double, LimiterConstants::phases>, LimiterConstants::filterLength>;

InterpolatorTable designInterpolatorTable();
