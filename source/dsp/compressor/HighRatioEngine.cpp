/*
 * Sets the high-ratio engine's one-pole coefficients for a sample rate and clears its states.
 */
#include "HighRatioEngine.h"

#include <algorithm>
#include <cmath>

using namespace HighRatioTuning;

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::prepare (double newSampleRate)
{
    // Rates below 1 are raised to 1. The coefficients of both engines are computed, so switching
    // engine mid-stream needs no recalculation.
    sampleRate = std::max (newSampleRate, 1.0);
    ninetyNineDriveRise = onePole (ninetyNine.driveRiseSeconds);
    ninetyNineTransientDecay = onePole (ninetyNine.transientDecaySeconds);
    ninetyNinePushRise = onePole (ninetyNine.pushRiseSeconds);
    ninetyNinePushFall = onePole (ninetyNine.pushFallSeconds);
    allInDriveRise = onePole (allIn.driveRiseSeconds);
    allInTransientDecay = onePole (allIn.transientDecaySeconds);
    allInPushRise = onePole (allIn.pushRiseSeconds);
    allInPushFall = onePole (allIn.pushFallSeconds);
    reset();
}

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::reset()
{
    drive = transientHold = push = holdCounter = previousDetector = 0.0f;
}

// The two kernel sets are instantiated here because prepare and reset are defined only in this
// file.
template class BasicHighRatioEngine<MathKernels::Library>;
template class BasicHighRatioEngine<MathKernels::Fast>;
