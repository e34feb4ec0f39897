// Builders of small MPEG system-layer structures for tests.
#pragma once

#include <windows.h>

#include "TestBitWriter.h"

#include <vector>

namespace mpegtest {

// An MPEG-2 pack header from its start code on (with `stuffing` bytes).
inline std::vector<BYTE> PackHeader2(unsigned long long scrBase, int scrExtension, unsigned muxRate, int stuffing = 0)
{
    mvxtest::BitWriter w;
    w.Bytes({0, 0, 1, 0xBA}).Bits(1, 2).Bits(scrBase >> 30, 3).Bit(1).Bits((scrBase >> 15) & 0x7FFF, 15).Bit(1);
    w.Bits(scrBase & 0x7FFF, 15).Bit(1).Bits(static_cast<unsigned>(scrExtension), 9).Bit(1);
    w.Bits(muxRate, 22).Bit(1).Bit(1).Bits(0x1F, 5).Bits(static_cast<unsigned>(stuffing), 3);
    for (int i = 0; i < stuffing; ++i)
        w.Byte(0xFF);
    return w.Data();
}

// An MPEG-2 syntax PES packet with an optional PTS (90 kHz) and its payload.
inline std::vector<BYTE> Pes2(int streamId, const std::vector<BYTE>& payload, long long pts = -1, int scrambling = 0)
{
    const int headerData = pts >= 0 ? 5 : 0;
    const int length = 3 + headerData + static_cast<int>(payload.size());
    mvxtest::BitWriter w;
    w.Bytes({0, 0, 1, streamId}).Bits(static_cast<unsigned>(length), 16);
    w.Bits(2, 2).Bits(static_cast<unsigned>(scrambling), 2).Bits(0, 4);
    w.Bit(pts >= 0).Bit(0).Bits(0, 6).Byte(headerData);
    if (pts >= 0)
        w.Timestamp(2, static_cast<unsigned long long>(pts));
    w.Append(payload);
    return w.Data();
}

// A PVA packet of a stream (1 video, 2 audio); a video packet with the PTS
// flag carries the 32-bit PTS (90 kHz) in front of its payload.
inline std::vector<BYTE> PvaPacket(int streamId, bool ptsFlag, unsigned pts, const std::vector<BYTE>& payload,
                                   int preBytes = 0)
{
    mvxtest::BitWriter w;
    const size_t length = payload.size() + (ptsFlag && streamId == 1 ? 4 : 0) + static_cast<size_t>(preBytes);
    w.Bytes({'A', 'V', streamId, 0, 0x55}).Bits(0, 3).Bit(ptsFlag).Bits(0, 2).Bits(static_cast<unsigned>(preBytes), 2);
    w.Bits(static_cast<unsigned>(length), 16);
    if (ptsFlag && streamId == 1)
        w.Bits(pts, 32);
    for (int i = 0; i < preBytes; ++i)
        w.Byte(0xEE);
    w.Append(payload);
    return w.Data();
}

// A 188-byte transport packet: header, optional adaptation field of
// `adaptation` bytes (its length byte included), payload, padding 0xFF.
inline std::vector<BYTE> TsPacket(int pid, bool unitStart, const std::vector<BYTE>& payload, int continuity = 0)
{
    mvxtest::BitWriter w;
    const bool pad = payload.size() < 184;
    w.Byte(0x47).Bit(0).Bit(unitStart).Bit(0).Bits(static_cast<unsigned>(pid), 13);
    w.Bits(0, 2).Bit(pad).Bit(1).Bits(static_cast<unsigned>(continuity & 15), 4);
    if (pad) {
        const int field = 183 - static_cast<int>(payload.size());
        w.Byte(field);
        if (field > 0) {
            w.Byte(0);
            for (int i = 1; i < field; ++i)
                w.Byte(0xFF);
        }
    }
    for (size_t i = 0; i < payload.size() && i < 184; ++i)
        w.Byte(payload[i]);
    return w.Data();
}

// A PSI section payload (pointer field 0) of a table id with its body.
inline std::vector<BYTE> Section(int tableId, int idExtension, const std::vector<BYTE>& body)
{
    mvxtest::BitWriter w;
    const int length = 5 + static_cast<int>(body.size()) + 4;
    w.Byte(0).Byte(tableId).Bit(1).Bit(0).Bits(3, 2).Bits(static_cast<unsigned>(length), 12);
    w.Bits(static_cast<unsigned>(idExtension), 16).Bits(3, 2).Bits(0, 5).Bit(1).Byte(0).Byte(0);
    w.Append(body).Bytes({0xDE, 0xAD, 0xBE, 0xEF});  // CRC, not checked
    return w.Data();
}

struct Association {
    int number, pmtPid;
};

inline std::vector<BYTE> Pat(const std::vector<Association>& programs)
{
    mvxtest::BitWriter body;
    for (const Association& a : programs)
        body.Bits(static_cast<unsigned>(a.number), 16).Bits(7, 3).Bits(static_cast<unsigned>(a.pmtPid), 13);
    return Section(0, 1, body.Data());
}

struct Elementary {
    int streamType, pid;
};

inline std::vector<BYTE> Pmt(int number, const std::vector<Elementary>& streams)
{
    mvxtest::BitWriter body;
    body.Bits(7, 3).Bits(0x100, 13).Bits(15, 4).Bits(0, 12);
    for (const Elementary& e : streams)
        body.Byte(e.streamType).Bits(7, 3).Bits(static_cast<unsigned>(e.pid), 13).Bits(15, 4).Bits(0, 12);
    return Section(2, number, body.Data());
}

// An MPEG-1 Layer II frame header, 48 kHz, 192 kbit/s, stereo, and zeros.
inline std::vector<BYTE> Mp2Frame()
{
    std::vector<BYTE> f = {0xFF, 0xFD, 0xA4, 0x00};
    f.resize(64, 0);
    return f;
}

// An AC-3 frame start: 48 kHz, 192 kbit/s, 2/0.
inline std::vector<BYTE> Ac3Frame()
{
    std::vector<BYTE> f = {0x0B, 0x77, 0x12, 0x34, 0x14, 0x40, 0x43, 0x00};
    f.resize(64, 0);
    return f;
}

// An MPEG-2 sequence header (720 x 576, 16:9, 25 fps) with its extension,
// and a GOP start code.
inline std::vector<BYTE> Mpeg2SequenceStart()
{
    mvxtest::BitWriter w;
    w.Bytes({0, 0, 1, 0xB3}).Bits(720, 12).Bits(576, 12).Bits(3, 4).Bits(3, 4).Bits(20000, 18).Bit(1);
    w.Bits(112, 10).Bit(0).Bit(0).Bit(0);
    w.Align();
    w.Bytes({0, 0, 1, 0xB5}).Bits(1, 4).Bit(0).Bits(4, 3).Bits(8, 4).Bit(1).Bits(1, 2).Bits(0, 4);
    w.Bits(0, 12).Bit(1).Bits(0, 8).Bit(0).Bits(0, 7);
    w.Bytes({0, 0, 1, 0xB8, 0, 8, 0, 0});
    return w.Data();
}

// PVA packets of `pairs` pictures: each an MPEG-2 sequence start on stream
// 1 with its PTS and an MPEG audio frame in a PES packet on stream 2, the
// n-th pair at n x 1 s (from 1).
inline std::vector<BYTE> PvaVideoAudio(int pairs, int firstPair = 1)
{
    std::vector<BYTE> out;
    for (int n = firstPair; n < firstPair + pairs; ++n) {
        const unsigned pts = 90000u * static_cast<unsigned>(n);
        for (const std::vector<BYTE>& p :
             {PvaPacket(1, true, pts, Mpeg2SequenceStart()), PvaPacket(2, false, 0, Pes2(0xC0, Mp2Frame(), pts))})
            out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace mpegtest
