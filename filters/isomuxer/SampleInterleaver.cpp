#include "SampleInterleaver.h"

#include <DebugTrace.h>

SampleInterleaver::~SampleInterleaver()
{
    Reset();
}

void SampleInterleaver::Reset()
{
    for (Stream& s : m_streams) {
        for (SampleBuffer* b : s.held)
            delete b;
        s = Stream();
    }
    m_current = -1;
}

void SampleInterleaver::SetOpen(int stream, bool open)
{
    if (m_streams[stream].open == open)
        return;
    m_streams[stream].open = open;
    Drain();
}

void SampleInterleaver::SetNext(int stream, int64_t dts)
{
    m_streams[stream].hasNext = true;
    m_streams[stream].next = dts;
}

void SampleInterleaver::ClearNext(int stream)
{
    m_streams[stream].hasNext = false;
}

void SampleInterleaver::Add(int stream, SampleBuffer* sample)
{
    Stream& s = m_streams[stream];
    s.held.push_back(sample);
    s.bytes += sample->Length();
    Drain();
}

void SampleInterleaver::Flush()
{
    for (;;) {
        const bool a = !m_streams[0].held.empty(), b = !m_streams[1].held.empty();
        if (!a && !b)
            return;
        WriteFirst(a && (!b || m_streams[0].held.front()->dts <= m_streams[1].held.front()->dts) ? 0 : 1);
    }
}

bool SampleInterleaver::Done(int stream) const
{
    return !m_streams[stream].open && m_streams[stream].held.empty();
}

bool SampleInterleaver::MayWrite(int stream) const
{
    const Stream& s = m_streams[stream];
    if (s.held.empty())
        return false;
    const int other = 1 - stream;
    if (Done(other))
        return true;
    // Where the other stream stands in the file, or, before it wrote
    // anything, where it starts.
    const Stream& o = m_streams[other];
    int64_t at = 0;
    if (o.wrote)
        at = o.lastWritten;
    else if (!o.held.empty())
        at = o.held.front()->dts;
    else if (o.hasNext)
        at = o.next;
    else
        return false;
    return s.held.front()->dts <= at + kWindow;
}

bool SampleInterleaver::OverBound(int stream) const
{
    const Stream& s = m_streams[stream];
    return !s.held.empty() && (s.held.back()->dts - s.held.front()->dts > kMaxHeldSpan || s.bytes > kMaxHeldBytes);
}

int SampleInterleaver::Pick() const
{
    if (m_current < 0) {
        for (int c : {0, 1})
            if (MayWrite(c))
                return c;
    } else {
        // The stream being written goes on while the window lets it, and
        // while it is only waiting for its next sample the other one waits
        // too: else each sample of a stream that comes in drops would let
        // one of the other through, a chunk each. It can go no further than
        // the window past the other, so the other's turn comes.
        const int c = m_current, o = 1 - m_current;
        const Stream& cur = m_streams[c];
        if (MayWrite(c))
            return c;
        if ((!cur.open || !cur.held.empty()) && MayWrite(o))
            return o;
    }
    // Both hold samples the window keeps back (a gap in the stamps): the
    // earlier goes first, as the other stream could never close the gap.
    if (!m_streams[0].held.empty() && !m_streams[1].held.empty())
        return m_streams[0].held.front()->dts <= m_streams[1].held.front()->dts ? 0 : 1;
    for (int c : {0, 1})
        if (OverBound(c)) {
            DbgLog((LOG_TRACE, 3, "stream %d held past its bound: written ahead of the other", c));
            return c;
        }
    return -1;
}

void SampleInterleaver::Drain()
{
    for (int c = Pick(); c >= 0; c = Pick())
        WriteFirst(c);
}

void SampleInterleaver::WriteFirst(int stream)
{
    Stream& s = m_streams[stream];
    SampleBuffer* b = s.held.front();
    s.held.pop_front();
    s.bytes -= b->Length();
    if (!s.wrote || b->dts > s.lastWritten)
        s.lastWritten = b->dts;
    s.wrote = true;
    m_current = stream;
    m_sink(stream, b);
}
