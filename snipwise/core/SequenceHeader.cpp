/*
 * Decodes, encodes and searches for MPEG sequence headers, the records that carry picture size,
 * frame rate and bit rate. The functions that look in a buffer or a file find the start code and
 * pass the bytes after it to decode, which fills the object and judges it; read does the same for
 * a file that already stands on the fields. encode is the reverse for the eight fixed bytes. Rates
 * are held in bits per second and the buffer size in bits, not in the coded units.
 */
#include "snipwise/SequenceHeader.h"

#include "snipwise/HugeFile.h"

#include "snipwise/StartCodes.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

#include <new>
#include <stdio.h>
#include <string.h>

namespace {

// Indexed by the frame rate code of the header; entry 0 belongs to a code without a rate.
const double kRoundedRates[9] = {0.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};

using mpegcore::isStartCode;

// Where the header fields begin: after the start code when data holds one.
int fieldOffset(const unsigned char* data, int length)
{
    return length >= 4 && isStartCode(data, mpegcore::kSequenceHeaderCode) ? 4 : 0;
}

}  // namespace

namespace qorv {

double exactFrameRate(int code)
{
    // The sign is tested before the cast, since a negative code would turn into a huge unsigned
    // one.
    return code >= 0 ? mpegcore::frameRate(unsigned(code)) : 0.0;
}
double roundedFrameRate(int code)
{
    return code >= 0 && code < 9 ? kRoundedRates[code] : 0.0;
}

SequenceHeader::SequenceHeader()
    : m_vertical(0), m_horizontal(0), m_aspectRatio(0), m_frameRateCode(0), m_bitRate(0), m_marker(0),
      m_vbvBufferSize(0), m_constrained(0), m_loadIntra(0), m_loadNonIntra(0), m_valid(0), m_hasExtension(0)
{
    memset(m_raw, 0, sizeof m_raw);
}

void SequenceHeader::decode(const unsigned char* q, int available)
{
    if (!q || available < 8)
        return;
    namespace seq = mpegcore::seq;
    m_horizontal = (int)seq::horizontalSize(q);
    m_vertical = (int)seq::verticalSize(q);
    m_aspectRatio = (int)seq::aspectRatio(q);
    m_frameRateCode = (int)seq::frameRateCode(q);
    // The coded rate counts units of 400 bits per second, so 2875 becomes 1150000. The buffer size
    // below counts units of 16384 bits, so 20 becomes 327680.
    m_bitRate = (int)seq::bitRateValue(q) * 400;
    m_marker = (int)seq::marker(q);
    m_vbvBufferSize = (int)seq::vbvBufferSize(q) * 16384;
    m_constrained = (int)seq::constrained(q);
    m_loadIntra = (int)seq::loadIntraMatrix(q);
    // The intra matrix, when present, starts at bit 0 of q7, which pushes
    // the non-intra flag to bit 0 of q71.
    if (!m_loadIntra)
        m_loadNonIntra = (int)seq::lastBit(q);
    else
        m_loadNonIntra = available > 71 ? q[71] & 1 : 0;
    // The eight fixed bytes plus 64 for each matrix: 8, 72 or 136. An extension start code is
    // looked for exactly there, and short input just leaves it undetected.
    int end = 8 + 64 * m_loadIntra + 64 * m_loadNonIntra;
    int hExt = 0, vExt = 0;
    if (available >= end + 4 && isStartCode(q + end, mpegcore::kExtensionStartCode)) {
        m_hasExtension = 1;
        // Extension type 1 is the sequence extension. Its two extra bits per dimension go above
        // the 12 of the header, so a width of 1024 with hExt 1 becomes 1024 + 4096 = 5120.
        if (available >= end + 7 && (q[end + 4] >> 4) == 1) {
            hExt = (q[end + 5] & 1) << 1 | q[end + 6] >> 7;
            vExt = (q[end + 6] >> 5) & 3;
            m_horizontal += hExt * 4096;
            m_vertical += vExt * 4096;
        }
    }
    bool sizesOk =
        m_horizontal >= 0 && m_vertical >= 0 && (m_horizontal <= 4096 || hExt) && (m_vertical <= 4096 || vExt);
    // A 12-bit size and an 18-bit rate (at most 262143 * 400 = 104857200) stay within these
    // limits, so for a bare header the marker bit decides. Nothing here sets m_valid back to 0; a
    // search that needs a fresh verdict takes a new object, as SystemStream does.
    if (m_marker == 1 && sizesOk && m_bitRate >= 0 && m_bitRate < 500000000)
        m_valid = 1;
}

int SequenceHeader::read(hugefile* file)
{
    // The file must stand just after the start code. Eight bytes are taken, so matrices and
    // extension stay unread. The result is -1 for a short read, else 1 or 0 for valid or not.
    if (!file || file->read(m_raw, 8) < 8)
        return -1;
    decode(m_raw, 8);
    return m_valid;
}

void SequenceHeader::encode(unsigned char* out) const
{
    // Division drops what is not a full unit, so a rate that is no multiple of 400 is written
    // slightly lower.
    unsigned r = (unsigned)m_bitRate / 400;
    unsigned v = (unsigned)m_vbvBufferSize / 16384;
    // Sizes are packed as 12 bits each: 352 x 240 (160 and 0F0 in hex) gives 16 00 F0. Bits above
    // the twelfth belong to an extension and are not written.
    out[0] = (unsigned char)(m_horizontal >> 4);
    out[1] = (unsigned char)((m_horizontal << 4) | ((m_vertical >> 8) & 0x0F));
    out[2] = (unsigned char)m_vertical;
    out[3] = (unsigned char)((m_aspectRatio << 4) | (m_frameRateCode & 0x0F));
    out[4] = (unsigned char)(r >> 10);
    out[5] = (unsigned char)(r >> 2);
    // 0x20 is the marker bit, without which decode would not accept the header.
    out[6] = (unsigned char)((r << 6) | ((v >> 5) & 0x1F) | 0x20);
    // Neither matrix travels with the record, so the header written asks
    // for the default matrices rather than claim bytes that do not follow.
    out[7] = (unsigned char)((v << 3) | (m_constrained << 2));
}

int SequenceHeader::write(hugefile* file) const
{
    unsigned char bytes[8];
    encode(bytes);
    if (file)
        file->write(bytes, 8);
    return 0;
}

void SequenceHeader::print() const
{
    printf("format: %d x %d\n", m_horizontal, m_vertical);
    printf("pelAspect: %d, pictureRate: %d\n", m_aspectRatio, m_frameRateCode);
    printf("bitrate: %d\n", m_bitRate);
    printf("marker bit: %d ", m_marker);
    printf("constr.Param: %d, loadIntraQM: %d\n", m_constrained, m_loadIntra);
}

SequenceExtension::SequenceExtension()
    : profileAndLevel(0), progressiveSequence(0), chromaFormat(0), horizontalSizeExtension(0), verticalSizeExtension(0),
      bitRateExtension(0), vbvBufferSizeExtension(0), lowDelay(0), frameRateExtensionN(0), frameRateExtensionD(0)
{}

}  // namespace qorv

