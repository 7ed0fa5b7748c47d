/*
 * Double-buffers each of two streams. add copies the render's samples into the chunk being filled,
 * handOver gives a full chunk to the worker thread and switches to the other chunk, and
 * meterChunks meters the chunks it is given without holding the lock. One mutex and one condition
 * variable guard waiting, filling, stopping and failure. A stream's waiting returning to 0 is what
 * lets handOver reuse that stream's other chunk. finish hands over partly filled chunks, stops and
 * joins the thread, then either rethrows what metering threw or reads both meters.
 */
#include "BackgroundMeters.h"

namespace
{
// 16384 frames is about a third of a second at 48 kHz (16384 / 48000 ≈ 0.34 s).
constexpr int chunkFrames = 16384;
} // namespace

BackgroundMeters::Stream::Stream (int numChannels, double sampleRate)
    : meter (numChannels, sampleRate),
      chunks { juce::AudioBuffer<float> (numChannels, chunkFrames), juce::AudioBuffer<float> (numChannels, chunkFrames) }
{
}

// worker is the last member declared, so the thread starts only once the streams, lock and
// condition variable it uses exist.
BackgroundMeters::BackgroundMeters (int numChannels, double sampleRate)
    : streams { Stream (numChannels, sampleRate), Stream (numChannels, sampleRate) },
      worker ([this] { meterChunks(); })
{
}

BackgroundMeters::~BackgroundMeters()
{
    stop();
}

void BackgroundMeters::addInput (const juce::AudioBuffer<float>& block, int numSamples)
{
    add (streams[0], block, numSamples);
}

void BackgroundMeters::addOutput (const juce::AudioBuffer<float>& block, int numSamples)
{
    add (streams[1], block, numSamples);
}

void BackgroundMeters::add (Stream& stream, const juce::AudioBuffer<float>& block, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        auto& chunk = stream.chunks[(size_t) stream.filling];
        // If a chunk holds 16000 samples and a 512-sample block arrives, n is 384. That fills the
        // chunk, which is handed over, and the remaining 128 samples go to the start of the other
        // chunk.
        const int n = std::min (numSamples - done, chunkFrames - stream.filled);
        // The block must have at least as many channels as the chunk, since every chunk channel is
        // copied from it.
        for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
            chunk.copyFrom (ch, stream.filled, block, ch, done, n);
        stream.filled += n;
        done += n;
        if (stream.filled == chunkFrames)
            handOver (stream);
    }
}

void BackgroundMeters::handOver (Stream& stream)
{
    std::unique_lock<std::mutex> guard (lock);
    // The render waits until the thread has finished the previous chunk. Only then may the chunk
    // the thread was metering become the one to fill.
    changed.wait (guard, [&] { return stream.waiting == 0; });
    stream.waiting = stream.filled;
    stream.filling ^= 1;
    stream.filled = 0;
    changed.notify_all();
}

void BackgroundMeters::meterChunks()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        // When both streams are waiting, the input stream is metered first.
        changed.wait (guard, [&] { return stopping || streams[0].waiting > 0 || streams[1].waiting > 0; });
        auto* stream = streams[0].waiting > 0 ? &streams[0] : streams[1].waiting > 0 ? &streams[1] : nullptr;
        // The thread returns only when it is stopping and neither stream is waiting, so chunks
        // handed over before stop are still metered.
        if (stream == nullptr)
            return; // stopping, and nothing left

        // The chunk not being filled is the thread's until it sets waiting back to 0.
        const int numSamples = stream->waiting;
        const auto& chunk = stream->chunks[(size_t) (stream->filling ^ 1)];
        // Unlocking here lets the render go on filling the other chunk while this one is metered.
        guard.unlock();
        std::exception_ptr thrown;
        try
        {
            // After a failure, later chunks are skipped but still released, so handOver does not
            // wait for ever.
            if (failure == nullptr)
                stream->meter.process (chunk, numSamples);
        }
        catch (...)
        {
            thrown = std::current_exception();
        }
        guard.lock();
        if (thrown != nullptr)
            failure = thrown;
        stream->waiting = 0;
        changed.notify_all();
    }
}

void BackgroundMeters::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        changed.notify_all();
    }
    // The destructor calls stop again after finish. Once joined, the thread is no longer joinable,
    // so that second call does nothing.
    if (worker.joinable())
        worker.join();
}

BackgroundMeters::Readings BackgroundMeters::finish()
{
    for (auto& stream : streams)
        if (stream.filled > 0)
            handOver (stream);
    stop();

    if (failure != nullptr)
        std::rethrow_exception (failure);
    return { streams[0].meter.finish(), streams[1].meter.finish() };
}
