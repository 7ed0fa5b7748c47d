/*
 * Collects block peaks and gain reduction during a render and draws them as three stacked panels
 * in a PNG. The add methods append (time, value) points in call order. draw folds each series into
 * one value per pixel column with columnMaxima. It paints input and output as mirrored waveforms
 * and gain reduction as a line on a dB scale. writePng draws at a fixed size and saves through a
 * temporary file.
 */
#include "RenderPlot.h"

#include "dsp/maths/FloatComparison.h"

namespace
{
constexpr int plotWidth = 1600;
constexpr int plotHeight = 720;
constexpr float margin = 56.0f;
// The reduction scale never shrinks below 12 dB, so a reduction of a fraction of a dB is not
// stretched to the full panel height.
constexpr float smallestReductionScaleDb = 12.0f;

const juce::Colour background { 0xff0a0b0e };
const juce::Colour grid { 0xff2a2d34 };
const juce::Colour text { 0xffffefbc };
const juce::Colour inputColour { 0xff8a8f99 };
const juce::Colour outputColour { 0xfff3d267 };
const juce::Colour reductionColour { 0xffe5533d };

// Peaks are clipped to 1 (full scale) and drawn half above and half below the centre. A peak of
// 0.5 in a panel 200 pixels high gives a 100-pixel bar. The 1-pixel minimum keeps silence visible
// as a line.
void drawMirroredWaveform (juce::Graphics& g, const std::vector<float>& maxima, juce::Rectangle<float> area,
                           juce::Colour colour)
{
    g.setColour (colour);
    const float centre = area.getCentreY();
    for (size_t x = 0; x < maxima.size(); ++x)
    {
        const float half = juce::jmin (maxima[x], 1.0f) * area.getHeight() * 0.5f;
        g.fillRect (area.getX() + (float) x, centre - half, 1.0f, juce::jmax (1.0f, 2.0f * half));
    }
}

// The title sits in a 20-pixel strip just above the frame, inside the gap left between panels.
void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    g.setColour (grid);
    g.drawRect (area, 1.0f);
    g.setColour (text);
    g.setFont (15.0f);
    g.drawText (title, area.withHeight (20.0f).translated (4.0f, -20.0f), juce::Justification::centredLeft);
}
} // namespace

std::vector<float> RenderPlot::columnMaxima (const std::vector<Point>& points, int columns, double length)
{
    // The largest value of each pixel column, so short peaks stay visible however long the file.
    std::vector<float> maxima ((size_t) columns, 0.0f);
    for (const auto& point : points)
    {
        // A point at time t lands in column t / length × columns. With 10 s and 1488 columns, 5 s
        // gives column 744. Clamping puts a point at exactly length in the last column. Columns
        // that no point reaches stay 0.
        const int column = juce::jlimit (0, columns - 1, (int) (point.seconds / length * columns));
        maxima[(size_t) column] = std::max (maxima[(size_t) column], point.value);
    }
    return maxima;
}

void RenderPlot::addInputBlock (double startSeconds, float peak) { inputPeaks.push_back ({ startSeconds, peak }); }
void RenderPlot::addOutputBlock (double startSeconds, float peak) { outputPeaks.push_back ({ startSeconds, peak }); }
void RenderPlot::addGainReduction (double startSeconds, float reductionDb) { reductions.push_back ({ startSeconds, reductionDb }); }

juce::Image RenderPlot::draw (int width, int height, double lengthSeconds) const
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // The 1 ms floor keeps columnMaxima from dividing by zero for an empty render.
    const double length = std::max (lengthSeconds, 1.0e-3);
    // With 1600 × 720 the plot area is 1488 × 664, so each panel is (664 − 60) / 3 ≈ 201 pixels
    // high.
    auto plotArea = juce::Rectangle<float> ((float) width, (float) height).reduced (margin, margin * 0.5f);
    const float panelGap = 30.0f;
    const float panelHeight = (plotArea.getHeight() - 2.0f * panelGap) / 3.0f;
    const auto inputArea = plotArea.removeFromTop (panelHeight);
    plotArea.removeFromTop (panelGap);
    const auto outputArea = plotArea.removeFromTop (panelHeight);
    plotArea.removeFromTop (panelGap);
    const auto reductionArea = plotArea;

    // Gives one column per pixel of panel width, so each bar is one pixel wide.
    const int columns = (int) inputArea.getWidth();

    drawPanelFrame (g, inputArea, "Input");
    drawMirroredWaveform (g, columnMaxima (inputPeaks, columns, length), inputArea, inputColour);
    drawPanelFrame (g, outputArea, "Output");
    drawMirroredWaveform (g, columnMaxima (outputPeaks, columns, length), outputArea, outputColour);

    const auto reductionMaxima = columnMaxima (reductions, columns, length);
    const float largest = reductionMaxima.empty() ? 0.0f : *std::max_element (reductionMaxima.begin(), reductionMaxima.end());
    // Rounds the largest reduction up to a whole 6 dB step, with a floor of 12 dB. For example,
    // 14.2 dB gives ceil(2.37) = 3 steps, so the scale is 18 dB.
    const float scaleDb = std::max (smallestReductionScaleDb, std::ceil (largest / 6.0f) * 6.0f);
    drawPanelFrame (g, reductionArea, "Gain reduction (0 to -" + juce::String (scaleDb, 0) + " dB)");

    g.setFont (12.0f);
    // Draws a grid line every 6 dB, with 0 at the top of the panel. Labels sit in the left margin
    // as negative figures.
    for (float db = 0.0f; db <= scaleDb; db += 6.0f)
    {
        const float y = reductionArea.getY() + db / scaleDb * reductionArea.getHeight();
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, reductionArea.getX(), reductionArea.getRight());
        g.setColour (text);
        g.drawText (exactlyEqual (db, 0.0f) ? juce::String ("0") : juce::String (-db, 0), juce::Rectangle<float> (0.0f, y - 8.0f, margin - 6.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    juce::Path trace;
    for (size_t x = 0; x < reductionMaxima.size(); ++x)
    {
        // Reduction is stored as a positive number and drawn downward from the top. Values above
        // the scale are pinned to the panel bottom.
        const float y = reductionArea.getY() + juce::jmin (reductionMaxima[x] / scaleDb, 1.0f) * reductionArea.getHeight();
        if (x == 0)
            trace.startNewSubPath (reductionArea.getX(), y);
        else
            trace.lineTo (reductionArea.getX() + (float) x, y);
    }
    g.setColour (reductionColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f));

    g.setColour (text);
    g.drawText (juce::String (length, 2) + " s", reductionArea.withY (reductionArea.getBottom() + 2.0f).withHeight (16.0f),
                juce::Justification::centredRight);
    return image;
}

bool RenderPlot::writePng (const juce::File& file, double lengthSeconds) const
{
    const auto image = draw (plotWidth, plotHeight, lengthSeconds);
    // The image is written to a temporary file beside the target, so a failed write leaves any
    // existing file untouched. The inner scope destroys the stream, finishing the write, before
    // the temporary replaces the target. The method returns false if the stream cannot be made or
    // the PNG write fails.
    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        juce::PNGImageFormat png;
        if (stream == nullptr || ! png.writeImageToStream (image, *stream))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
