// The order in which the finished samples of the two streams reach the
// file. A stream that runs ahead of the other is held here, never made to
// wait: upstream splitters may deliver both streams from one thread, which
// a waiting stream would hold while the other cannot catch up. Samples are
// written so that a run of one stream never starts more than the window
// past what the other stream has in the file before it; a stream held past
// its bound (in time or bytes) is written ahead anyway, so memory stays
// bounded and no sample is dropped.
#pragma once

#include "SampleBuffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

class SampleInterleaver {
public:
    // How far (µs) a stream may run past the other's last written sample.
    static constexpr int64_t kWindow = 250000;
    // What one stream may hold before it is written ahead regardless.
    static constexpr int64_t kMaxHeldSpan = 10000000;
    static constexpr size_t kMaxHeldBytes = size_t(64) << 20;

    // Takes each sample to write, with its stream (0 or 1); owns it from then.
    using Sink = std::function<void(int stream, SampleBuffer* sample)>;

    explicit SampleInterleaver(Sink sink) : m_sink(std::move(sink)) {}
    ~SampleInterleaver();
    SampleInterleaver(const SampleInterleaver&) = delete;
    SampleInterleaver& operator=(const SampleInterleaver&) = delete;

    // Forgets everything held (frees it) and takes both streams as closed.
    void Reset();
    // Whether a stream may still bring samples. Only a stream that is open
    // holds the other back.
    void SetOpen(int stream, bool open);
    // The time of the stream's next sample while it is not finished yet
    // (its duration unknown); clear with ClearNext.
    void SetNext(int stream, int64_t dts);
    void ClearNext(int stream);
    // A finished sample: held, then written as the rule allows.
    void Add(int stream, SampleBuffer* sample);
    // Writes everything held in time order, the window aside.
    void Flush();

    size_t Held(int stream) const { return m_streams[stream].held.size(); }

private:
    struct Stream {
        std::deque<SampleBuffer*> held;
        size_t bytes = 0;
        bool open = false;
        bool wrote = false;
        int64_t lastWritten = 0;
        bool hasNext = false;
        int64_t next = 0;
    };

    // Writes what the window allows, and what a bound forces.
    void Drain();
    // The stream whose first held sample may go next, -1 for none.
    int Pick() const;
    bool MayWrite(int stream) const;
    bool Done(int stream) const;
    bool OverBound(int stream) const;
    void WriteFirst(int stream);

    Sink m_sink;
    Stream m_streams[2];
    int m_current = -1;  // the stream written last, -1 before the first
};
