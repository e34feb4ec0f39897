// qorv::PacketHeader: the PES header of an audio, video or private-stream
// packet: its length, time stamps and MPEG-1 STD fields.
#ifndef SNIPWISE_PACKETHEADER_H
#define SNIPWISE_PACKETHEADER_H

#include "snipwise/SnipwiseApi.h"
#include "snipwise/SystemTimeCode.h"

class hugefile;

namespace qorv {

class SNIPWISE_API PacketHeader {
public:
    // How the packet was laid out.
    enum Kind { KIND_MPEG1 = 0, KIND_MPEG1_STD = 1, KIND_MPEG2 = 2 };
    // Which time stamps it carried (PTS only: the DTS is set equal to it).
    enum TimeKind { TIME_NONE = 0, TIME_PTS = 1, TIME_PTS_DTS = 2 };
    // The time-stamp flags as read.
    enum { FLAGS_PTS = 0x20, FLAGS_PTS_DTS = 0x30 };

    PacketHeader();
    virtual ~PacketHeader();

    // With the file just after the start code: reads the length, the
    // stuffing and the header. Returns 0 when a time stamp was read, 1 when
    // there is none (also for an empty or padding packet), -96 when the file
    // ends inside the header. Afterwards the file stands at the first payload
    // byte (for an empty or padding packet, just after the length). Nothing
    // beyond the packet's length is taken as header.
    int read(hugefile* file, unsigned startCode);
    // Takes PTS, DTS, packet length, header data length and flags.
    void copy(const PacketHeader* other);

    // Copies a packet header from source to destination with its time stamps
    // rewritten, both files just after the start code (which the caller has
    // written). The length field is written plus lengthDelta, the MPEG-2
    // header data length plus headerDelta. Every time stamp becomes
    // value + offset - base, 0 when base is greater (with a warning). The
    // source PTS goes to sourceOut, the new PTS to newOut (either may be
    // null). Afterwards the source stands at the first payload byte and this
    // record holds the source header as read. Returns 0 when time stamps were
    // rewritten, 1 when the packet carries none, -96 when the source ends
    // inside the header.
    int readModifyWrite(hugefile* source, hugefile* destination, const SystemTimeCode* base,
                        const SystemTimeCode* offset, SystemTimeCode* newOut, SystemTimeCode* sourceOut,
                        int lengthDelta, unsigned headerDelta);
    // The same with a base of its own for the DTS.
    int readModifyWriteDtsBase(hugefile* source, hugefile* destination, const SystemTimeCode* base,
                               const SystemTimeCode* dtsBase, const SystemTimeCode* offset, SystemTimeCode* newOut,
                               SystemTimeCode* sourceOut, int lengthDelta);
    // The same, but the time stamps are taken out: their bytes become
    // stuffing, so the header keeps its size. For a packet whose first
    // picture or audio frame was cut away, whose old stamp would be wrong.
    int copyWithoutTimeStamps(hugefile* source, hugefile* destination, int lengthDelta);
    // Writes a packet header for writePackWithSequenceHeader: type 1 the
    // 18-byte MPEG-1 layout (length 0x0902 video / 0x08EE audio, STD
    // bytes, PTS and DTS), types 2 and 3 the 19-byte MPEG-2 layout (length =
    // the stored packet length - 14). Start code included; returns the bytes
    // written.
    int write(hugefile* destination, int type, int video) const;

    SystemTimeCode* getPTS() { return &m_pts; }
    SystemTimeCode* getDTS() { return &m_dts; }
    const SystemTimeCode* getPTS() const { return &m_pts; }
    const SystemTimeCode* getDTS() const { return &m_dts; }
    int getPacketLength() const { return m_packetLength; }
    int getHeaderDataLength() const { return m_headerDataLength; }
    int getFlags() const { return m_flags; }
    int getStdBufferSize() const { return m_stdBufferSize; }
    int getStdBufferScale() const { return m_stdBufferScale; }
    int getKind() const { return m_kind; }
    int getTimeKind() const { return m_timeKind; }
    bool hasTimeStamp() const { return m_flags == FLAGS_PTS || m_flags == FLAGS_PTS_DTS; }
    // File positions of the byte after the length field and of the packet's
    // end, as found by the last read.
    __int64 bodyStart() const { return m_bodyStart; }
    __int64 bodyEnd() const { return m_bodyStart + m_packetLength; }

private:
    int rewrite(hugefile* source, hugefile* destination, const SystemTimeCode* base, const SystemTimeCode* dtsBase,
                const SystemTimeCode* offset, SystemTimeCode* newOut, SystemTimeCode* sourceOut, int lengthDelta,
                unsigned headerDelta, bool drop);

    SystemTimeCode m_pts;
    SystemTimeCode m_dts;
    int m_packetLength;
    int m_headerDataLength;
    int m_flags;
    int m_stdBufferSize;
    int m_stdBufferScale;
    int m_kind;
    int m_timeKind;
    __int64 m_bodyStart;
};

}  // namespace qorv

#endif
