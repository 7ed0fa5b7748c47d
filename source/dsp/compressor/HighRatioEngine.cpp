#include "HighRatioEngine.h"

#include <algorithm>
#include <cmath>

using namespace HighRatioTuning;

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    exponentPerSecond = -std::log2 (std::exp (1.0)) / sampleRate;
    exponentPerMs = 1000.0 * exponentPerSecond;
    ninetyNineDriveRise = onePole (ninetyNineTuning.driveRiseSeconds);
    ninetyNineTransientDecay = onePole (ninetyNineTuning.transientDecaySeconds);
    ninetyNinePushRise = onePole (ninetyNineTuning.pushRiseSeconds);
    ninetyNinePushFall = onePole (ninetyNineTuning.pushFallSeconds);
    allInDriveRise = onePole (allInTuning.driveRiseSeconds);
    allInTransientDecay = onePole (allInTuning.transientDecaySeconds);
    allInPushRise = onePole (allInTuning.pushRiseSeconds);
    allInPushFall = onePole (allInTuning.pushFallSeconds);
    reset();
}

template <typename Kernels>
void BasicHighRatioEngine<Kernels>::reset()
{
    drive = transientHold = push = holdCounter = previousDetector = 0.0f;
}

template class BasicHighRatioEngine<MathKernels::Library>;
template class BasicHighRatioEngine<MathKernels::Fast>;
