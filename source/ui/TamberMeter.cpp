/*
 * Draws vertical LED bars by showing a pre-drawn segment column dimmed in full, then drawing it
 * again at full opacity, clipped to the lit part. setLevels stores two values and repaints only
 * when one moves by at least 0.001 dB, and setChannelCount repaints only on a real change. One
 * channel gives a single centred bar at most 16 px wide. Otherwise up to two fixed-width bars are
 * drawn. Level bars light upward from the bottom. Gain-reduction bars light downward from the top,
 * on a three-part scale that gives the first few decibels more room.
 */
#include "TamberMeter.h"

#include "dsp/MeterScale.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float levelChangeThreshold = 0.001f; // dB; an idle meter must never repaint

constexpr float singleBarMaxWidth = 16.0f;
constexpr float barWidth = 12.0f;
constexpr float barGap = 8.0f;
constexpr float barCornerSize = 3.0f;
const juce::Colour barBoxColour { 0xeb050606 };
const juce::Colour barOutlineColour { 0x1fffffff };
constexpr float unlitOpacity = 0.16f;

constexpr float levelFullBarDb = 6.0f; // a level bar is fully lit from here up
constexpr float firstThirdEndDb = 5.0f;
constexpr float secondThirdEndDb = 12.0f;
constexpr float reductionFullBarDb = 24.0f;
} // namespace

float TamberMeter::levelBarFraction (float levelDb)
{
    // NaN would pass the limits and light an undefined part of the bar.
    if (std::isnan (levelDb))
        return 0.0f;
    // The result is 0 at the scale's floor and 1 at +6 dBFS, linear in between and clamped outside
    // that range.
    return std::clamp ((levelDb - MeterScale::levelFloorDb) / (levelFullBarDb - MeterScale::levelFloorDb), 0.0f, 1.0f);
}

float TamberMeter::reductionBarFraction (float reductionDb)
{
    // Reduction above 24 dB still fills exactly the whole bar. For example, 8.5 dB falls in the
    // middle third and gives (8.5 − 5) / 7 × 1/3 + 1/3 = 0.5.
    const float g = std::min (MeterScale::sanitiseReduction (reductionDb), reductionFullBarDb);
    constexpr float third = 1.0f / 3.0f;

    if (g <= firstThirdEndDb)
        return g / firstThirdEndDb * third;
    if (g <= secondThirdEndDb)
        return (g - firstThirdEndDb) / (secondThirdEndDb - firstThirdEndDb) * third + third;
    return (g - secondThirdEndDb) / (reductionFullBarDb - secondThirdEndDb) * third + 2.0f * third;
}

TamberMeter::TamberMeter (int kindOfMeter) : kind (kindOfMeter) {}

TamberMeter::~TamberMeter() = default;

void TamberMeter::setChannelCount (int newChannelCount)
{
    if (newChannelCount == channelCount)
        return;

    channelCount = newChannelCount;
    repaint();
}

void TamberMeter::setLevels (float bar0, float bar1)
{
    // Only reduction values are sanitised here. A NaN level is turned into an unlit bar by
    // levelBarFraction when the meter paints.
    if (kind == gainReduction)
    {
        bar0 = MeterScale::sanitiseReduction (bar0);
        bar1 = MeterScale::sanitiseReduction (bar1);
    }

    // Both bars must stay within the threshold to skip the repaint, so a change in either one
    // repaints both.
    if (std::abs (levels[0] - bar0) < levelChangeThreshold && std::abs (levels[1] - bar1) < levelChangeThreshold)
        return;

    levels = { bar0, bar1 };
    repaint();
}

float TamberMeter::litFraction (float value) const
{
    return kind == gainReduction ? reductionBarFraction (value) : levelBarFraction (value);
}

void TamberMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (channelCount == 1)
    {
        // A mono meter shows only the first stored value.
        const float singleWidth = std::min (width, singleBarMaxWidth);
        paintBar (g, { (width - singleWidth) / 2.0f, 0.0f, singleWidth, height }, levels[0]);
        return;
    }

    // levels holds two values, so more bars than that have nothing to show.
    const int bars = std::min (barCount, (int) levels.size());
    // Two bars take 2 × 12 + 8 = 32 px. In a 32 px wide meter they start at x = 0 and x = 20.
    const float totalWidth = (float) bars * barWidth + (float) (bars - 1) * barGap;

    for (int i = 0; i < bars; ++i)
        paintBar (g, { width / 2.0f - totalWidth / 2.0f + (barWidth + barGap) * (float) i, 0.0f, barWidth, height },
                  levels[(size_t) i]);
}

void TamberMeter::paintBar (juce::Graphics& g, juce::Rectangle<float> area, float value) const
{
    g.setColour (barBoxColour);
    g.fillRoundedRectangle (area, barCornerSize);
    g.setColour (barOutlineColour);
    g.drawRoundedRectangle (area, barCornerSize, 1.0f);

    const auto& column = kind == gainReduction ? shortImage : longImage;
    // Without a column image, only the empty box and its outline are drawn.
    if (! column.isValid())
        return;

    // The whole column is drawn faintly first, so unlit segments stay visible.
    g.setOpacity (unlitOpacity);
    g.drawImage (column, area);
    g.setOpacity (1.0f);

    const float fraction = litFraction (value);
    if (fraction <= 0.0f)
        return;

    const float litHeight = fraction * area.getHeight();
    // Reduction bars are lit from the top edge downward, and level bars from the bottom edge
    // upward.
    const float litTop = kind == gainReduction ? area.getY() : area.getBottom() - litHeight;

    // The saved state restores the clip once this bar is done, so the next bar is not cut by this
    // clip.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::roundToInt (area.getX()), juce::roundToInt (litTop),
                        juce::roundToInt (area.getWidth()), juce::roundToInt (litHeight));
    g.drawImage (column, area);
}
