/*
 * Renders the editor's background as one image: a brushed, shaded panel face is written pixel by
 * pixel first, then everything else is drawn over it through a juce::Graphics in a fixed order.
 * That order runs edges, maker mark, recesses, dividers, knob wells and scales, meter wells and dB
 * scales, name plate, screws, so later items cover earlier ones. Knob wells, screen seats, meter
 * recesses and scale labels take their positions from the editor's layout tables and KnobGeometry,
 * so the printing lines up with the controls the editor paints on top. The two meter mapping
 * functions decide where each dB label lands.
 */
#include "PanelArt.h"

#include "ArtPalette.h"
#include "KnobArt.h"
#include "Shading.h"

#include "ui/EditorLayout.h"
#include "ui/KnobGeometry.h"

#include <cmath>

namespace PanelArt
{
namespace
{
using ArtPalette::print;

// Splits the face into a header band and the main body; both the face shading and the header
// groove in drawEdges use it.
constexpr int headerHeight = 44;
// Horizontal gap from the meter's edge to its labels.
constexpr float meterLabelGap = 9.0f; // from the meter to its scale, past the well's rim
const juce::Rectangle<float> namePlate { 444.0f, 192.0f, 456.0f, 94.0f };
// One screw near each corner of the panel.
const juce::Point<float> panelScrews[] { { 22.0f, 66.0f }, { 22.0f, 278.0f }, { 1386.0f, 66.0f }, { 1386.0f, 278.0f } };
// Engraved lines between the sections: input, dynamics, colour, output, metering.
struct Divider
{
    float x, top, bottom;
};
// The second divider stops at 176 instead of 294, leaving the lower middle open for the name
// plate.
const Divider dividers[] { { 158.0f, 54.0f, 294.0f }, { 670.0f, 54.0f, 176.0f }, { 918.0f, 54.0f, 294.0f },
                           { 1172.0f, 54.0f, 294.0f } };

// How each knob's scale is divided: continuous controls get tenths, stepped ones a tick per
// step. The knob's place and size come from the editor's table; this list is the drawing order.
struct KnobScale
{
    // Indexes controlPlaces, which supplies the knob's bounds and kind.
    Parameters::Index parameter;
    // Ticks drawn are divisions + 1, since both ends get one: ratio's 10 gives 11 ticks, release's
    // 7 gives 8.
    int divisions;
    bool stepped;      // every tick marks a position the knob clicks into
    bool centreDetent; // a bipolar control marks its centre in amber
};

// Order only sets which knob's well and scale paint over a neighbour's; each entry also gets a
// screen seat.
const KnobScale knobScales[] {
    { Parameters::threshold, 10, false, false },
    { Parameters::attack, 10, false, false },
    { Parameters::ratio, 10, true, false }, // 11 ratio steps
    { Parameters::release, 7, true, false }, // 8 release steps
    { Parameters::makeup, 10, false, true },
    { Parameters::sidechainHp, 10, false, false },
    { Parameters::harm, 10, false, false },
    { Parameters::mix, 10, false, false },
    { Parameters::detector, 1, true, false },
    { Parameters::sync, 1, true, false },
    { Parameters::wide, 10, false, false },
};

// Linear from -60 dB at the bottom to +6 dB at the top over 66 dB; with a 132-pixel meter, 0 dB
// sits 60 / 66 * 132 = 120 pixels above the bottom.
float levelMeterY (const juce::Rectangle<int>& meter, float db)
{
    return (float) meter.getBottom() - (db + 60.0f) / 66.0f * (float) meter.getHeight();
}

float reductionMeterY (const juce::Rectangle<int>& meter, float db)
{
    // Three equal thirds of the height, top down: 0 to 5 dB, 5 to 12 dB, 12 to 24 dB. For 8 dB: (8
    // - 5) / 21 + 1/3 = 10/21 ≈ 0.48 of the height; past 24 dB the fraction exceeds 1.
    const float fraction = db <= 5.0f ? db / 15.0f : db <= 12.0f ? (db - 5.0f) / 21.0f + 1.0f / 3.0f : (db - 12.0f) / 36.0f + 2.0f / 3.0f;
    return (float) meter.getY() + fraction * (float) meter.getHeight();
}

// --- surfaces --------------------------------------------------------------------------------

void paintBrushedFace (juce::Image& image)
{
    // Every pixel is written with alpha 1, so the transparent image from renderBackground ends up
    // fully opaque.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const float width = (float) image.getWidth();

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const bool header = y < headerHeight;
        // t runs from 0 at the top of each band towards 1 at its bottom: it brightens the header
        // towards its top and blends the body from panelFace to panelFaceLow.
        const float t = header ? (float) y / (float) headerHeight : (float) (y - headerHeight) / (float) (image.getHeight() - headerHeight);
        const auto base = header ? ArtPalette::headerFace.brighter (0.12f * (1.0f - t))
                                 : ArtPalette::panelFace.interpolatedWith (ArtPalette::panelFaceLow, t);

        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Grain runs left to right, as the face was brushed before anodising.
            const float grain = 0.05f * Shading::valueNoise2 ((float) x / 70.0f, (float) y * 0.8f, 3)
                                + 0.025f * Shading::valueNoise2 ((float) x / 9.0f, (float) y * 1.9f, 4);
            // Distance to the nearer side edge as a fraction of the width; the vignette darkens by
            // up to 10% only within the outer 18%.
            const float edge = std::min ((float) x, width - 1.0f - (float) x) / width;
            const float vignette = 0.9f + 0.1f * Shading::smoothstep (0.0f, 0.18f, edge);
            // The studio light falls from above the middle of the unit.
            const float centre = 1.0f - std::abs ((float) x / width - 0.5f) * 2.0f;
            // Up to a 16% boost at the top middle of the body, falling off downwards and towards
            // the sides; the header is left unlit.
            const float light = header ? 1.0f : 1.0f + 0.16f * (1.0f - t) * (0.4f + 0.6f * centre);
            const float gain = (1.0f + grain) * vignette * light;
            pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (base.getFloatRed() * gain, base.getFloatGreen() * gain,
                                                                      base.getFloatBlue() * gain, 1.0f));
        }
    }
}

