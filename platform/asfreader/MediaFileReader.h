// A file source over the media libraries: a file opened through
// IFileSourceFilter, its first video and audio streams decoded and
// delivered on the pins "Raw Video 0" (RGB24, bottom-up, at the stream's
// size and frame rate) and "Raw Audio 1" (16-bit PCM at the stream's rate,
// mono or stereo), each answering IMediaSeeking over the file's length.
// The stand-ins for the platform's source filters that hand out
// uncompressed streams (the WM ASF Reader, the QuickTime source) are this
// reader under their own class and name.
#pragma once

#include <GroupPlan.h>
#include <TimelineSource.h>

#include <DShowBase.h>

#include <memory>
#include <new>
#include <string>

// What the media libraries find in a file: the first video and audio
// stream's shape and the file's length (100 ns).
struct MediaStreams {
    bool video = false;
    int width = 0, height = 0;
    double fps = 0;
    bool audio = false;
    int rate = 0, channels = 0;
    REFERENCE_TIME duration = 0;
};
// False with a reason when the file does not open or holds neither stream.
bool ReadMediaStreams(const std::wstring& file, MediaStreams& streams, std::string& error);

class CMediaFileReader : public CSource, public IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSourceFilter: one file per instance. GetCurFile names the file
    // as a stream of the reader's subtype.
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt) override;

protected:
    // name: the filter's name, also the head of its log lines.
    CMediaFileReader(const char* name, LPUNKNOWN outer, const CLSID& clsid, const GUID& fileSubtype, HRESULT* phr);

private:
    // The plan of one decoded stream over the whole file; false when its
    // reader does not open.
    bool PlanStream(bool video, const MediaStreams& streams, std::string& error);

    const char* m_name;
    GUID m_fileSubtype;
    std::wstring m_file;
    std::unique_ptr<GroupPlan> m_plans[2];  // video, audio
};

// The class factory of a reader class, whose constructor takes the outer
// unknown and the result.
template <class Reader> CUnknown* WINAPI NewMediaFileReader(LPUNKNOWN outer, HRESULT* phr)
{
    Reader* filter = new (std::nothrow) Reader(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}
