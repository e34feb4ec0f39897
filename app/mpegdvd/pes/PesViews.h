// Views of PES packet headers and their optional fields, the private
// stream 1 sub-stream id with its audio headers, and the stream-id
// functions. Field positions are those of ISO/IEC 13818-1.
#pragma once

#include "ByteCursor.h"
#include "Timestamp.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/Timestamps.h"

namespace qorv {
namespace pes {

// False for the stream ids whose packets carry no MPEG-2 PES header
// extension (program stream map, padding, private stream 2, ECM, EMM,
// DSM-CC, ITU-T H.222.1 type E and the program stream directory).
bool hasStreamHeader(unsigned streamId);
inline bool isAudioStreamId(unsigned id)
{
    return mpegcore::isAudioStreamId(id);
}
inline bool isVideoStreamId(unsigned id)
{
    return mpegcore::isVideoStreamId(id);
}
// 0xC0 for any audio id, 0xE0 for any video id, the id itself otherwise.
unsigned streamClass(unsigned streamId);
// The id of stream number n of a kind: audio keeps 5 bits of n, video 4,
// other bases are returned unchanged.
unsigned streamIdFor(unsigned base, unsigned n);

// The 6-byte PES header: 00 00 01, stream id, packet length (the bytes that
// follow the length field).
class Header : public View {
public:
    static constexpr int kSize = 6;
    Header() = default;
    explicit Header(const u8* p) : View(p) {}

    bool isSync() const { return p_[0] == 0 && p_[1] == 0 && p_[2] == 1; }
    unsigned streamId() const { return p_[3]; }
    unsigned packetLength() const { return readBE16(p_ + 4); }

    void setStartCode()
    {
        p_[0] = 0;
        p_[1] = 0;
        p_[2] = 1;
    }
    void setStreamId(unsigned id) { p_[3] = u8(id); }
    void setPacketLength(unsigned n) { writeBE16(p_ + 4, n); }
};

// The 3-byte MPEG-2 extension behind the PES header: two flag bytes and the
// header data length. The payload starts at data() + 3 + headerDataLength.
class StreamHeader : public View {
public:
    static constexpr int kSize = 3;
    StreamHeader() = default;
    explicit StreamHeader(const u8* p) : View(p) {}

    bool isSync() const { return (p_[0] & 0xC0) == 0x80; }
    unsigned scramblingControl() const { return (p_[0] >> 4) & 3u; }
    bool priority() const { return (p_[0] & 0x08) != 0; }
    bool dataAlignment() const { return (p_[0] & 0x04) != 0; }
    bool copyright() const { return (p_[0] & 0x02) != 0; }
    bool original() const { return (p_[0] & 0x01) != 0; }
    bool ptsFlag() const { return (p_[1] & 0x80) != 0; }
    bool dtsFlag() const { return (p_[1] & 0x40) != 0; }
    bool escrFlag() const { return (p_[1] & 0x20) != 0; }
    bool esRateFlag() const { return (p_[1] & 0x10) != 0; }
    bool trickModeFlag() const { return (p_[1] & 0x08) != 0; }
    bool copyInfoFlag() const { return (p_[1] & 0x04) != 0; }
    bool crcFlag() const { return (p_[1] & 0x02) != 0; }
    bool extensionFlag() const { return (p_[1] & 0x01) != 0; }
    unsigned headerDataLength() const { return p_[2]; }

    // '10' in bits 7-6; the other bits are kept.
    void setMarker() { writeBits(p_, 7, 6, 2); }
    void setScramblingControl(unsigned v) { writeBits(p_, 5, 4, v); }
    void setPriority(bool on) { writeBit(p_, 3, on); }
    void setDataAlignment(bool on) { writeBit(p_, 2, on); }
    void setCopyright(bool on) { writeBit(p_, 1, on); }
    void setOriginal(bool on) { writeBit(p_, 0, on); }
    void setPtsFlag(bool on) { writeBit(p_ + 1, 7, on); }
    void setDtsFlag(bool on) { writeBit(p_ + 1, 6, on); }
    void setEscrFlag(bool on) { writeBit(p_ + 1, 5, on); }
    void setEsRateFlag(bool on) { writeBit(p_ + 1, 4, on); }
    void setTrickModeFlag(bool on) { writeBit(p_ + 1, 3, on); }
    void setCopyInfoFlag(bool on) { writeBit(p_ + 1, 2, on); }
    void setCrcFlag(bool on) { writeBit(p_ + 1, 1, on); }
    void setExtensionFlag(bool on) { writeBit(p_ + 1, 0, on); }
    void setHeaderDataLength(unsigned n) { p_[2] = u8(n); }
};

// A 5-byte PTS or DTS field: a 4-bit prefix, the 33-bit value in three
// pieces and three marker bits.
class TimestampField : public View {
public:
    static constexpr int kSize = 5;
    TimestampField() = default;
    explicit TimestampField(const u8* p) : View(p) {}

