#include "ColourFilters.h"

#include <algorithm>

namespace
{
constexpr double tiltGainDb = 6.0;
constexpr double lowBellHz = 10.0;
constexpr double lowBellQ = 0.15;
constexpr double highShelfHz = 10000.0;
constexpr double highShelfShareOfRate = 0.4; // the shelf's corner stays below 0.4 of the rate...
constexpr double lowestHighShelfHz = 2.0;    // ...and above 2 Hz

// A corner of the harmonic band-passes, held below a share of the rate.
struct BandCorner
{
    double hz, shareOfRate;
};

constexpr BandCorner highPassInCorner { 180.0, 0.1 };
constexpr BandCorner lowPassInCorner { 1800.0, 0.2 };
constexpr BandCorner highPassOutCorner { 100.0, 0.05 };
constexpr BandCorner lowPassOutCorner { 3500.0, 0.3 };
constexpr double lowestBandRate = 100.0; // the band-passes are designed for at least this rate

double cornerHz (BandCorner corner, double rate)
{
    return std::min (corner.shareOfRate * rate, corner.hz);
}
} // namespace

namespace ColourFilters
{
BiquadCoefficients lowBell (double rate)
{
    return BiquadDesign::peakingBell (lowBellHz, tiltGainDb, lowBellQ, rate);
}

BiquadCoefficients highShelf (double rate)
{
    const double corner = std::max (lowestHighShelfHz, std::min (highShelfShareOfRate * rate, highShelfHz));
    return BiquadDesign::highShelf (corner, tiltGainDb, rate);
}

HarmonicBands harmonicBands (double rate)
{
    const double r = std::max (rate, lowestBandRate);
    return { BiquadDesign::butterworthHighPass (cornerHz (highPassInCorner, r), r),
             BiquadDesign::butterworthLowPass (cornerHz (lowPassInCorner, r), r),
             BiquadDesign::butterworthHighPass (cornerHz (highPassOutCorner, r), r),
             BiquadDesign::butterworthLowPass (cornerHz (lowPassOutCorner, r), r) };
}
} // namespace ColourFilters
