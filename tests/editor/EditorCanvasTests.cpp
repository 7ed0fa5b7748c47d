/*
 * Builds a component that holds every editor widget at its layout position, painted from embedded
 * assets with fixed values, and writes snapshots as PNG files to the snapshot folder for review.
 * Further tests paint the canvas without a background and check the layout tables. Those checks
 * require controls inside the editor that do not overlap, one captioned knob per parameter except
 * the switch, and header buttons on their screens. The component sets its size last, and resized
 * then places all the children.
 */
#include "ImageProbe.h"

#include "ui/EditorCanvas.h"
#include "ui/EditorLayout.h"
#include "ui/EmbeddedAssets.h"
#include "ui/TamberAboutPanel.h"
#include "ui/TamberHeaderButton.h"
#include "ui/TamberKnob.h"
#include "ui/TamberMeter.h"
#include "ui/TamberSwitch.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Every widget of the editor at its layout position, painted from the embedded assets, with
// plausible values: what a user sees while a mix plays through the plug-in.
class CanvasWithWidgets : public juce::Component
{
public:
    // Each knob takes its caption, filmstrip choice and bounds from controlPlaces indexed by its
    // parameter. It gets a range of 0 to 1, is set to its proportion without notifying listeners,
    // and shows fixed text whatever its value.
    CanvasWithWidgets()
    {
        canvas.backgroundImage = image (BinaryData::tollovanebg_png, BinaryData::tollovanebg_pngSize);
        canvas.labelTypeface = loadEmbeddedTypeface (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize);
        canvas.valueTypeface = loadEmbeddedTypeface (BinaryData::RopaSansRegular_ttf, BinaryData::RopaSansRegular_ttfSize);

        const auto large = image (BinaryData::knob_big_figma_129_png, BinaryData::knob_big_figma_129_pngSize);
        const auto small = image (BinaryData::knob_small_figma_129_png, BinaryData::knob_small_figma_129_pngSize);
        const auto screen = image (BinaryData::screen_knob_png, BinaryData::screen_knob_pngSize);

        for (auto& k : knobs)
        {
            const auto& place = controlPlaces[k.parameter];
            k.knob.setName (place.caption);
            k.knob.filmstrips = { large, small };
            k.knob.screenImage = screen;
            k.knob.labelTypeface = canvas.labelTypeface;
            k.knob.valueTypeface = canvas.valueTypeface;
            k.knob.useSmallFilmstrip = place.kind == ControlKind::smallKnob;
            k.knob.setRange (0.0, 1.0);
            k.knob.setValue (k.proportion, juce::dontSendNotification);
            // The formatter ignores the value and returns the table's text.
            k.knob.valueFormatter = [text = juce::String (k.text)] (double) { return text; };
            addAndMakeVisible (k.knob);
        }

        autoMakeup.toggleImages = { image (BinaryData::switch_up_png, BinaryData::switch_up_pngSize),
                                    image (BinaryData::switch_down_png, BinaryData::switch_down_pngSize) };
        addAndMakeVisible (autoMakeup);

        for (auto& b : headerButtons)
        {
            // The preset menu button has no icon, so its icon entry is never used.
            if (b.hasIcon)
                installHeaderIcon (b.button, b.icon);
            addAndMakeVisible (b.button);
        }
        // Relies on the order of headerButtons: index 0 is previous and index 6 is about, drawn in
        // its hover state.
        headerButtons[0].button.setEnabled (false); // nothing before the first preset
        headerButtons[6].button.setState (juce::Button::buttonOver);
        // Added hidden, so it shows only when a test makes it visible.
        addChildComponent (aboutPanel);

        for (auto* meter : { &inputMeter, &grMeter, &outputMeter })
        {
            meter->longImage = image (BinaryData::meter_long_png, BinaryData::meter_long_pngSize);
            meter->shortImage = image (BinaryData::meter_short_png, BinaryData::meter_short_pngSize);
            addAndMakeVisible (*meter);
        }
        // Fixed levels so that none of the meters is drawn empty.
        inputMeter.setLevels (-14.0f, -11.5f);
        grMeter.setLevels (4.2f, 3.6f);
        outputMeter.setLevels (-6.5f, -5.0f);

        canvas.styleReadout (grReadout);
        grReadout.setText ("-4.2 dB", juce::dontSendNotification);
        addAndMakeVisible (grReadout);

        // Called last: setSize triggers resized, which places the children set up above.
        setSize (editorBounds.getWidth(), editorBounds.getHeight());
    }

