// qorv::PackHeader: the SCR and mux rate of a pack (00 00 01 BA).
#ifndef SNIPWISE_PACKHEADER_H
#define SNIPWISE_PACKHEADER_H

#include "snipwise/SnipwiseApi.h"
#include "snipwise/SystemTimeCode.h"

class hugefile;

namespace qorv {

// MPEG type of a pack header as read: 1 MPEG-1, 2 MPEG-2, 3 unknown
// (handled as MPEG-2).
enum PackType { PACK_MPEG1 = 1, PACK_MPEG2 = 2, PACK_UNKNOWN = 3 };

class SNIPWISE_API PackHeader {
public:
    PackHeader();
    virtual ~PackHeader();

    // With the file just after the pack start code: reads the 8 (MPEG-1) or
    // 10 (MPEG-2) fixed bytes, not the MPEG-2 pack stuffing. Returns the
    // PackType, or -96 when the file ends inside the header.
    int read(hugefile* file);
    // Writes the whole pack header (start code included) in the layout of
    // type (1 MPEG-1, 12 bytes; else MPEG-2, 14 bytes, no stuffing). While a
    // pack alignment is set, zero bytes first fill the output up to its next
    // multiple. Returns the bytes of the header written.
    int write(hugefile* file, int type) const;
    // The header bytes (start code included) of write, without alignment:
    // 12 bytes for type 1, else 14. Returns their number.
    int encode(unsigned char* out, int type) const;

    SystemTimeCode* getSCR() { return &m_scr; }
    const SystemTimeCode* getSCR() const { return &m_scr; }
    unsigned getMuxRate() const { return m_muxRate; }
    void setMuxRate(unsigned bitsPerSecond) { m_muxRate = bitsPerSecond; }

private:
    SystemTimeCode m_scr;
    unsigned m_muxRate;  // bits per second
};

}  // namespace qorv

#endif
