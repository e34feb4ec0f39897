/*
 * Holds a media type as an AM_MEDIA_TYPE that owns its format block and pUnk. Assignment and
 * archive reading empty the holder first, then refill it, so a new value never mixes with an old
 * one. New blocks for archive reading and the RGB and PCM builders come from NewFormat, which
 * keeps pbFormat and cbFormat in step. Most video queries first pass HasVideoBlock, which checks
 * both the format GUID and the block's length. A small companion class turns a WAVEFORMATEX into a
 * line of display text.
 */
#include "nMediaType.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <amvideo.h>
#include <dvdmedia.h>
#include <mmreg.h>

#include "MediaType.h"  // the base classes' task-allocator helpers

// Three GUIDs (48 bytes) and six 4-byte fields make 72. Pointers of 8 bytes would change the
// record's layout, so such a build stops here.
static_assert(sizeof(AM_MEDIA_TYPE) == 72, "the archive record is the 32-bit AM_MEDIA_TYPE");

namespace DirectShow {

namespace {

const ULONG kVideoInfoSize = sizeof(VIDEOINFOHEADER);                     // 88
const ULONG kVideoInfoHeaderAt = offsetof(VIDEOINFOHEADER, bmiHeader);    // 48
const ULONG kVideoInfo2HeaderAt = offsetof(VIDEOINFOHEADER2, bmiHeader);  // 72
// dwBitRate and AvgTimePerFrame lie at the same place in all four formats.
static_assert(offsetof(VIDEOINFOHEADER, dwBitRate) == offsetof(VIDEOINFOHEADER2, dwBitRate), "layout");
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame), "layout");

}  // namespace

nMediaType::nMediaType() : AM_MEDIA_TYPE() {}

// The base is zeroed before the assignment because operator= calls Clear, which would otherwise
// free whatever garbage pbFormat and pUnk held.
nMediaType::nMediaType(const nMediaType& other) : iArchiveItem(), AM_MEDIA_TYPE()
{
    *this = static_cast<const AM_MEDIA_TYPE*>(&other);
}

nMediaType::nMediaType(const AM_MEDIA_TYPE* other) : AM_MEDIA_TYPE()
{
    *this = other;
}

nMediaType::~nMediaType()
{
    Clear();
}

nMediaType& nMediaType::operator=(const AM_MEDIA_TYPE* other)
{
    AM_MEDIA_TYPE* self = this;
    // Clear would free the very block about to be copied.
    if (other == self)
        return *this;
    Clear();
    // A failed allocation leaves the holder without a format block (and
    // cbFormat 0), never with one of the wrong size.
    if (other)
        ::CopyMediaType(self, other);
    return *this;
}

void nMediaType::Clear()
{
    ::FreeMediaType(*this);
    // The cast narrows the memset to the AM_MEDIA_TYPE part; the object also carries the vtable
    // pointers of its virtual functions, which must survive.
    AM_MEDIA_TYPE* self = this;
    std::memset(self, 0, sizeof(AM_MEDIA_TYPE));
}

bool nMediaType::IsEmpty() const
{
    const AM_MEDIA_TYPE* self = this;
    static const AM_MEDIA_TYPE zero = {};
    return std::memcmp(self, &zero, sizeof(AM_MEDIA_TYPE)) == 0;
}

void nMediaType::Serialize(iArchive* archive)
{
    AM_MEDIA_TYPE* self = this;
    if (archive->IsStoring()) {
        archive->WriteBinary("MediaType", self, static_cast<int>(sizeof(AM_MEDIA_TYPE)));
        if (cbFormat != 0 && pbFormat)
            archive->WriteBinary("Format", pbFormat, static_cast<int>(cbFormat));
        return;
    }

    Clear();
    // Read into a local, so that pointer values from the archive never reach the holder, where
    // Clear would try to free them.
    AM_MEDIA_TYPE stored = {};
    if (!archive->ReadBinary("MediaType", &stored, static_cast<int>(sizeof(stored))))
        return;
    // The stored pointer values mean nothing here.
    stored.pUnk = nullptr;
    stored.pbFormat = nullptr;
    // The limit, 1,048,576 bytes, also keeps the later cast of the size to int positive. The
    // holder stays empty after a refusal.
    if (stored.cbFormat > MaxArchivedFormatSize) {
        // A damaged or hostile record: refused before anything is allocated.
        return;
    }
    ULONG size = stored.cbFormat;
    // The holder must not announce a size before it has the block; NewFormat sets cbFormat once
    // the allocation has succeeded.
    stored.cbFormat = 0;
    *self = stored;
    if (size == 0)
        return;
    BYTE* block = NewFormat(size);
    if (!block)
        return;
    if (!archive->ReadBinary("Format", block, static_cast<int>(size))) {
        // The block that cbFormat announces is missing: no half type.
        Clear();
    }
}

