#include "EngineColour.h"

namespace
{
constexpr EngineColour engineColours[] = {
    // tanh gain, tanh blend, edge by drive, edge base, bite base, bite by drive
    { 0.72f, 0.48f, 0.0f, 0.75f, 0.16f, 0.0f },  // standard
    { 0.76f, 0.58f, 0.08f, 0.8f, 0.15f, 0.12f }, // "99:1"
    { 0.82f, 0.78f, 0.22f, 1.08f, 0.28f, 0.2f }, // "ALL IN"
};
} // namespace

EngineColour EngineColour::forRatioMode (RatioMode ratioMode)
{
    return engineColours[engineIndex (ratioMode)];
}
