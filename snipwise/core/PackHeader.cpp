/*
 * Parses and builds the MPEG pack header, which carries the clock reference (SCR) and the
 * multiplex rate, held here in bits per second. Reading starts just behind the four-byte start
 * code and tells MPEG-1 from MPEG-2 by the first byte. Writing puts the start code back and takes
 * the type from the caller, so a type that came from reading can be passed on. Before the header
 * goes out, the file is padded to the configured pack alignment.
 */
#include "snipwise/PackHeader.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/Timestamps.h"

#include "snipwise/HugeFile.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "DebugTrace.h"

#include <string.h>

namespace qorv {

PackHeader::PackHeader() : m_muxRate(0) {}
PackHeader::~PackHeader() {}

int PackHeader::read(hugefile* file)
{
    unsigned char b[10];
    if (!file || !file->readByte(b))
        return SW_ERR_EOF;
    if (b[0] < 0x40) {
        if (file->read(b + 1, 7) != 7)
            return SW_ERR_EOF;
        m_scr.create(b);
        // The rate is 22 bits in units of 50 bytes per second, with marker bits around it; times
        // 400 gives bits per second. Bytes 80 1B 91 give 27 * 128 + 72 = 3528, or 1411200.
        m_muxRate = (((unsigned)(b[5] & 0x7F) << 15) | ((unsigned)b[6] << 7) | (b[7] >> 1)) * 400u;
        return PACK_MPEG1;
    }
    int type = PACK_MPEG2;
    if ((b[0] & 0xC0) != 0x40) {
        DbgLog((LOG_TRACE, 1, "Warning: unknown Mpeg Type, assuming Mpeg-2"));
        // First bytes from 0x80 up are still parsed as MPEG-2; only the returned type differs.
        type = PACK_UNKNOWN;
    }
    if (file->read(b + 1, 9) != 9)
        return SW_ERR_EOF;
    // The 33-bit SCR base; the 9-bit extension is not kept.
    const unsigned __int64 scr = mpegcore::decodeScrBase(b);
    m_scr.create((unsigned)scr, (unsigned)(scr >> 32));
    m_muxRate = (((unsigned)b[6] << 14) | ((unsigned)b[7] << 6) | (b[8] >> 2)) * 400u;
    DbgLog((LOG_TRACE, 2, "Reading Packet Mpeg-2: Muxrate: %d", (int)m_muxRate));
    return type;
}

int PackHeader::write(hugefile* file, int type) const
{
    if (!file)
        return 0;
    int alignment = StreamState::packAlignment();
    if (alignment > 0) {
        int misalign = (int)(file->tell() % alignment);
        if (misalign) {
            // At offset 5000 with an alignment of 2048, 904 bytes are over, so 1144 zeros follow:
            // four blocks of 256 and one of 120.
            int fill = alignment - misalign;
            DbgLog((LOG_TRACE, 1, "Pack Alignment failure - filling in %d zeros", fill));
            unsigned char zeros[256];
            memset(zeros, 0, sizeof zeros);
            while (fill > 0) {
                int n = fill < (int)sizeof zeros ? fill : (int)sizeof zeros;
                file->write(zeros, n);
                fill -= n;
            }
        }
    }
    unsigned char b[14];
    return file->write(b, encode(b, type));
}

int PackHeader::encode(unsigned char* b, int type) const
{
    b[0] = 0;
    b[1] = 0;
    b[2] = 1;
    b[3] = mpegcore::kPackHeaderCode;
    unsigned rate = m_muxRate / 400u;
    // PACK_UNKNOWN falls through and is written as MPEG-2.
    if (type == PACK_MPEG1) {
        m_scr.encode(b + 4, 0x20);
        b[9] = (unsigned char)(0x80 | ((rate >> 15) & 0x7F));
        b[10] = (unsigned char)(rate >> 7);
        b[11] = (unsigned char)(((rate << 1) & 0xFE) | 1);
        return 12;
    }
    mpegcore::encodeScr(b + 4, m_scr.ticks(), 0);
    b[10] = (unsigned char)(rate >> 14);
    b[11] = (unsigned char)(rate >> 6);
    b[12] = (unsigned char)(((rate << 2) & 0xFC) | 0x03);
    b[13] = 0xF8;  // no stuffing
    return 14;
}

}  // namespace qorv
