/*
 * Paints the about overlay as a rounded fill and outline with a fixed list of centred text lines.
 * Each line carries its own colour, typeface choice, size, kerning and vertical slot. The close
 * button is centred near the bottom edge. It hides the panel before calling onClose. boundsWithin
 * centres the panel in the editor and shrinks its height to fit.
 */
#include "TamberAboutPanel.h"

#include "DrawingHelpers.h"

namespace
{
const juce::Colour panelFill { 0xf5080909 };
const juce::Colour panelOutline { 0xb8f3d267 };
constexpr float cornerSize = 7.0f;

// The colour is ARGB. y and lineHeight are panel pixels measured from the top, and they set the
// line's drawing box.
struct TextLine
{
    const char* text;
    juce::uint32 colour;
    bool usesValueTypeface;
    float height;
    float kerning;
    int y;
    int lineHeight;
};

// Only the version line uses the value typeface. Its text joins the build's version string at
// compile time.
const TextLine textLines[] {
    { "TOLLOVANE", 0xffffefbc, false, 20.0f, 0.0f, 18, 30 },
    { "BY VENNIC SOUND", 0xccffffff, false, 12.0f, 0.08f, 54, 18 },
    { "DSP, INTERFACE AND ARTWORK MADE IN-HOUSE", 0xccffffff, false, 12.0f, 0.08f, 78, 18 },
    { "Version " JucePlugin_VersionString, 0xb8f3d267, true, 14.0f, 0.06f, 108, 20 },
};
constexpr int textSideMargin = 24;

constexpr int panelWidth = 440;
constexpr int panelPreferredHeight = 350;
constexpr int panelMargin = 12;

constexpr int closeButtonWidth = 88;
constexpr int closeButtonHeight = 24;
constexpr int closeButtonBottomGap = 38;
} // namespace

juce::Rectangle<int> TamberAboutPanel::boundsWithin (juce::Rectangle<int> editor)
{
    // In the 1408 × 304 editor, the height is min(350, 304 − 24) = 280. That puts the panel at x =
    // (1408 − 440) / 2 = 484 and y = (304 − 280) / 2 = 12.
    const int height = std::min (panelPreferredHeight, editor.getHeight() - 2 * panelMargin);
    return { editor.getX() + (editor.getWidth() - panelWidth) / 2,
             editor.getY() + (editor.getHeight() - height) / 2,
             panelWidth,
             height };
}

TamberAboutPanel::TamberAboutPanel()
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this]
    {
        // The panel hides itself first, so onClose already finds it hidden.
        setVisible (false);
        if (onClose)
            onClose();
    };
    setVisible (false);
}

TamberAboutPanel::~TamberAboutPanel() = default;

void TamberAboutPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (panelFill);
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (panelOutline);
    // Insetting by half a pixel keeps the 1-pixel stroke wholly inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    for (const auto& line : textLines)
    {
        g.setColour (juce::Colour (line.colour));
        g.setFont (makeFont (line.usesValueTypeface ? valueTypeface : labelTypeface, line.height, line.kerning));
        g.drawFittedText (line.text, textSideMargin, line.y, getWidth() - 2 * textSideMargin, line.lineHeight,
                          juce::Justification::centred, 1, 0.0f);
    }
}

void TamberAboutPanel::resized()
{
    // The button sits 38 px above the bottom and is 24 px tall, which leaves 14 px below it. At a
    // height of 280 its top is at 242.
    closeButton.setBounds ((getWidth() - closeButtonWidth) / 2, getHeight() - closeButtonBottomGap,
                           closeButtonWidth, closeButtonHeight);
}
