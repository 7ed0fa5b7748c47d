/*
 * Tests TamberAboutPanel: it starts hidden, only its close button hides it and calls onClose after
 * hiding, boundsWithin keeps it and its close button inside an editor-sized area, and its body
 * paints opaque with a cream title.
 */
#include "ImageProbe.h"

#include "ui/EditorLayout.h"
#include "ui/TamberAboutPanel.h"

#include <gtest/gtest.h>

namespace
{
TEST (AboutPanel, StartsHiddenAndOnlyItsCloseButtonHidesIt)
{
    TamberAboutPanel panel;
    EXPECT_FALSE (panel.isVisible());

    int closes = 0;
    // The handler checks that the panel is already hidden when it runs, and counts its calls.
    panel.onClose = [&] { EXPECT_FALSE (panel.isVisible()) << "onClose runs after the panel has hidden itself"; ++closes; };

    panel.setVisible (true);
    // Showing it twice must not call onClose; the count stays at one after the single close below.
    panel.setVisible (true);
    EXPECT_TRUE (panel.isVisible());

    panel.closeButton.onClick();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (closes, 1);
}

TEST (AboutPanel, CloseWithoutHandlerOnlyHides)
{
    TamberAboutPanel panel;
    panel.setVisible (true);
    panel.closeButton.onClick();
    EXPECT_FALSE (panel.isVisible());
}

// The panel is taller than the editor would allow at its preferred size; it must shrink so
// that the close button stays reachable inside the window.
TEST (AboutPanel, FitsInsideTheEditorWithItsCloseButton)
{
    // Within editorBounds the width stays 440 and the panel stays centred, but it shrinks in
    // height to fit.
    const auto bounds = TamberAboutPanel::boundsWithin (editorBounds);
    EXPECT_EQ (bounds.getWidth(), 440);
    EXPECT_EQ (bounds.getCentreX(), editorBounds.getCentreX());
    EXPECT_TRUE (editorBounds.contains (bounds));

    TamberAboutPanel panel;
    panel.setBounds (bounds);
    EXPECT_TRUE (editorBounds.contains (panel.closeButton.getBounds() + bounds.getPosition()));
    EXPECT_EQ (panel.closeButton.getWidth(), 88);
    EXPECT_EQ (panel.closeButton.getBounds().getCentreX(), bounds.getWidth() / 2);
}

TEST (AboutPanel, KeepsItsPreferredHeightWhereThereIsRoom)
{
    // In 1000 x 600 the preferred 440 x 350 fits, centred: x = (1000 - 440) / 2 = 280 and y = (600
    // - 350) / 2 = 125.
    const auto bounds = TamberAboutPanel::boundsWithin ({ 0, 0, 1000, 600 });
    EXPECT_EQ (bounds, juce::Rectangle<int> (280, 125, 440, 350));
}

TEST (AboutPanel, PaintsAnOpaqueBodyWithTheTitleInCream)
{
    TamberAboutPanel panel;
    panel.setBounds (TamberAboutPanel::boundsWithin (editorBounds));
    const auto image = paintOver (panel, juce::Colours::white);

    // Painted over white, a point in the body stays nearly black, so the body covers what lies
    // beneath it.
    EXPECT_LT (image.getPixelAt (30, 200).getBrightness(), 0.1f);

    // The title line spans y 18 to 48; its brightest pixels are the cream text.
    juce::Colour brightest;
    for (int y = 18; y < 48; ++y)
        for (int x = 24; x < panel.getWidth() - 24; ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    EXPECT_EQ (brightest.getRed(), 0xff);
    EXPECT_EQ (brightest.getGreen(), 0xef);
    EXPECT_EQ (brightest.getBlue(), 0xbc);
}
} // namespace