    void paint (juce::Graphics& g) override { canvas.paint (g, getLocalBounds(), "Glue The Drum Bus"); }

    // Positions every widget from the layout tables; the about panel gets its bounds from
    // boundsWithin the local bounds.
    void resized() override
    {
        for (auto& k : knobs)
            k.knob.setBounds (controlPlaces[k.parameter].bounds);
        autoMakeup.setBounds (controlPlaces[Parameters::autoMakeup].bounds);
        for (auto& b : headerButtons)
            b.button.setBounds (b.bounds);
        inputMeter.setBounds (inputMeterBounds);
        grMeter.setBounds (grMeterBounds);
        outputMeter.setBounds (outputMeterBounds);
        grReadout.setBounds (grReadoutBounds);
        aboutPanel.setBounds (TamberAboutPanel::boundsWithin (getLocalBounds()));
    }

    struct PlacedKnob
    {
        Parameters::Index parameter;
        double proportion;
        const char* text;
        TamberKnob knob {};
    };

    struct PlacedButton
    {
        juce::Rectangle<int> bounds;
        bool hasIcon;
        HeaderIcon icon;
        TamberHeaderButton button { {} };
    };

    EditorCanvas canvas;
    // One entry per knob parameter, each with a proportion and the text its knob shows.
    PlacedKnob knobs[knobParameters.size()] {
        { Parameters::detector, 0.0, "Peak" },     { Parameters::sync, 1.0, "Tempo" },
        { Parameters::wide, 0.3, "115 %" },        { Parameters::threshold, 0.62, "-18.4 dB" },
        { Parameters::attack, 0.45, "8.00 ms" },   { Parameters::release, 3.0 / 7.0, "300 ms" },
        { Parameters::ratio, 0.4, "4:1" },         { Parameters::mix, 1.0, "100%" },
        { Parameters::makeup, 0.55, "2.5 dB" },    { Parameters::harm, 0.35, "35%" },
        { Parameters::sidechainHp, 0.0, "Off" },
    };
    TamberSwitch autoMakeup;
    // Order is previous, preset menu, next, new, save, delete, about; the constructor's indices 0
    // and 6 depend on it.
    PlacedButton headerButtons[7] {
        { previousButtonBounds, true, HeaderIcon::previous },
        { presetMenuButtonBounds, false, HeaderIcon::previous },
        { nextButtonBounds, true, HeaderIcon::next },
        { newButtonBounds, true, HeaderIcon::newPreset },
        { saveButtonBounds, true, HeaderIcon::save },
        { deleteButtonBounds, true, HeaderIcon::remove },
        { aboutButtonBounds, true, HeaderIcon::about },
    };
    TamberAboutPanel aboutPanel;
    TamberMeter inputMeter { TamberMeter::level };
    TamberMeter grMeter { TamberMeter::gainReduction };
    TamberMeter outputMeter { TamberMeter::level };
    juce::Label grReadout;

private:
    static juce::Image image (const char* data, int size) { return loadEmbeddedImage (data, size); }
};

TEST (EditorCanvas, CompositeWithAllWidgetsIsWrittenForReview)
{
    CanvasWithWidgets editor;
    // The snapshot must cover exactly editorBounds.
    const auto composite = snapshot (editor);
    ASSERT_EQ (composite.getBounds(), editorBounds);

    // The file is deleted first because FileOutputStream appends to an existing file. The inner
    // scope closes the stream so the reread sees the complete PNG.
    const auto file = juce::File (TOLLOVANE_SNAPSHOT_DIR).getChildFile ("editor-canvas.png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (composite, stream));
    }
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    // Reading the file back proves a valid PNG of the same size was written.
    EXPECT_EQ (reread.getBounds(), editorBounds);

    // The panel picture covers the whole window.
    for (const auto corner : { juce::Point<int> (0, 0), { 1407, 0 }, { 0, 303 }, { 1407, 303 } })
        EXPECT_EQ (composite.getPixelAt (corner.x, corner.y).getAlpha(), 255);
}

