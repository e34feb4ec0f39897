// DES::nMediaDet: what a media file holds, asked of the platform's media
// detector: the number of streams, their media types, the frame rate, the
// picture size and whether there is audio.
//
//   DES::nMediaDet det;
//   det.Open("C:\\clip.avi");
//   SIZE size = det.GetImageSize();     // 0 x 0 without video
//   double rate = det.GetFrameRate();   // of the current stream
//
// Without a detector (it could not be created) every query answers 0,
// 0.0, 0 x 0 or false.
#pragma once

#include <windows.h>
#include "DShowHeaders.h"
#include <qedit.h>

#include "AfxString.h"

namespace DirectShow {
class nMediaType;
}

namespace DES {

// {65BD0711-24D2-4FF7-9324-ED2E5D3ABAFA}
inline constexpr CLSID CLSID_MediaDetector = {
    0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};

class nMediaDet {
public:
    nMediaDet() = default;
    nMediaDet(const nMediaDet&) = delete;
    nMediaDet& operator=(const nMediaDet&) = delete;
    virtual ~nMediaDet();

    // Creates the detector (once) and hands it the file; false when either fails.
    bool Open(const char* file);
    long GetOutputStreams();
    bool SetCurrentStream(long index);
    bool GetStreamMediaType(DirectShow::nMediaType& type);
    double GetFrameRate();
    // Makes the first audio stream current; false when there is none.
    bool SelectAudioStream();
    // The picture size of the first video stream; 0 x 0 when there is none.
    SIZE GetImageSize();

    IMediaDet* GetDetector() const { return m_pDet; }
    const CString& GetFileName() const { return m_strFile; }

private:
    IMediaDet* m_pDet = nullptr;
    CString m_strFile;
};

}  // namespace DES
