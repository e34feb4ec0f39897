/*
 * Keeps the body of an MPEG system header as raw bytes, together with its rate bound and the
 * number of stream entries, so that it can be compared and written again.
 */
#include "snipwise/SystemHeader.h"

#include "snipwise/HugeFile.h"
#include "snipwise/StartCodes.h"

#include <string.h>

namespace qorv {

SystemHeader::SystemHeader() : m_rateBound(0), m_count(0)
{
    memset(m_raw, 0, sizeof m_raw);
}

int SystemHeader::read(hugefile* file)
{
    if (!file)
        return SW_ERR_EOF;
    m_count = 0;
    if (file->read(m_raw, FixedBytes + 1) != FixedBytes + 1)
        return SW_ERR_EOF;
    int headerLength = m_raw[0] << 8 | m_raw[1];
    // The 22-bit bound lies between two marker bits and counts units of 400 bits per second.
    m_rateBound = (((unsigned)(m_raw[2] & 0x7F) << 15) | ((unsigned)m_raw[3] << 7) | (m_raw[4] >> 1)) * 400u;
    // m_raw[FixedBytes + 3 * m_count] is the byte after the entries read so
    // far: a stream id (bit 7 set) starts one more entry.
    while ((m_raw[FixedBytes + 3 * m_count] & 0x80) && m_count < MaxEntries && 6 + 3 * (m_count + 1) <= headerLength) {
        // Three bytes finish the current entry and fetch the byte after it, which the loop tests
        // next. With a length of 12 two entries fit, as 6 + 3 * 2 = 12, and a third would need 15.
        if (file->read(m_raw + FixedBytes + 3 * m_count + 1, 3) != 3)
            return SW_ERR_EOF;
        ++m_count;
    }
    // The last byte fetched belongs to what follows the entries, so it is given back.
    file->skip(-1);
    return 0;
}

int SystemHeader::write(hugefile* file) const
{
    if (!file)
        return 0;
    unsigned char bytes[MaxBytes];
    int length = rawLength();
    memcpy(bytes, m_raw, length);
    // The length is computed from the entries kept, since the one read may have counted more. Its
    // own two bytes are not included.
    bytes[0] = (unsigned char)((length - 2) >> 8);
    bytes[1] = (unsigned char)(length - 2);
    return file->write(bytes, length);
}

void SystemHeader::copy(const SystemHeader* other)
{
    if (other && other != this) {
        memcpy(m_raw, other->m_raw, sizeof m_raw);
        m_count = other->m_count;
        m_rateBound = other->m_rateBound;
    }
}

bool SystemHeader::isEqual(const SystemHeader* other) const
{
    return other && m_count == other->m_count && memcmp(m_raw, other->m_raw, rawLength()) == 0;
}

}  // namespace qorv