void drawEdges (juce::Graphics& g, juce::Rectangle<float> panel)
{
    // The header sits in a groove; the face's edges are chamfered.
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    // A dark line under the header followed by a faint light line below it reads as a groove.
    g.fillRect (0.0f, (float) headerHeight, panel.getWidth(), 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, (float) headerHeight + 1.0f, panel.getWidth(), 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    // Light top edge and dark bottom, left and right edges give the chamfer.
    g.fillRect (0.0f, 0.0f, panel.getWidth(), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, panel.getBottom() - 1.0f, panel.getWidth(), 1.0f);
    g.fillRect (0.0f, 0.0f, 1.0f, panel.getHeight());
    g.fillRect (panel.getRight() - 1.0f, 0.0f, 1.0f, panel.getHeight());
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    g.setColour (ArtPalette::wellFloor);
    g.fillPath (shape);
    // The shadow is drawn after the floor fill, so it lies over the floor rather than under it.
    Shading::drawSoftShadow (g, shape, juce::Colours::black.withAlpha (0.95f), 5, { 0, 2 }, true);

    // The lower lip catches the light from above.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, area.getY(),
                                             juce::Colours::white.withAlpha (0.1f), 0.0f, area.getBottom(), false));
    // The gradient runs from dark at the top rim to faintly light at the bottom rim.
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

void drawEngravedLine (juce::Graphics& g, const Divider& d)
{
    // Both lines fade out at their ends.
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.0f), 0.0f, d.top, juce::Colours::black.withAlpha (0.0f), 0.0f, d.bottom, false);
    // The alpha ramps from 0 at both ends to full at 12% and 88% of the line's length.
    shade.addColour (0.12, juce::Colours::black.withAlpha (0.7f));
    shade.addColour (0.88, juce::Colours::black.withAlpha (0.7f));
    g.setGradientFill (shade);
    g.fillRect (d.x, d.top, 1.0f, d.bottom - d.top);

    // A faint light column one pixel to the right of the dark one makes the cut read as engraved.
    juce::ColourGradient light (juce::Colours::white.withAlpha (0.0f), 0.0f, d.top, juce::Colours::white.withAlpha (0.0f), 0.0f, d.bottom, false);
    light.addColour (0.12, juce::Colours::white.withAlpha (0.06f));
    light.addColour (0.88, juce::Colours::white.withAlpha (0.06f));
    g.setGradientFill (light);
    g.fillRect (d.x + 1.0f, d.top, 1.0f, d.bottom - d.top);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto head = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);
    juce::Path headPath;
    headPath.addEllipse (head);
    Shading::drawSoftShadow (g, headPath, juce::Colours::black.withAlpha (0.8f), 3, { 0, 1 }, false);

    juce::ColourGradient metal (juce::Colour (0xff9a9ea5), head.getX() + 2.0f, head.getY() + 1.0f,
                                juce::Colour (0xff1e2024), head.getRight() - 1.0f, head.getBottom(), false);
    metal.addColour (0.5, juce::Colour (0xff4d5056));
    g.setGradientFill (metal);
    g.fillPath (headPath);

    // A hex socket, turned to a different angle on each screw.
    const float angle = 0.37f * (centre.x + centre.y);
    juce::Path socket;
    socket.addPolygon (centre, 6, 2.6f, angle);
    g.setColour (juce::Colour (0xff060607));
    g.fillPath (socket);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (head.reduced (0.5f), 0.6f);
}

