#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Vertical LED bars, one per channel, lit by clipping a pre-drawn segment column. It has no
// ballistics: the editor smooths the values it hands over. Message thread only.
class TamberMeter : public juce::Component
{
public:
    enum Kind
    {
        level = 0,         // dBFS, lit upward (levelBarFraction)
        gainReduction = 1, // positive dB of reduction, lit downward (reductionBarFraction)
    };

    // The lit part of a level bar, 0 to 1: linear in dB from the scale's floor to +6 dBFS.
    static float levelBarFraction (float levelDb);
    // The lit part of a gain-reduction bar, 0 to 1: a third each for 0 to 5, 5 to 12 and 12 to 24 dB.
    static float reductionBarFraction (float reductionDb);

    explicit TamberMeter (int kindOfMeter);
    ~TamberMeter() override;

    void setChannelCount (int newChannelCount);
    void setLevels (float bar0, float bar1);

    void paint (juce::Graphics& g) override;

    int barCount = 2; // bars drawn for more than one channel, at most the two levels held
    const int kind;
    juce::Image longImage;  // column of the level kind
    juce::Image shortImage; // column of the gain-reduction kind

private:
    float litFraction (float value) const;
    void paintBar (juce::Graphics& g, juce::Rectangle<float> area, float value) const;

    int channelCount = 2;
    std::array<float, 2> levels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberMeter)
};
