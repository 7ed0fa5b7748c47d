/*
 * Draws a text progress bar on stderr, skipping a redraw when the filled width and the note are
 * both unchanged, and ending the line once the bar is full.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
constexpr int width = 40; // characters between the brackets
} // namespace

ProgressBar::ProgressBar() : enabled (isatty (fileno (stderr)) != 0)
{
}

void ProgressBar::show (double fraction, const juce::String& note)
{
    // A fraction of 0.5 fills 20 of the 40 characters. The value is clamped, so a fraction outside
    // 0 to 1 still draws a valid bar.
    const int filled = juce::jlimit (0, width, (int) (fraction * width));
    if (! enabled || (filled == lastFilled && note == lastNote))
        return;
    lastFilled = filled;
    lastNote = note;
    std::fprintf (stderr, "\r[%s%s] %3d%% %s", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '.').c_str(), (int) (fraction * 100.0), note.toRawUTF8());
    // A full bar ends its line, so later output starts on a fresh one.
    if (filled == width)
        std::fprintf (stderr, "\n");
    std::fflush (stderr);
}