// --- printing --------------------------------------------------------------------------------

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void drawKnobScale (juce::Graphics& g, const KnobScale& scale)
{
    // The knob's pivot is its layout bounds' origin plus the frame pivot for its size; its radius
    // is the skirt radius scaled by how wide the frame is placed relative to
    // KnobGeometry::frameWidth.
    const auto& place = controlPlaces[scale.parameter];
    const bool small = place.kind == ControlKind::smallKnob;
    const auto centre = place.bounds.getPosition().toFloat() + KnobGeometry::pivotInKnob (small);
    const float placementScale = (float) (small ? KnobGeometry::smallFramePlacement : KnobGeometry::largeFramePlacement).getWidth()
                                 / (float) KnobGeometry::frameWidth;
    const float knobRadius = (small ? KnobArt::smallKnobRadius() : KnobArt::largeKnobRadius()) * placementScale;

    // The well the knob turns in.
    const auto well = juce::Rectangle<float> (2.0f * (knobRadius + 1.5f), 2.0f * (knobRadius + 1.5f)).withCentre (centre);
    juce::Path wellPath;
    wellPath.addEllipse (well);
    g.setColour (juce::Colour (0xff07080a));
    g.fillPath (wellPath);
    Shading::drawSoftShadow (g, wellPath, juce::Colours::black, 3, { 0, 2 }, true);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, well.getY(),
                                             juce::Colours::white.withAlpha (0.11f), 0.0f, well.getBottom(), false));
    g.strokePath (wellPath, juce::PathStrokeType (1.0f));

    // Ticks start 2 pixels outside the well, which itself sits 1.5 pixels outside the knob's
    // skirt.
    const float inner = knobRadius + 3.5f;
    const auto at = [&] (float proportion, float radius)
    {
        // Measured clockwise from straight up (x = sin, y = -cos), the same convention KnobShader
        // uses for the pointer, so each tick sits where the knob's pointer points at that
        // proportion.
        const float angle = juce::degreesToRadians (KnobGeometry::sweepStartDegrees + KnobGeometry::sweepDegrees * proportion);
        return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
    };

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, juce::degreesToRadians (KnobGeometry::sweepStartDegrees),
                       juce::degreesToRadians (KnobGeometry::sweepStartDegrees + KnobGeometry::sweepDegrees), true);
    g.setColour (print.withAlpha (0.16f));
    g.strokePath (arc, juce::PathStrokeType (1.0f));

    for (int i = 0; i <= scale.divisions; ++i)
    {
        const float proportion = (float) i / (float) scale.divisions;
        const bool end = i == 0 || i == scale.divisions;
        // Only an even division count has a centre tick; with 7 or 1 divisions no tick is the
        // centre.
        const bool centreTick = 2 * i == scale.divisions;
        // A stepped scale makes every tick major, so each click position prints as strongly as the
        // ends.
        const bool major = end || centreTick || scale.stepped;
        const float outer = inner + (major ? 4.0f : 2.5f);

        // Only makeup sets centreDetent, so its tick 5 of 10 is drawn in amber.
        g.setColour (centreTick && scale.centreDetent ? ArtPalette::amber.withAlpha (0.95f)
                                                      : print.withAlpha (major ? 0.78f : 0.42f));
        const auto from = at (proportion, inner);
        const auto to = at (proportion, outer);
        g.drawLine ({ from, to }, major ? 1.6f : 1.1f);
    }
}

