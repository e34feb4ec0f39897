// MPEG-1/2 video sequence header and the media type built from it.
#include "MpegHeaderReader.h"

#include "SplitterMediaType.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

#include <cstddef>
#include <cstring>
#include <numeric>

namespace {

// Height/width of a pel by MPEG-1 aspect-ratio code; the forbidden code 0
// and the reserved code 15 act as square pels.
const float kPelAspect[16] = {1.0f,    1.0f,    0.6735f, 0.7031f, 0.7615f, 0.8055f, 0.8437f, 0.8935f,
                              0.9157f, 0.9815f, 1.0255f, 1.0695f, 1.0950f, 1.1575f, 1.2015f, 1.0f};

// Both sizes are offsets of the trailing header array, so the raw bytes begin there and overwrite
// its placeholder. sizeof would also count that array and any padding.
constexpr size_t kMpeg1InfoHeader = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
constexpr size_t kMpeg2InfoHeader = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
static_assert(kMpeg1InfoHeader == 96, "MPEG1VIDEOINFO layout");
static_assert(kMpeg2InfoHeader == 132, "MPEG2VIDEOINFO layout");

// Longest raw header: 12 bytes, two matrices of 64, a 10-byte extension.
constexpr size_t kMaxRawHeader = 140 + 10;

}  // namespace