// The old block is freed first, so pointers into it, such as one from GetBitmapInfoHeader, are
// dead after this call. On failure the holder has a null pbFormat and cbFormat 0.
BYTE* nMediaType::NewFormat(ULONG size)
{
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!block)
        return nullptr;
    std::memset(block, 0, size);
    pbFormat = block;
    cbFormat = size;
    return block;
}

ULONG nMediaType::VideoHeaderOffset() const
{
    // The MPEG structures begin with the matching plain header, so each pair shares one offset.
    if (IsEqualGUID(formattype, FORMAT_VideoInfo) || IsEqualGUID(formattype, FORMAT_MPEGVideo))
        return kVideoInfoHeaderAt;
    if (IsEqualGUID(formattype, FORMAT_VideoInfo2) || IsEqualGUID(formattype, FORMAT_MPEG2Video))
        return kVideoInfo2HeaderAt;
    return 0;
}

bool nMediaType::HasVideoBlock() const
{
    ULONG at = VideoHeaderOffset();
    // The block must hold the whole bitmap header: at least 48 + 40 = 88 bytes, or 72 + 40 = 112
    // for the second pair.
    return at != 0 && pbFormat && cbFormat >= at + sizeof(BITMAPINFOHEADER);
}

SIZE nMediaType::GetImageSize() const
{
    SIZE size = {0, 0};
    if (!HasVideoBlock())
        return size;
    BITMAPINFOHEADER header;
    std::memcpy(&header, pbFormat + VideoHeaderOffset(), sizeof(header));
    size.cx = header.biWidth;
    // The sign is kept, so a top-down picture reports a negative height.
    size.cy = header.biHeight;
    return size;
}

bool nMediaType::SetVideoSize(SIZE size)
{
    if (cbFormat != kVideoInfoSize || !pbFormat)
        return false;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(pbFormat);
    info->bmiHeader.biWidth = size.cx;
    info->bmiHeader.biHeight = size.cy;
    return true;
}

BITMAPINFOHEADER* nMediaType::GetBitmapInfoHeader() const
{
    if (!pbFormat || cbFormat < kVideoInfoSize)
        return nullptr;
    return &reinterpret_cast<VIDEOINFOHEADER*>(pbFormat)->bmiHeader;
}

DWORD nMediaType::GetBitRate() const
{
    if (HasVideoBlock())
        return reinterpret_cast<const VIDEOINFOHEADER*>(pbFormat)->dwBitRate;
    // Only the first 12 bytes are needed, so a block without the trailing cbSize still answers.
    // 192000 bytes per second gives 1536000.
    if (IsEqualGUID(formattype, FORMAT_WaveFormatEx) && pbFormat &&
        cbFormat >= offsetof(WAVEFORMATEX, nAvgBytesPerSec) + sizeof(DWORD))
        return reinterpret_cast<const WAVEFORMATEX*>(pbFormat)->nAvgBytesPerSec * 8;
    return 0;
}

// Not a pure test, whatever the name suggests: success overwrites dwBitRate in the block.
bool nMediaType::IsVideoFormat(DWORD bitRate)
{
    if (!HasVideoBlock())
        return false;
    reinterpret_cast<VIDEOINFOHEADER*>(pbFormat)->dwBitRate = bitRate;
    return true;
}

double nMediaType::GetFrameRate() const
{
    if (!HasVideoBlock())
        return 0.0;
    REFERENCE_TIME perFrame = reinterpret_cast<const VIDEOINFOHEADER*>(pbFormat)->AvgTimePerFrame;
    if (perFrame == 0)
        return 0.0;
    // AvgTimePerFrame counts units of 100 ns: 400000 gives 25.0.
    return 10000000.0 / static_cast<double>(perFrame);
}

void nMediaType::SetFrameRate(double framesPerSecond)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates.
    if (cbFormat != kVideoInfoSize || !pbFormat || !(framesPerSecond > 0.0))
        return;
    // The cast drops the fraction: 30.0 is stored as 333333 and reads back as about 30.00003.
    reinterpret_cast<VIDEOINFOHEADER*>(pbFormat)->AvgTimePerFrame =
        static_cast<REFERENCE_TIME>(10000000.0 / framesPerSecond);
}