void drawScreenSeat (juce::Graphics& g, juce::Rectangle<int> knob)
{
    // screenArea is relative to the knob's bounds, so it is shifted by the knob's position before
    // the seat's shadow is drawn.
    const auto screen = (KnobGeometry::screenArea + knob.getPosition()).toFloat();
    juce::Path seat;
    seat.addRoundedRectangle (screen.expanded (1.0f), 5.0f);
    Shading::drawSoftShadow (g, seat, juce::Colours::black.withAlpha (0.8f), 4, { 0, 1 }, false);
}

void drawLevelScale (juce::Graphics& g, const ArtFonts& fonts, const juce::Rectangle<int>& meter, bool labelsOnLeft)
{
    const float marks[] { 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -60.0f };
    constexpr float labelWidth = 25.0f;
    // Labels sit to the left for the input meter and to the right for the output meter, justified
    // towards the meter.
    const float labelX = labelsOnLeft ? (float) meter.getX() - meterLabelGap - labelWidth : (float) meter.getRight() + meterLabelGap;

    for (const float db : marks)
    {
        // Only positive marks get a "+" and amber colour; the cast to int is exact because every
        // mark is a whole number.
        const auto text = db > 0.0f ? "+" + juce::String ((int) db) : juce::String ((int) db);
        const auto colour = db > 0.0f ? ArtPalette::amber.withAlpha (0.8f) : print.withAlpha (0.6f);
        // Each 12-pixel label box is centred vertically on its mark's y.
        drawText (g, text, fonts.valueFont (11.0f, 0.02f), colour, { labelX, levelMeterY (meter, db) - 6.0f, labelWidth, 12.0f },
                  labelsOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    }
}

void drawReductionScale (juce::Graphics& g, const ArtFonts& fonts, const juce::Rectangle<int>& meter)
{
    // These values land on the three thirds of reductionMeterY: 0, 5, 12 and 24 are the band
    // edges.
    const float marks[] { 0.0f, 3.0f, 5.0f, 8.0f, 12.0f, 18.0f, 24.0f };

    for (const float db : marks)
        drawText (g, juce::String ((int) db), fonts.valueFont (11.0f, 0.02f), print.withAlpha (0.6f),
                  { (float) meter.getRight() + meterLabelGap, reductionMeterY (meter, db) - 6.0f, 22.0f, 12.0f },
                  juce::Justification::centredLeft);
}

void drawMakerMark (juce::Graphics& g, const ArtFonts& fonts)
{
    // A small emblem: an amber chevron in a ring, beside the maker's name.
    const juce::Point<float> centre { 32.0f, 22.0f };
    g.setColour (ArtPalette::amber.withAlpha (0.9f));
    g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre), 1.5f);
    juce::Path chevron;
    chevron.startNewSubPath (centre.x - 4.5f, centre.y - 3.5f);
    chevron.lineTo (centre.x, centre.y + 4.0f);
    chevron.lineTo (centre.x + 4.5f, centre.y - 3.5f);
    // Mitered joins keep the chevron's tip sharp while rounded caps soften its two ends.
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    drawText (g, "VENNIC SOUND", fonts.labelFont (13.0f, 0.24f), ArtPalette::cream.withAlpha (0.85f),
              { 50.0f, 12.0f, 200.0f, 20.0f }, juce::Justification::centredLeft);
    drawText (g, "PRESET", fonts.labelFont (10.0f, 0.22f), print.withAlpha (0.45f),
              { 360.0f, 15.0f, 76.0f, 14.0f }, juce::Justification::centredRight);
}

