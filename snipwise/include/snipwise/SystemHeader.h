// qorv::SystemHeader: the bytes of a system header (00 00 01 BB) with its
// rate bound and stream entries.
#ifndef SNIPWISE_SYSTEMHEADER_H
#define SNIPWISE_SYSTEMHEADER_H

#include "snipwise/SnipwiseApi.h"

class hugefile;

namespace qorv {

class SNIPWISE_API SystemHeader {
public:
    enum { MaxEntries = 10, FixedBytes = 8, MaxBytes = FixedBytes + 3 * MaxEntries + 1 };

    SystemHeader();

    // With the file just after the start code: reads the length, the six
    // fixed bytes and up to 10 stream entries (while the next byte is a
    // stream id and the header length allows), leaving the file at the first
    // byte after them. 0, or -96 when the file ends inside the header.
    int read(hugefile* file);
    // Writes the length field (6 + 3 * entries), the fixed bytes and the
    // entries (the start code is the caller's). Returns the bytes written.
    int write(hugefile* file) const;
    void copy(const SystemHeader* other);
    // Same stream count and the same bytes.
    bool isEqual(const SystemHeader* other) const;

    unsigned getMuxRate() const { return m_rateBound; }  // rate bound, bits per second
    int getStreamCount() const { return m_count; }
    const unsigned char* rawBytes() const { return m_raw; }
    int rawLength() const { return FixedBytes + 3 * m_count; }

private:
    unsigned char m_raw[MaxBytes];
    unsigned m_rateBound;
    int m_count;
};

}  // namespace qorv

#endif
