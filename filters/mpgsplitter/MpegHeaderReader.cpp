/*
 * Supplies the steps that header readers share: a byte-wise search for a sync pattern, the filling
 * of a media type and the decoding of a 33-bit time stamp, the last three reporting failure by
 * returning false.
 */
#include "MpegHeaderReader.h"

#include "SplitterMediaType.h"

#include "mpegcore/Timestamps.h"

MpegHeaderReader::MpegHeaderReader(IAsyncReader* reader, HRESULT& result, int cacheSize, bool requireRandomAccess)
    : BufferedInputReader(reader, result, cacheSize, requireRandomAccess)
{
    transportPacketLength = 0;
}

MpegHeaderReader::~MpegHeaderReader() = default;

// The pattern is only peeked at, so on success the reader stands in front of it and limit holds
// what is left. With limit 3 and minimum 1 the byte offsets 0, 1 and 2 are tried.
bool MpegHeaderReader::FindSync(ULONGLONG pattern, int bits, int& limit, int minimum)
{
    AlignToByte();
    if (limit < minimum)
        return false;
    while (ReadBits(bits, true) != pattern) {
        ReadBits(8);
        if (--limit < minimum)
            return false;
    }
    return true;
}

bool MpegHeaderReader::SetMediaType(CMediaType* mediaType, const GUID& major, const GUID& subtype,
                                    const GUID& formatType, const void* format, ULONG formatLength)
{
    mediaType->SetType(&major);
    mediaType->SetSubtype(&subtype);
    mediaType->SetFormatType(&formatType);
    if (!format || formatLength == 0) {
        mediaType->ResetFormatBuffer();
        return true;
    }
    if (!mediaType->SetFormat(static_cast<BYTE*>(const_cast<void*>(format)), formatLength)) {
        m_allocationFailed = true;
        return false;
    }
    return true;
}

bool MpegHeaderReader::ReadTimestamp33(LONGLONG& stamp)
{
    // Looked at whole, so that the primitives decode it; a field cut short
    // or with a marker bit off is consumed up to its first fault.
    const ULONGLONG bits = ReadBits(36, true);
    if (mpegcore::timestampMarkersSet(bits)) {
        ReadBits(36);
        stamp = static_cast<LONGLONG>(mpegcore::timestampFromBits(bits));
        return true;
    }
    ReadBits(3);
    if (ReadBits(1) != 1)
        return false;
    ReadBits(15);
    if (ReadBits(1) != 1)
        return false;
    // Both earlier markers were 1, so the rest is consumed without a test: 3 + 1 + 15 + 1 + 16
    // makes up the 36 bits.
    ReadBits(16);
    return false;
}
