// A read-ahead window over a Stream: the packet streams and the
// demultiplexer take their input through it. Refills keep a reserve of a
// tenth of the capacity free so that a window can be extended in place.
#pragma once

#include "DvdTypes.h"

namespace qorv {

class Stream;

class ReadAheadBuffer {
public:
    // The multiplexer and the demultiplexer use this capacity.
    static constexpr int kDefaultCapacity = 1000000;

    // The source is not owned (in a multiplex the pack scheduler closes and
    // deletes it; in a demultiplex the caller does); a capacity below 1
    // gives no buffer.
    ReadAheadBuffer(Stream* source, int capacity);
    ~ReadAheadBuffer();
    ReadAheadBuffer(const ReadAheadBuffer&) = delete;
    ReadAheadBuffer& operator=(const ReadAheadBuffer&) = delete;

    // Consumes the current window and makes the next one of up to n bytes,
    // refilling from the source when fewer are buffered; data points at
    // it. Returns its length (0 at the end of the source).
    int get(const u8*& data, int n);
    // Grows the current window by up to n bytes, reading from the source
    // when needed; returns the new length. The window may move inside the
    // buffer: take windowStart() again afterwards.
    int extend(int n);
    // Shortens the current window by n bytes (not below 0), so that they
    // begin the next window.
    void shrink(int n);
    // The source is at its end and the window reaches the last valid byte.
    bool eof();

    const u8* windowStart() const { return start_; }
    int windowLength() const { return length_; }
    int capacity() const { return capacity_; }
    Stream* source() const { return source_; }

private:
    // Reads up to want bytes behind the valid ones; returns the count read.
    int fill(int want);

    Stream* source_;
    u8* buffer_;
    u8* start_;
    int filled_;
    int length_;
    int capacity_;
    int reserve_;
};

}  // namespace qorv