// Looks for a sequence header, starting no search at or beyond limit bytes from the reader's
// position, then decodes it with a directly following extension. The reader is not put back, and
// on false h may be partly filled. mediaType may be null when only the fields are wanted.
bool MpegHeaderReader::ReadSequenceHeader(SequenceHeader& h, int limit, CMediaType* mediaType)
{
    // Matrices that are not loaded, the MPEG-2 flag and the extension fields keep these zeros.
    std::memset(&h, 0, sizeof(h));
    const LONGLONG start = GetPosition();
    const LONGLONG end = start + limit;
    BYTE code = 0;
    while (code != mpegcore::kSequenceHeaderCode) {
        if (GetPosition() >= end)
            return false;
        if (!NextStartCode(code, limit))
            return false;
    }
    // NextStartCode leaves the reader just past the four-byte code, so the raw header starts four
    // bytes back.
    const LONGLONG headerStart = GetPosition() - 4;

    // The 51 bits up to the marker bit go through the sequence fields of
    // the primitives; the rest is read in order.
    BYTE fields[8];
    // Peeked, not consumed. Shifting 51 bits left by 13 puts the first one at the top of the
    // 64-bit value, so fields[0] holds the first header byte.
    const ULONGLONG peeked = ReadBits(51, true) << 13;
    for (int i = 0; i < 8; ++i)
        fields[i] = static_cast<BYTE>(peeked >> (56 - 8 * i));
    // Consumes the 50 bits already peeked (12 + 12 + 4 + 4 + 18), which leaves the marker bit
    // next.
    ReadBits(50);
    if (ReadBits(1) != 1)
        return false;
    namespace seq = mpegcore::seq;
    h.width = static_cast<WORD>(seq::horizontalSize(fields));
    h.height = static_cast<WORD>(seq::verticalSize(fields));
    h.aspectRatioCode = static_cast<BYTE>(seq::aspectRatio(fields));
    h.framePeriod = mpegcore::framePeriod27MHz(seq::frameRateCode(fields));
    h.bitRate = static_cast<DWORD>(seq::bitRateValue(fields));
    h.vbvBufferSize = static_cast<DWORD>(ReadBits(10));
    h.constrainedParameters = static_cast<BYTE>(ReadBits(1));
    h.loadIntraMatrix = static_cast<BYTE>(ReadBits(1));
    if (h.loadIntraMatrix)
        for (BYTE& b : h.intraMatrix)
            b = static_cast<BYTE>(ReadBits(8));
    h.loadNonIntraMatrix = static_cast<BYTE>(ReadBits(1));
    if (h.loadNonIntraMatrix)
        for (BYTE& b : h.nonIntraMatrix)
            b = static_cast<BYTE>(ReadBits(8));
    // The header is 12 bytes, 76 with one matrix or 140 with both. It ends on a byte boundary in
    // each case.
    const LONGLONG headerLength = GetPosition() - headerStart;

    // MPEG-1: the picture aspect follows from the pel aspect.
    h.aspectX = static_cast<DWORD>(static_cast<double>(h.width / kPelAspect[h.aspectRatioCode]) + 0.5);
    // Example: 352x288 with code 8 gives 352 / 0.9157 = 384, and 384:288 reduces to 4:3 below. An
    // MPEG-2 extension replaces both values.
    h.aspectY = h.height;

    LONGLONG extensionStart = 0, extensionLength = 0;
    AlignToByte();
    BYTE next = 0;
    // An extension must start within this short window. With any other code, or none, the stream
    // stays MPEG-1.
    if (NextStartCode(next, 8) && next == mpegcore::kExtensionStartCode) {
        h.mpeg2 = true;
        extensionStart = GetPosition() - 4;
        h.extensionId = static_cast<BYTE>(ReadBits(4));
        h.profileLevelEscape = static_cast<BYTE>(ReadBits(1));
        h.profile = static_cast<BYTE>(ReadBits(3));
        h.level = static_cast<BYTE>(ReadBits(4));
        h.progressive = static_cast<BYTE>(ReadBits(1));
        h.chromaFormat = static_cast<BYTE>(ReadBits(2));
        // The extension carries the high bits: 2 above the 12-bit sizes, 12 above the 18-bit bit
        // rate and 8 above the 10-bit buffer size.
        h.width |= static_cast<WORD>(ReadBits(2) << 12);
        h.height |= static_cast<WORD>(ReadBits(2) << 12);
        h.bitRate |= static_cast<DWORD>(ReadBits(12) << 18);
        if (ReadBits(1) != 1)
            return false;
        h.vbvBufferSize |= static_cast<DWORD>(ReadBits(8) << 10);
        h.lowDelay = static_cast<BYTE>(ReadBits(1));
        const ULONGLONG n = ReadBits(2);
        const ULONGLONG d = ReadBits(5);
        // The frame rate is scaled by (n + 1) / (d + 1), hence the period by the inverse.
        // Multiplying first, in 64 bits, keeps the precision.
        h.framePeriod = static_cast<DWORD>(static_cast<ULONGLONG>(h.framePeriod) * (d + 1) / (n + 1));
        extensionLength = GetPosition() - extensionStart;

        // In MPEG-2 the code gives the display aspect, not the pel aspect. Codes 0, 1 and 5
        // upwards end in the default case, square pels, which uses the sizes already widened by
        // the extension.
        BYTE code4 = h.aspectRatioCode;
        if (code4 < 1)
            code4 = 1;
        if (code4 > 5)
            code4 = 5;
        switch (code4) {
        case 2:
            h.aspectX = 4;
            h.aspectY = 3;
            break;
        case 3:
            h.aspectX = 16;
            h.aspectY = 9;
            break;
        case 4:
            h.aspectX = 221;
            h.aspectY = 100;
            break;
        default:
            h.aspectX = h.width;
            h.aspectY = h.height;
            break;
        }
    }

    // From 27 MHz ticks to 100 ns units: 25 frames/s is 1080000 ticks, so 400000.
    h.framePeriod = h.framePeriod * 10 / 27;
    // The coded rate counts units of 400 bits/s, so 15000 becomes 6000000. A value with all 30
    // bits set is reported as 0.
    h.bitRate = h.bitRate == 0x3FFFFFFF ? 0 : h.bitRate * 400;
    // The divisor is 0 only when both sides are 0; the check avoids dividing by it.
    const DWORD divisor = std::gcd(h.aspectX, h.aspectY);
    if (divisor) {
        h.aspectX /= divisor;
        h.aspectY /= divisor;
    }

    if (!mediaType)
        return true;

    // Both raw parts are read back from the input, each from its start code.
    if (headerLength <= 0 || headerLength + extensionLength > static_cast<LONGLONG>(kMaxRawHeader))
        return false;
    BYTE raw[kMaxRawHeader];
    // Parsing has moved the reader past the header, so it must seek back. The extension is
    // appended directly behind, dropping any bytes that lay between the two.
    Seek(headerStart);
    if (ReadBytes(raw, headerLength) != S_OK)
        return false;
    if (extensionStart && extensionLength) {
        Seek(extensionStart);
        if (ReadBytes(raw + headerLength, extensionLength) != S_OK)
            return false;
    }

    // Sized for the larger of the two formats and aligned for their 64-bit members. Fields not set
    // below stay zero.
    alignas(8) BYTE block[kMpeg2InfoHeader + kMaxRawHeader];
    std::memset(block, 0, sizeof(block));
    if (!h.mpeg2) {
        MPEG1VIDEOINFO* info = reinterpret_cast<MPEG1VIDEOINFO*>(block);
        info->hdr.dwBitRate = h.bitRate;
        info->hdr.AvgTimePerFrame = h.framePeriod;
        info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->hdr.bmiHeader.biWidth = h.width;
        info->hdr.bmiHeader.biHeight = h.height;
        // This format has no aspect fields, so the pel shape is carried as a ratio: 352x288 at 4:3
        // gives 1056 to 1152. The values are not real densities.
        info->hdr.bmiHeader.biXPelsPerMeter = static_cast<LONG>(h.width * h.aspectY);
        info->hdr.bmiHeader.biYPelsPerMeter = static_cast<LONG>(h.height * h.aspectX);
        info->cbSequenceHeader = static_cast<DWORD>(headerLength);
        std::memcpy(block + kMpeg1InfoHeader, raw, static_cast<size_t>(headerLength));
        return SetMediaType(mediaType, MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEGVideo, block,
                            static_cast<ULONG>(kMpeg1InfoHeader + headerLength));
    }
    MPEG2VIDEOINFO* info = reinterpret_cast<MPEG2VIDEOINFO*>(block);
    info->hdr.dwBitRate = h.bitRate;
    info->hdr.AvgTimePerFrame = h.framePeriod;
    info->hdr.dwPictAspectRatioX = h.aspectX;
    info->hdr.dwPictAspectRatioY = h.aspectY;
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = h.width;
    info->hdr.bmiHeader.biHeight = h.height;
    info->dwProfile = h.profile;
    info->dwLevel = h.level;
    const LONGLONG rawLength = headerLength + extensionLength;
    // Covers both parts, for example 12 + 10 = 22 bytes, which makes a format block of 132 + 22 =
    // 154.
    info->cbSequenceHeader = static_cast<DWORD>(rawLength);
    std::memcpy(block + kMpeg2InfoHeader, raw, static_cast<size_t>(rawLength));
    return SetMediaType(mediaType, MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, block,
                        static_cast<ULONG>(kMpeg2InfoHeader + rawLength));
}