using qorv::SequenceHeader;

int qorvGetSequenceHeaderFromBuffer(const unsigned char* data, SequenceHeader* header, int length)
{
    if (!data || !header)
        return 0;
    int skip = fieldOffset(data, length);
    header->decode(data + skip, length - skip);
    return header->isValid();
}

int qorvGetSequenceHeader(const unsigned char* buffer, int count, SequenceHeader* header, int* offset)
{
    if (!buffer || !header || count < 4)
        return 0;
    bool found = false;
    // The search goes on after a sequence header, so a later one replaces the fields and the
    // offset. The first extension code after a header ends it with 2; an extension code before one
    // is ignored.
    for (int i = 0; i + 4 <= count; ++i) {
        if (!mpegcore::isStartCodePrefix(buffer + i))
            continue;
        if (buffer[i + 3] == mpegcore::kSequenceHeaderCode) {
            header->decode(buffer + i + 4, count - i - 4);
            if (offset)
                *offset = i;
            found = true;
        } else if (buffer[i + 3] == mpegcore::kExtensionStartCode && found) {
            return 2;
        }
    }
    return found ? 1 : 0;
}

namespace {

const int kSequenceSearchWindow = 1048576;

int scanFile(hugefile* file, SequenceHeader* header, int* offset)
{
    // The window is one megabyte, too much for a default thread stack, hence the heap.
    unsigned char* buffer = new (std::nothrow) unsigned char[kSequenceSearchWindow];
    if (!buffer)
        return qorv::SW_ERR_NO_FILE_OBJECT;
    // Reading starts at the current position, so the offset reported is relative to that and not
    // to the start of the file.
    int got = file->read(buffer, kSequenceSearchWindow);
    int result = qorvGetSequenceHeader(buffer, got, header, offset);
    delete[] buffer;
    return result;
}

}  // namespace

int qorvGetSequenceHeader(hugefile* file, SequenceHeader* header, int* offset)
{
    if (!file)
        return qorv::SW_ERR_NO_FILE_OBJECT;
    if (!file->isOpen())
        return qorv::SW_ERR_EOF;
    return scanFile(file, header, offset);
}

int qorvGetSequenceHeader(const char* path, SequenceHeader* header, int* offset)
{
    hugefile* file = new (std::nothrow) hugefile;
    if (!file)
        return qorv::SW_ERR_NO_FILE_OBJECT;
    int result = qorv::SW_ERR_EOF;
    if (file->open(path, hugefile::ModeRead)) {
        result = scanFile(file, header, offset);
        file->close();
    }
    delete file;
    return result;
}

int qorvPutSequenceHeaderToBuffer(unsigned char* buffer, SequenceHeader* header)
{
    if (!buffer || !header)
        return 0;
    unsigned char* q = buffer + fieldOffset(buffer, 4);
    // The rate found in the buffer is saved in header before the bytes are overwritten. The new
    // ones code 12 * 1024 + 53 * 4 = 12500 units, which is 5000000 bits per second; 22 also keeps
    // the marker bit set.
    header->setBitRate((q[4] << 10 | q[5] << 2 | q[6] >> 6) * 400);
    q[4] = 0x0C;
    q[5] = 0x35;
    q[6] = 0x22;
    return 0;
}