    unsigned prefix() const { return p_[0] >> 4; }
    Timestamp value() const
    {
        const u64 v = mpegcore::decodePts(p_);
        return Timestamp(u32(v), u32(v >> 32));
    }
    // Writes the value with the given prefix (0010 for a lone PTS) and the
    // marker bits.
    void write(Timestamp t, unsigned prefix = 2) { mpegcore::encodePts(p_, t.ticks(), u8((prefix & 0xF) << 4)); }
    void setPrefix(unsigned prefix) { writeBits(p_, 7, 4, prefix); }
    void setMarkers()
    {
        p_[0] |= 1;
        p_[2] |= 1;
        p_[4] |= 1;
    }
};

// The PES extension flags byte.
class ExtensionFlags : public View {
public:
    static constexpr int kSize = 1;
    ExtensionFlags() = default;
    explicit ExtensionFlags(const u8* p) : View(p) {}

    bool privateData() const { return (p_[0] & 0x80) != 0; }
    bool packHeaderField() const { return (p_[0] & 0x40) != 0; }
    bool sequenceCounter() const { return (p_[0] & 0x20) != 0; }
    bool pstdBuffer() const { return (p_[0] & 0x10) != 0; }
    bool extension2() const { return (p_[0] & 0x01) != 0; }

    void setReserved() { writeBits(p_, 3, 1, 7); }
    void setPrivateData(bool on) { writeBit(p_, 7, on); }
    void setPackHeaderField(bool on) { writeBit(p_, 6, on); }
    void setSequenceCounter(bool on) { writeBit(p_, 5, on); }
    void setPstdBuffer(bool on) { writeBit(p_, 4, on); }
    void setExtension2(bool on) { writeBit(p_, 0, on); }
};

namespace ext {

// The 2-byte P-STD buffer field of the PES extension: '01', scale, 13-bit size.
class PSTDBuffer : public View {
public:
    static constexpr int kSize = 2;
    PSTDBuffer() = default;
    explicit PSTDBuffer(const u8* p) : View(p) {}

    unsigned scale() const { return (p_[0] >> 5) & 1u; }
    unsigned size() const { return ((p_[0] & 0x1Fu) << 8) | p_[1]; }

    void setMarker() { writeBits(p_, 7, 6, 1); }
    void setScale(unsigned s) { writeBit(p_, 5, s != 0); }
    void setSize(unsigned n)
    {
        writeBits(p_, 4, 0, n >> 8);
        p_[1] = u8(n);
    }
    void write(unsigned scale, unsigned size)
    {
        setMarker();
        setScale(scale);
        setSize(size);
    }
};

}  // namespace ext

// Kinds of the first payload byte of private stream 1.
enum SubstreamClass : int {
    SUBSTREAM_PCI = 0,
    SUBSTREAM_DSI = 1,
    SUBSTREAM_RDI = 2,
    SUBSTREAM_SUBPICTURE = 3,
    SUBSTREAM_AC3 = 4,
    SUBSTREAM_DTS = 5,
    SUBSTREAM_SDDS = 6,
    SUBSTREAM_PCM = 7,
    SUBSTREAM_FREE = 8,
    SUBSTREAM_UNDEFINED = 9
};

// The sub-stream id, the first payload byte of private stream 1.
class SubstreamId : public View {
public:
    static constexpr int kSize = 1;
    SubstreamId() = default;
    explicit SubstreamId(const u8* p) : View(p) {}

    unsigned value() const { return p_[0]; }
    // Sets kind and number from the byte and returns the byte.
    unsigned classify(int& kind, int& number) const;
    // Writes the byte of a kind and number; a kind above 8 writes its low byte.
    void set(int kind, int number);
};

// The 6-byte DVD LPCM header that follows the sub-stream id.
class LpcmHeader : public View {
public:
    static constexpr int kSize = 6;
    LpcmHeader() = default;
    explicit LpcmHeader(const u8* p) : View(p) {}

    unsigned numFrameHeaders() const { return p_[0]; }
    unsigned fauPointer() const { return readBE16(p_ + 1); }
    bool emphasis() const { return (p_[3] & 0x80) != 0; }
    bool mute() const { return (p_[3] & 0x40) != 0; }
    unsigned frameNum() const { return p_[3] & 0x1Fu; }
    unsigned quantWordLength() const { return p_[4] >> 6; }
    unsigned frequency() const { return (p_[4] >> 4) & 3u; }
    unsigned numChannels() const { return p_[4] & 7u; }
    unsigned dynamicRange() const { return p_[5]; }

    void write(unsigned frames, unsigned fau, unsigned frameNum, unsigned quant, unsigned freq, unsigned channelsMinus1,
               unsigned dynamicRange)
    {
        p_[0] = u8(frames);
        writeBE16(p_ + 1, fau);
        p_[3] = u8(frameNum & 0x1F);
        p_[4] = u8(((quant & 3) << 6) | ((freq & 3) << 4) | (channelsMinus1 & 7));
        p_[5] = u8(dynamicRange);
    }
};

// The 3-byte AC-3 header that follows the sub-stream id.
class Ac3Header : public View {
public:
    static constexpr int kSize = 3;
    Ac3Header() = default;
    explicit Ac3Header(const u8* p) : View(p) {}

    unsigned numFrameHeaders() const { return p_[0]; }
    unsigned fauPointer() const { return readBE16(p_ + 1); }
    void write(unsigned frames, unsigned fau)
    {
        p_[0] = u8(frames);
        writeBE16(p_ + 1, fau);
    }
};

}  // namespace pes
}  // namespace qorv
