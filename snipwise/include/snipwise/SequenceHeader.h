// The video sequence header (and the sequence-extension record), the
// frame-rate tables and the sequence-header functions.
#ifndef SNIPWISE_SEQUENCEHEADER_H
#define SNIPWISE_SEQUENCEHEADER_H

#include "snipwise/SnipwiseApi.h"

class hugefile;

namespace qorv {

// Frame rate by frame_rate_code: the exact table (24000/1001 ...) and the
// rounded one (23.976 ...) of the program-stream reader. Codes 0 and 9 to
// 15 give 0.0.
SNIPWISE_API double exactFrameRate(int frameRateCode);
SNIPWISE_API double roundedFrameRate(int frameRateCode);

class SNIPWISE_API SequenceHeader {
public:
    SequenceHeader();

    // Decodes the fields that follow 00 00 01 B3; available is the number of
    // bytes held from q on. Quantiser matrices and the sequence extension are
    // looked at only within those bytes. The valid flag is set when the
    // header passes the checks and never cleared.
    void decode(const unsigned char* q, int available);
    // Reads and decodes the 8 fixed bytes after a sequence start code: -1
    // when fewer were read, else the valid flag.
    int read(hugefile* file);
    // Writes the 8 fixed bytes (the start code is the caller's). No matrix
    // bytes are held, so both load-matrix flags are written as 0.
    int write(hugefile* file) const;
    // Encodes the 8 fixed bytes into out.
    void encode(unsigned char* out) const;
    void print() const;

    int getVertical() const { return m_vertical; }
    int getHorizontal() const { return m_horizontal; }
    int getAspectRatio() const { return m_aspectRatio; }
    int getFrameRateCode() const { return m_frameRateCode; }
    int getBitRate() const { return m_bitRate; }
    int getMarker() const { return m_marker; }
    int getVbvBufferSize() const { return m_vbvBufferSize; }
    int getConstrained() const { return m_constrained; }
    int getLoadIntraMatrix() const { return m_loadIntra; }
    int getLoadNonIntraMatrix() const { return m_loadNonIntra; }
    int isValid() const { return m_valid; }
    int hasExtension() const { return m_hasExtension; }
    const unsigned char* rawBytes() const { return m_raw; }
    double exactRate() const { return exactFrameRate(m_frameRateCode); }
    double roundedRate() const { return roundedFrameRate(m_frameRateCode); }

    void setBitRate(int bitsPerSecond) { m_bitRate = bitsPerSecond; }
    void setVbvBufferSize(int bits) { m_vbvBufferSize = bits; }

private:
    int m_vertical;
    int m_horizontal;
    int m_aspectRatio;
    int m_frameRateCode;
    int m_bitRate;
    int m_marker;
    int m_vbvBufferSize;
    int m_constrained;
    int m_loadIntra;
    int m_loadNonIntra;
    int m_valid;
    int m_hasExtension;
    unsigned char m_raw[8];
};

// The fields of a sequence extension; this library never fills it.
class SNIPWISE_API SequenceExtension {
public:
    SequenceExtension();

    int profileAndLevel;
    int progressiveSequence;
    int chromaFormat;
    int horizontalSizeExtension;
    int verticalSizeExtension;
    int bitRateExtension;
    int vbvBufferSizeExtension;
    int lowDelay;
    int frameRateExtensionN;
    int frameRateExtensionD;
};

}  // namespace qorv

// Decodes a header at data (with or without its start code); length is the
// number of bytes held from data on. Returns the valid flag.
SNIPWISE_API int qorvGetSequenceHeaderFromBuffer(const unsigned char* data, qorv::SequenceHeader* header, int length);
// Scans count bytes for sequence headers (a later one replaces an earlier
// one; offset receives its position): 2 when a sequence extension follows
// a decoded header, 1 when a header was found, else 0.
SNIPWISE_API int qorvGetSequenceHeader(const unsigned char* buffer, int count, qorv::SequenceHeader* header,
                                       int* offset);
// The same over up to 1,048,576 bytes from the file's position: -98 for no
// file, -96 for a file that is not open.
SNIPWISE_API int qorvGetSequenceHeader(hugefile* file, qorv::SequenceHeader* header, int* offset);
// The same over the start of the named file: -96 when it does not open.
SNIPWISE_API int qorvGetSequenceHeader(const char* path, qorv::SequenceHeader* header, int* offset);
// Stores the header's bit rate in the record and rewrites it in the buffer
// as 5,000,000 bit/s (value 12,500), marker 1, VBV size high bits 00010.
// The buffer must hold the header (11 bytes with its start code, else 7).
SNIPWISE_API int qorvPutSequenceHeaderToBuffer(unsigned char* buffer, qorv::SequenceHeader* header);

#endif
