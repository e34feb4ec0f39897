// DirectShow::nMediaType: an owning AM_MEDIA_TYPE (deep copies, one
// reference on pUnk, the format block from the task allocator), with the
// video and audio facts the program asks of a type, builders of plain RGB
// video and PCM audio types, and its archive form:
//
//   "MediaType"  72 bytes: the AM_MEDIA_TYPE fields as they lie in memory
//                (the two pointer values mean nothing when read back)
//   "Format"     cbFormat bytes: the format block, when there is one
//
// The queries read a format block only as far as cbFormat says it reaches;
// a type without a recognised block answers 0, 0.0, 0 × 0 or false.
// The four video formats: FORMAT_VideoInfo (VIDEOINFOHEADER), FORMAT_MPEGVideo
// (MPEG1VIDEOINFO), FORMAT_VideoInfo2 (VIDEOINFOHEADER2), FORMAT_MPEG2Video
// (MPEG2VIDEOINFO).
//
// DirectShow::nWaveFormatEx: a WAVEFORMATEX as a row of the audio-format
// lists ("48000/16 1536K Stereo").
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

#include "iArchive.h"
#include "iDisplayItem.h"

namespace DirectShow {

class nMediaType : public iArchiveItem, public AM_MEDIA_TYPE {
public:
    // The largest format block a stored record may claim; larger ones are
    // refused unread (no real format block comes near it).
    static const ULONG MaxArchivedFormatSize = 0x100000;

    nMediaType();
    nMediaType(const nMediaType& other);
    nMediaType(const AM_MEDIA_TYPE* other);  // NOLINT: types convert
    nMediaType& operator=(const nMediaType& other) { return *this = static_cast<const AM_MEDIA_TYPE*>(&other); }
    // Deep copy; null leaves the holder empty.
    nMediaType& operator=(const AM_MEDIA_TYPE* other);

    void Serialize(iArchive* archive) override;
    virtual ~nMediaType();

    // Frees the format block, releases pUnk, zeroes every field.
    void Clear();
    bool IsEmpty() const;

    // biWidth × biHeight of a video format's bitmap header, else 0 × 0.
    SIZE GetImageSize() const;
    // Only on a VIDEOINFOHEADER (cbFormat 88): sets biWidth and biHeight.
    bool SetVideoSize(SIZE size);
    // The bitmap header of a VIDEOINFOHEADER-sized block; null when the
    // block is shorter than a VIDEOINFOHEADER.
    BITMAPINFOHEADER* GetBitmapInfoHeader() const;
    // dwBitRate of a video format, nAvgBytesPerSec × 8 of a WAVEFORMATEX.
    DWORD GetBitRate() const;
    // Stores the bit rate into a video format (true), false for others.
    bool IsVideoFormat(DWORD bitRate);
    // 10,000,000 / AvgTimePerFrame of a video format; 0.0 otherwise.
    double GetFrameRate() const;
    // Only on a VIDEOINFOHEADER: AvgTimePerFrame = 10,000,000 / rate.
    void SetFrameRate(double framesPerSecond);
    // The picture aspect (VIDEOINFOHEADER2, MPEG2VIDEOINFO), 3:4 for
    // MPEG1VIDEOINFO, 1:1 otherwise.
    void GetAspectRatio(int* x, int* y) const;
    // Uncompressed RGB video: RGB565 for 16 bits, ARGB32 for 32, RGB24 for
    // anything else; a new VIDEOINFOHEADER with the size (a negative height
    // is top-down) and its image size. False when the block cannot be had.
    bool SetRGBVideo(int bitCount, SIZE size);
    // 16-bit stereo PCM at the rate. False when the block cannot be had.
    bool SetPCMAudio(int sampleRate);

    // One line for the log: "MediaType: <types> - <format name> - <detail>"
    // (MediaTypeDescription.cpp).
    CString GetDescription() const;

private:
    // Replaces the format block by a zeroed one of that size.
    BYTE* NewFormat(ULONG size);
    // The four video formats, with the offset of their bitmap header (0
    // for others). The block must reach past that header.
    ULONG VideoHeaderOffset() const;
    bool HasVideoBlock() const;
};

class nWaveFormatEx : public iDisplayItem, public WAVEFORMATEX {
public:
    nWaveFormatEx();
    void Clear();
    // "No format", "%d %dK %s" or "%d/%d %dK %s"; one static text shared by
    // every row, valid until the next call.
    const char* GetText(int column) override;
};

// Frees a task-allocated type (format block, pUnk, the structure); null is
// fine.
void DeleteMediaType(AM_MEDIA_TYPE* type);

}  // namespace DirectShow
