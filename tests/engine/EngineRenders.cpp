/*
 * Builds the test programme by appending two seconds of a shared 110 Hz tone to the demo, with
 * per-channel noise switching between loud and quiet every 50 ms, then half a second of silence.
 */
#include "EngineRenders.h"

#include "DemoSignal.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace EngineRenders
{
juce::AudioBuffer<float> programme (double rate)
{
    const auto demo = DemoSignal::render (rate);
    const int burstLength = (int) (2.0 * rate);
    const int tailLength = (int) (0.5 * rate);
    const int burstSection = (int) (0.05 * rate);

    juce::AudioBuffer<float> buffer (2, demo.getNumSamples() + burstLength + tailLength);
    // The last half second is never written, so this clear is what makes it silent.
    buffer.clear();
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, demo, ch, 0, demo.getNumSamples());

    // The fixed seed gives the same noise on every call, so each engine sees identical input.
    juce::Random random (99);
    for (int i = 0; i < burstLength; ++i)
    {
        // At 48 kHz a section is 2400 samples, so samples 0 to 2399 are loud and 2400 to 4799 are
        // quiet.
        const bool loud = (i / burstSection) % 2 == 0;
        const float tone = 1.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            // In loud sections the peaks reach 1.2 + 0.8 = 2.0, about 6 dB over full scale.
            const float noise = (random.nextFloat() * 2.0f - 1.0f) * (loud ? 0.8f : 0.02f);
            buffer.setSample (ch, demo.getNumSamples() + i, tone + noise);
        }
    }
    return buffer;
}
} // namespace EngineRenders