void drawNamePlate (juce::Graphics& g, const ArtFonts& fonts)
{
    juce::Path plate;
    plate.addRoundedRectangle (namePlate, 5.0f);
    Shading::drawSoftShadow (g, plate, juce::Colours::black.withAlpha (0.85f), 6, { 0, 3 }, false);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff17191e), 0.0f, namePlate.getY(),
                                             juce::Colour (0xff0e0f13), 0.0f, namePlate.getBottom(), false));
    g.fillPath (plate);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.14f), 0.0f, namePlate.getY(),
                                             juce::Colours::black.withAlpha (0.6f), 0.0f, namePlate.getBottom(), false));
    g.strokePath (plate, juce::PathStrokeType (1.0f));

    // The name is inlaid in brass: a dark engraving edge, then the metal lit from above.
    juce::GlyphArrangement name;
    const auto nameFont = fonts.labelFont (44.0f, 0.3f);
    // The baseline sits 52 pixels below the plate's top.
    name.addJustifiedText (nameFont, "TOLLOVANE", namePlate.getX(), namePlate.getY() + 52.0f, namePlate.getWidth(),
                           juce::Justification::horizontallyCentred);
    juce::Path letters;
    name.createPath (letters);
    // Letter spacing also pads the last letter; centre the ink, not the advance.
    letters.applyTransform (juce::AffineTransform::translation (namePlate.getCentreX() - letters.getBounds().getCentreX(), 0.0f));

    g.setColour (juce::Colours::black.withAlpha (0.9f));
    // The black copy, drawn 1.5 pixels lower and before the brass, shows only as an edge under the
    // letters.
    g.fillPath (letters, juce::AffineTransform::translation (0.0f, 1.5f));
    const auto ink = letters.getBounds();
    // The gradient spans the ink's own bounds, so it runs cream to amber to dark brass over the
    // letters' height and not the plate's.
    juce::ColourGradient brass (ArtPalette::cream, 0.0f, ink.getY(), juce::Colour (0xffb8902f), 0.0f, ink.getBottom(), false);
    brass.addColour (0.45, ArtPalette::amber);
    g.setGradientFill (brass);
    g.fillPath (letters);

    // The tagline between two amber rules that stop short of its first and last letters.
    const juce::String taglineText ("STEREO DYNAMICS  &  HARMONIC COLOUR");
    const auto taglineFont = fonts.labelFont (10.0f, 0.32f);
    const auto tagline = juce::Rectangle<float> (namePlate.getX(), namePlate.getY() + 62.0f, namePlate.getWidth(), 14.0f);
    drawText (g, taglineText, taglineFont, print.withAlpha (0.6f), tagline, juce::Justification::centred);

    juce::GlyphArrangement taglineGlyphs;
    taglineGlyphs.addLineOfText (taglineFont, taglineText, 0.0f, 0.0f);
    // The text is measured separately because drawText reports no width; the bounding box includes
    // whitespace, and half of it places each rule 14 pixels beyond the text's ends.
    const float halfText = taglineGlyphs.getBoundingBox (0, -1, true).getWidth() * 0.5f;
    constexpr float ruleGap = 14.0f;
    constexpr float ruleLength = 44.0f;
    g.setColour (ArtPalette::amber.withAlpha (0.45f));
    g.fillRect (tagline.getCentreX() - halfText - ruleGap - ruleLength, tagline.getCentreY() - 0.5f, ruleLength, 1.0f);
    g.fillRect (tagline.getCentreX() + halfText + ruleGap, tagline.getCentreY() - 0.5f, ruleLength, 1.0f);
}
} // namespace

juce::Image renderBackground (const ArtFonts& fonts)
{
    // Sized to the editor's bounds, so every layout coordinate used here maps one to one onto the
    // image.
    juce::Image image (juce::Image::ARGB, editorBounds.getWidth(), editorBounds.getHeight(), true);
    paintBrushedFace (image);

    // The Graphics is made only after paintBrushedFace returns, so its BitmapData has already been
    // released when drawing starts.
    juce::Graphics g (image);
    drawEdges (g, image.getBounds().toFloat());

    drawMakerMark (g, fonts);
    drawRecess (g, presetNameScreenBounds.toFloat().expanded (4.0f), 6.0f);
    drawRecess (g, presetActionScreenBounds.toFloat().expanded (4.0f), 6.0f);
    drawRecess (g, juce::Rectangle<float> (36.0f, 36.0f).withCentre (aboutButtonBounds.toFloat().getCentre()), 18.0f);

    for (const auto& divider : dividers)
        drawEngravedLine (g, divider);

    for (const auto& scale : knobScales)
    {
        drawKnobScale (g, scale);
        drawScreenSeat (g, controlPlaces[scale.parameter].bounds);
    }

    // The meter recesses are 5 pixels wider and 6 taller on each side than the meter they hold.
    for (const auto& meter : { inputMeterBounds, grMeterBounds, outputMeterBounds })
        drawRecess (g, meter.toFloat().expanded (5.0f, 6.0f), 5.0f);
    drawRecess (g, grReadoutBounds.toFloat().expanded (3.0f), 5.0f);

    drawLevelScale (g, fonts, inputMeterBounds, true);
    drawReductionScale (g, fonts, grMeterBounds);
    drawLevelScale (g, fonts, outputMeterBounds, false);

    // Drawn near the end, after the dividers, so nothing but the screws can cover the name plate.
    drawNamePlate (g, fonts);
    for (const auto screw : panelScrews)
        drawScrew (g, screw);

    return image;
}
} // namespace PanelArt