TEST (EditorCanvas, OpenAboutPanelShowsInsideTheWindow)
{
    CanvasWithWidgets editor;
    editor.aboutPanel.setVisible (true);
    // toFront(false) raises the panel above the other widgets without taking keyboard focus.
    editor.aboutPanel.toFront (false);
    const auto composite = snapshot (editor);

    const auto panel = TamberAboutPanel::boundsWithin (editorBounds);
    // The close button's bounds are relative to the panel, so the panel's position is added to get
    // editor coordinates.
    const auto close = editor.aboutPanel.closeButton.getBounds() + panel.getPosition();
    EXPECT_TRUE (editorBounds.contains (close));
    // A pixel 2 below the button's top edge must differ from one 4 above it, so the button's edge
    // shows in the composite.
    EXPECT_NE (composite.getPixelAt (close.getCentreX(), close.getY() + 2), composite.getPixelAt (close.getCentreX(), close.getY() - 4));

    const auto file = juce::File (TOLLOVANE_SNAPSHOT_DIR).getChildFile ("editor-canvas-about.png");
    file.deleteFile();
    // This stream is not scoped; the PNG is complete once the stream is destroyed at the end of
    // the test.
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (composite, stream);
}

TEST (EditorCanvas, WithoutBackgroundTheEditorFillShows)
{
    // No background image is set, so the plain editor fill must show at (20, 150), while the
    // preset name screen is still drawn over it.
    EditorCanvas canvas;
    juce::Image image (juce::Image::ARGB, editorBounds.getWidth(), editorBounds.getHeight(), true);
    juce::Graphics g (image);
    canvas.paint (g, editorBounds, "Init");

    EXPECT_EQ (image.getPixelAt (20, 150), juce::Colour (0xff0a0b0e));
    EXPECT_NE (image.getPixelAt (presetNameScreenBounds.getX() + 6, presetNameScreenBounds.getCentreY()), juce::Colour (0xff0a0b0e));
}

// --- the layout tables -----------------------------------------------------------------------

TEST (EditorLayout, ControlsLieInsideTheEditorWithoutOverlapping)
{
    // The meters, the readout and every control place. Each must lie inside the editor and not
    // intersect any later entry, so every pair is checked once.
    std::vector<juce::Rectangle<int>> controls { inputMeterBounds, grMeterBounds, outputMeterBounds, grReadoutBounds };
    for (const auto& place : controlPlaces)
        controls.push_back (place.bounds);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (editorBounds.contains (controls[i])) << controls[i].toString();
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (controls[i].intersects (controls[j])) << controls[i].toString() << " / " << controls[j].toString();
    }
}

// Only autoMakeup is a switch, and it alone has no knob.
TEST (EditorLayout, EveryParameterButTheSwitchHasACaptionedKnob)
{
    // controlPlaces is indexed by parameter. Only the autoMakeup entry may be a toggle switch, and
    // every other entry needs a non-empty caption.
    std::vector<int> withKnob;
    for (int i = 0; i < Parameters::count; ++i)
    {
        const auto& place = controlPlaces[(size_t) i];
        EXPECT_EQ (place.kind == ControlKind::toggleSwitch, i == Parameters::autoMakeup) << Parameters::table[(size_t) i].id;
        if (place.kind != ControlKind::toggleSwitch)
        {
            EXPECT_STRNE (place.caption, "") << Parameters::table[(size_t) i].id;
            withKnob.push_back (i);
        }
    }
    // The editor's order lists each of them once.
    std::vector<int> inEditorOrder (knobParameters.begin(), knobParameters.end());
    // Once sorted, knobParameters must equal the ascending list of knob parameters, so none is
    // missing and none is repeated.
    std::sort (inEditorOrder.begin(), inEditorOrder.end());
    EXPECT_EQ (withKnob, inEditorOrder);
}

TEST (EditorLayout, HeaderButtonsSitOnTheirScreens)
{
    // The three navigation buttons must sit inside the name screen and the three action buttons
    // inside the action screen. The menu button must not overlap either arrow button.
    for (const auto& button : { previousButtonBounds, presetMenuButtonBounds, nextButtonBounds })
        EXPECT_TRUE (presetNameScreenBounds.contains (button)) << button.toString();
    for (const auto& button : { newButtonBounds, saveButtonBounds, deleteButtonBounds })
        EXPECT_TRUE (presetActionScreenBounds.contains (button)) << button.toString();

    EXPECT_FALSE (presetMenuButtonBounds.intersects (previousButtonBounds));
    EXPECT_FALSE (presetMenuButtonBounds.intersects (nextButtonBounds));
    EXPECT_TRUE (editorBounds.contains (aboutButtonBounds));
}
} // namespace
