// MPEG audio and AC-3 frame headers and their rate tables.
//
// BaseAudioFrameHeader holds raw header bytes (sync and inSync decode
// them); AudioFrameHeader adds the 4 header-data bytes that read fills and
// the field accessors decode.
#ifndef SNIPWISE_AUDIOFRAMEHEADER_H
#define SNIPWISE_AUDIOFRAMEHEADER_H

#include "snipwise/SnipwiseApi.h"

#include <ostream>

class hugefile;

namespace qorv {

// Bits per second by bit-rate index (rows) for MPEG-1 Layer I, II, III
// (columns); row 0 is free format (0), row 15 is forbidden (-1).
SNIPWISE_API extern const int mpegAudioBitrates[16][3];
// Hz by sampling-frequency index (rows) for MPEG-1, MPEG-2, MPEG-2.5; the
// reserved index gives 1 (and 0), so that no frame size divides by zero.
SNIPWISE_API extern const int mpegAudioSamplingRates[4][3];
// Layer number by the two layer bits (00 reserved, 01 III, 10 II, 11 I).
SNIPWISE_API extern const int mpegAudioLayers[4];
// AC-3 nominal bit rates in kbit/s by frmsizecod / 2.
SNIPWISE_API extern const int ac3BitrateIndexes[32];
// AC-3 frame sizes in 16-bit words by sample rate (48, 44.1, 32 kHz) and
// frmsizecod / 2; the 44.1 kHz row holds the smaller size of each pair.
SNIPWISE_API extern const int ac3FrameSizes[3][32];
// AC-3 sample rates in kHz by fscod.
SNIPWISE_API extern const double ac3Frequencies[4];

class SNIPWISE_API BaseAudioFrameHeader {
public:
    enum { MaxHeaderBytes = 8 };
    BaseAudioFrameHeader();

    void setHeader(const unsigned char* bytes);
    // Read or write header-length raw bytes.
    int read(hugefile* file);
    int write(hugefile* file);
    // (raw byte 0 << 4) | (raw byte 1 >> 4).
    int sync() const;

    const unsigned char* rawBytes() const { return m_raw; }
    int headerLength() const { return m_headerLength; }

protected:
    unsigned char m_raw[MaxHeaderBytes];
    int m_headerLength;
};

class SNIPWISE_API AudioFrameHeader : public BaseAudioFrameHeader {
public:
    AudioFrameHeader();

    // Read or write the 4 header-data bytes. A read also becomes the raw
    // bytes, so that sync and inSync speak of the header just read.
    int read(hugefile* file);
    int write(hugefile* file);
    // Takes 4 header bytes held in memory (the raw bytes too).
    void setData(const unsigned char* bytes);
    const unsigned char* GetData() const { return m_data; }

    bool inSync() const;
    int id() const;
    int layer() const;
    int prot() const;
    int bitrate_idx() const;
    int freq_idx() const;
    int padding() const;
    int priv() const;
    int mode() const;
    int m_ext() const;
    int copyright() const;
    int original() const;
    int emphasis() const;
    int freq() const;
    int bitrate() const;
    // bitrate * 144 / freq + padding, for every layer.
    int framesize() const;

    // Moves to the next 0xFF 0xF0..0xFF pair at an even distance from the
    // current position (the file stands at the 0xFF); stops at the end.
    void nextSync(hugefile& file);
    // Reads up to the next 0xFF 0xF0..0xFF and takes it with the two bytes
    // after it as the header (raw bytes and data); false at the end of the
    // file.
    bool nextHeader(hugefile& file);
    // Reads the header; when it is in sync skips the rest of the frame.
    void skipFrame(hugefile& file);
    std::ostream& dump(std::ostream& out);

protected:
    int layerIdx() const;

private:
    int m_readSize;
    mutable int m_layerIdx;
    unsigned char m_data[4];
};

}  // namespace qorv

#endif
