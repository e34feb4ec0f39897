// Views of the MPEG program-stream system layer: the pack header (MPEG-2
// and the MPEG-1 sync test), the system header and its stream entries.
// Field positions are those of ISO/IEC 13818-1.
#pragma once

#include "ByteCursor.h"
#include "Timestamp.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/Timestamps.h"

namespace qorv {
namespace prs {

// MPEG-2 pack header, 14 bytes (the stuffing bytes that follow it are
// skipped by the caller).
class PackHeader : public View {
public:
    static constexpr int kSize = 14;
    PackHeader() = default;
    explicit PackHeader(const u8* p) : View(p) {}

    // 00 00 01 BA and the '01' marker bits of byte 4.
    bool isSync() const
    {
        return p_[0] == 0 && p_[1] == 0 && p_[2] == 1 && p_[3] == mpegcore::kPackHeaderCode && (p_[4] & 0xC0) == 0x40;
    }
    // The 33-bit system clock reference base.
    Timestamp scr() const;
    // The 9-bit SCR extension: byte 8 bits 1-0 then byte 9 bits 7-1.
    unsigned scrExtension() const { return mpegcore::decodeScrExtension(p_ + 4); }
    // The 22-bit program mux rate in units of 50 bytes/s.
    unsigned muxRate() const { return ((u32(p_[10]) << 16) | (u32(p_[11]) << 8) | p_[12]) >> 2; }
    unsigned stuffingLength() const { return p_[13] & 7u; }

    // Writes the whole header: start code, SCR with its marker bits, mux
    // rate with its two marker bits and the reserved bits around the
    // stuffing length.
    void write(Timestamp scrBase, unsigned scrExt, unsigned muxRate, unsigned stuffing);
};

// MPEG-1 pack header: 00 00 01 BA with byte 4 bits 7-4 = 0010.
class Mpeg1PackHeader : public View {
public:
    static constexpr int kSize = 12;
    Mpeg1PackHeader() = default;
    explicit Mpeg1PackHeader(const u8* p) : View(p) {}
    bool isSync() const
    {
        return p_[0] == 0 && p_[1] == 0 && p_[2] == 1 && p_[3] == mpegcore::kPackHeaderCode && (p_[4] & 0xF0) == 0x20;
    }
};

// System header, 12 fixed bytes followed by 3 bytes per stream entry.
class SystemHeader : public View {
public:
    static constexpr int kSize = 12;
    SystemHeader() = default;
    explicit SystemHeader(const u8* p) : View(p) {}

    bool isSync() const { return p_[0] == 0 && p_[1] == 0 && p_[2] == 1 && p_[3] == mpegcore::kSystemHeaderCode; }
    // Bytes after the length field; the whole header takes headerLength + 6.
    unsigned headerLength() const { return readBE16(p_ + 4); }
    unsigned rateBound() const { return ((u32(p_[6]) & 0x7F) << 15) | (u32(p_[7]) << 7) | (u32(p_[8]) >> 1); }
    unsigned audioBound() const { return p_[9] >> 2; }
    bool fixedFlag() const { return (p_[9] & 2) != 0; }
    bool cspsFlag() const { return (p_[9] & 1) != 0; }
    bool audioLock() const { return (p_[10] & 0x80) != 0; }
    bool videoLock() const { return (p_[10] & 0x40) != 0; }
    unsigned videoBound() const { return p_[10] & 0x1Fu; }
    bool rateRestriction() const { return (p_[11] & 0x80) != 0; }

    void setStartCode()
    {
        p_[0] = 0;
        p_[1] = 0;
        p_[2] = 1;
        p_[3] = 0xBB;
    }
    void setHeaderLength(unsigned n) { writeBE16(p_ + 4, n); }
    // Rate bound with its two marker bits.
    void setRateBound(unsigned r)
    {
        p_[6] = u8(0x80 | ((r >> 15) & 0x7F));
        p_[7] = u8(r >> 7);
        p_[8] = u8(((r & 0x7F) << 1) | 1);
    }
    void setAudioBound(unsigned ab, bool fixed, bool csps)
    {
        p_[9] = u8(((ab & 0x3F) << 2) | (fixed ? 2 : 0) | (csps ? 1 : 0));
    }
    // Audio lock, video lock, the marker bit and the video bound.
    void setVideoBound(bool audioLock, bool videoLock, unsigned vb)
    {
        p_[10] = u8((audioLock ? 0x80 : 0) | (videoLock ? 0x40 : 0) | 0x20 | (vb & 0x1F));
    }
    // Packet rate restriction and the seven reserved bits.
    void setRateRestriction(bool on) { p_[11] = u8((on ? 0x80 : 0) | 0x7F); }
};

}  // namespace prs

namespace pes {

// One stream entry of the system header (3 bytes): stream id, '11',
// buffer bound scale and the 13-bit buffer size bound.
class PSTDBuffer : public View {
public:
    static constexpr int kSize = 3;
    PSTDBuffer() = default;
    explicit PSTDBuffer(const u8* p) : View(p) {}

    bool isSync() const { return (p_[0] & 0x80) != 0 && (p_[1] & 0xC0) == 0xC0; }
    unsigned streamId() const { return p_[0]; }
    unsigned boundScale() const { return (p_[1] >> 5) & 1u; }
    unsigned sizeBound() const { return ((p_[1] & 0x1Fu) << 8) | p_[2]; }

    void write(unsigned streamId, unsigned scale, unsigned size)
    {
        p_[0] = u8(streamId);
        p_[1] = u8(0xC0 | ((scale & 1) << 5) | ((size >> 8) & 0x1F));
        p_[2] = u8(size);
    }
};

}  // namespace pes
}  // namespace qorv
