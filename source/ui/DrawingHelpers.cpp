/*
 * Draws the panel's captions and its dark text screens from one set of shared colours, sizes and
 * alphas, and builds their fonts with either the JUCE 8 FontOptions API or the older Font API.
 * Every drawing call multiplies its colours' alpha by the caller's alpha, so a whole control can
 * be faded at once. drawScreen paints the body, then a shadow line, then an outline, and only then
 * any text.
 */
#include "DrawingHelpers.h"

#include "dsp/maths/FloatComparison.h"

namespace
{
const juce::Colour captionColour = juce::Colours::white;
constexpr float captionAlpha = 0.78f;
constexpr float captionHeight = 12.0f;
constexpr float captionKerning = 0.08f;

constexpr juce::uint8 screenBodyRed = 0x08;
constexpr juce::uint8 screenBodyGreen = 0x09;
constexpr juce::uint8 screenBodyBlue = 0x09;
constexpr float screenBodyAlphaByte = 228.0f;
constexpr float screenCornerSize = 4.0f;
constexpr float screenShadowInset = 2.0f;
constexpr float screenShadowAlpha = 0.55f;
constexpr float screenOutlineAlpha = 0.18f;

const juce::Colour amber { 0xfff3d267 };
const juce::Colour cream { 0xffffefbc };
constexpr float normalTextAlpha = 0.9f;
constexpr float brightTextAlpha = 0.8f;
constexpr float normalTextHeight = 14.0f;
constexpr float normalTextKerning = 0.06f;
constexpr float brightTextHeight = 16.0f;

void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // Keeps the text on a single centred line, in the area rounded to whole pixels.
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.0f);
}
} // namespace

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
#if JUCE_MAJOR_VERSION >= 8
    // With no typeface this falls back to the default plain font at the given height. Kerning is
    // applied only when it is not exactly zero.
    auto options = juce::FontOptions (height, juce::Font::plain);
    if (typeface != nullptr)
        options = juce::FontOptions (typeface).withHeight (height);
    if (! exactlyEqual (kerning, 0.0f))
        options = options.withKerningFactor (kerning);
    return juce::Font (options);
#else
    // The Font built from a typeface takes no height, so the height is set afterwards on both
    // paths.
    auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font (height, juce::Font::plain);
    font.setHeight (height);
    if (! exactlyEqual (kerning, 0.0f))
        font.setExtraKerningFactor (kerning);
    return font;
#endif
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                const juce::Typeface::Ptr& typeface, float alpha)
{
    g.setColour (captionColour.withAlpha (captionAlpha * alpha));
    g.setFont (makeFont (typeface, captionHeight, captionKerning));
    // Captions are always drawn in upper case, whatever case the caller passes.
    drawCentredLine (g, text.toUpperCase(), area);
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                 const juce::Typeface::Ptr& typeface, float alpha, bool bright)
{
    // The body alpha is a byte scaled by the caller's alpha and clamped to 0 to 255 so it cannot
    // wrap. For example, alpha 0.5 gives 114, and alpha 1.2 gives 274, which is clamped to 255.
    const auto bodyAlpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (screenBodyAlphaByte * alpha));
    g.setColour (juce::Colour (screenBodyRed, screenBodyGreen, screenBodyBlue, bodyAlpha));
    g.fillRoundedRectangle (area, screenCornerSize);

    g.setColour (juce::Colours::black.withAlpha (screenShadowAlpha * alpha));
    g.drawLine (area.getX() + screenShadowInset, area.getY() + screenShadowInset,
                area.getRight() - screenShadowInset, area.getY() + screenShadowInset, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (screenOutlineAlpha * alpha));
    g.drawRoundedRectangle (area, screenCornerSize, 1.0f);

    // An empty text still leaves the screen's body, shadow and outline drawn.
    if (text.isEmpty())
        return;

    // Bright text is cream at 16 px with no kerning. Normal text is amber at 14 px with kerning.
    g.setColour (bright ? cream.withAlpha (brightTextAlpha * alpha) : amber.withAlpha (normalTextAlpha * alpha));
    g.setFont (bright ? makeFont (typeface, brightTextHeight, 0.0f)
                      : makeFont (typeface, normalTextHeight, normalTextKerning));
    drawCentredLine (g, text, area);
}
