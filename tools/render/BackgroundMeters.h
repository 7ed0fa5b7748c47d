#pragma once

#include "LoudnessMeter.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// Meters a render's input and output streams on a thread of their own while the render goes on,
// so that where a core is free, measuring adds nothing to the time a render takes. The samples are
// copied into chunks of a third of a second or so; the thread meters one chunk of a stream while
// the render fills the next, and the render waits only when the thread falls a whole chunk behind.
class BackgroundMeters
{
public:
    struct Readings
    {
        LoudnessMeter::Reading input, output;
    };

    // Throws as LoudnessMeter does for a rate or channel count the meters do not take.
    BackgroundMeters (int numChannels, double sampleRate);
    ~BackgroundMeters();

    void addInput (const juce::AudioBuffer<float>& block, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& block, int numSamples);

    // Meters what is left and reads both meters; rethrows what metering threw. Takes no samples after.
    Readings finish();

private:
    struct Stream
    {
        Stream (int numChannels, double sampleRate);

        LoudnessMeter meter;
        std::array<juce::AudioBuffer<float>, 2> chunks;
        int filling = 0;     // the chunk the render copies into
        int filled = 0;      // samples in it
        int waiting = 0;     // samples of the other chunk the thread has still to meter; 0 once done
    };

    void add (Stream& stream, const juce::AudioBuffer<float>& block, int numSamples);
    void handOver (Stream& stream);
    void meterChunks();
    void stop();

    std::array<Stream, 2> streams; // input, output
    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread worker;
};