void nMediaType::GetAspectRatio(int* x, int* y) const
{
    int ax = 1, ay = 1;
    // The block need only reach the end of the aspect fields, not the bitmap header behind them.
    if ((IsEqualGUID(formattype, FORMAT_VideoInfo2) || IsEqualGUID(formattype, FORMAT_MPEG2Video)) && pbFormat &&
        cbFormat >= offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY) + sizeof(DWORD)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(pbFormat);
        ax = static_cast<int>(info->dwPictAspectRatioX);
        ay = static_cast<int>(info->dwPictAspectRatioY);
    } else if (IsEqualGUID(formattype, FORMAT_MPEGVideo)) {
        ax = 3;
        ay = 4;
    }
    if (x)
        *x = ax;
    if (y)
        *y = ay;
}

bool nMediaType::SetRGBVideo(int bitCount, SIZE size)
{
    majortype = MEDIATYPE_Video;
    if (bitCount == 16) {
        subtype = MEDIASUBTYPE_RGB565;
    } else if (bitCount == 32) {
        subtype = MEDIASUBTYPE_ARGB32;
    } else {
        subtype = MEDIASUBTYPE_RGB24;
        bitCount = 24;
    }
    formattype = FORMAT_VideoInfo;
    bFixedSizeSamples = TRUE;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(NewFormat(kVideoInfoSize));
    // Reset before the null check, so a failed allocation doesn't leave the previous type's sample
    // size behind.
    lSampleSize = 0;
    if (!info)
        return false;
    LONGLONG width = size.cx > 0 ? size.cx : 0;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits give (120 + 31) / 8 = 18,
    // masked to 16.
    LONGLONG stride = ((bitCount * width + 31) / 8) & ~3LL;
    // Widened before negating, since the lowest LONG has no positive counterpart in 32 bits.
    LONGLONG height = size.cy < 0 ? -static_cast<LONGLONG>(size.cy) : size.cy;
    LONGLONG image = stride * height;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = size.cx;
    info->bmiHeader.biHeight = size.cy;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    // A size too big for the DWORD is stored as 0 rather than cut to its low bits.
    info->bmiHeader.biSizeImage = image > 0xFFFFFFFFLL ? 0 : static_cast<DWORD>(image);
    lSampleSize = info->bmiHeader.biSizeImage;
    return true;
}

bool nMediaType::SetPCMAudio(int sampleRate)
{
    majortype = MEDIATYPE_Audio;
    subtype = MEDIASUBTYPE_PCM;
    formattype = FORMAT_WaveFormatEx;
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(NewFormat(sizeof(WAVEFORMATEX)));
    if (!wave)
        return false;
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = 2;
    wave->nSamplesPerSec = static_cast<DWORD>(sampleRate);
    // Two channels of two bytes make 4 bytes per sample frame, so 44100 Hz gives 176400 bytes per
    // second.
    wave->nAvgBytesPerSec = static_cast<DWORD>(sampleRate) * 4;
    wave->nBlockAlign = 4;
    wave->wBitsPerSample = 16;
    wave->cbSize = 0;
    return true;
}

// ---- nWaveFormatEx ------------------------------------------------------------

nWaveFormatEx::nWaveFormatEx() : WAVEFORMATEX() {}

void nWaveFormatEx::Clear()
{
    WAVEFORMATEX* self = this;
    std::memset(self, 0, sizeof(WAVEFORMATEX));
}

const char* nWaveFormatEx::GetText(int)
{
    static char text[96];
    if (wFormatTag == 0)
        return "No format";
    const char* channels = nChannels == 1 ? "Mono" : "Stereo";
    // Multiplied in 64 bits so a large byte rate can't wrap; the division truncates, so 176400
    // shows as 1411.
    unsigned kilobits = static_cast<unsigned>((static_cast<ULONGLONG>(nAvgBytesPerSec) * 8) / 1000);
    // With no bit depth given, the "/bits" part is left out instead of showing "/0".
    if (wBitsPerSample == 0)
        std::snprintf(text, sizeof(text), "%lu %uK %s", static_cast<unsigned long>(nSamplesPerSec), kilobits, channels);
    else
        std::snprintf(text, sizeof(text), "%lu/%u %uK %s", static_cast<unsigned long>(nSamplesPerSec),
                      static_cast<unsigned>(wBitsPerSample), kilobits, channels);
    return text;
}

// The leading :: picks the global helper; without it this function would call itself forever.
void DeleteMediaType(AM_MEDIA_TYPE* type)
{
    ::DeleteMediaType(type);
}

}  // namespace DirectShow
