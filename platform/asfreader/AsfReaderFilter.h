// The WM ASF Reader stand-in: a Windows Media file (or any file the media
// libraries read) opened through IFileSourceFilter, its first video and
// audio streams decoded and delivered on the pins "Raw Video 0" (RGB24,
// bottom-up, at the stream's size and frame rate) and "Raw Audio 1"
// (16-bit PCM at the stream's rate, mono or stereo), each answering
// IMediaSeeking over the file's length, as the platform's reader hands out
// uncompressed streams. IWMReaderAdvanced2 is there for the callers that
// check the reader's version by it; it changes nothing.
#pragma once

#include <GroupPlan.h>
#include <TimelineSource.h>

#include <DShowBase.h>

#include <wmsdkidl.h>

#include <memory>
#include <string>

// {187463A0-5BB7-11D3-ACBE-0080C75E246E} the platform's WM ASF Reader
extern const CLSID CLSID_WMAsfReaderStandIn;

// What the media libraries find in a file: the first video and audio
// stream's shape and the file's length (100 ns).
struct AsfStreams {
    bool video = false;
    int width = 0, height = 0;
    double fps = 0;
    bool audio = false;
    int rate = 0, channels = 0;
    REFERENCE_TIME duration = 0;
};
// False with a reason when the file does not open or holds neither stream.
bool ReadAsfStreams(const std::wstring& file, AsfStreams& streams, std::string& error);

class CAsfReaderFilter : public CSource, public IFileSourceFilter, public IWMReaderAdvanced2 {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSourceFilter: one file per instance.
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt) override;

    // IWMReaderAdvanced: nothing of it applies to a local file read here.
    STDMETHODIMP SetUserProvidedClock(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserProvidedClock(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP DeliverTime(QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetManualStreamSelection(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetManualStreamSelection(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetStreamsSelected(WORD, WORD*, WMT_STREAM_SELECTION*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamSelected(WORD, WMT_STREAM_SELECTION*) override { return E_NOTIMPL; }
    STDMETHODIMP SetReceiveSelectionCallbacks(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetReceiveSelectionCallbacks(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetReceiveStreamSamples(WORD, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetReceiveStreamSamples(WORD, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllocateForOutput(DWORD, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocateForOutput(DWORD, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllocateForStream(WORD, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocateForStream(WORD, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatistics(WM_READER_STATISTICS*) override { return E_NOTIMPL; }
    STDMETHODIMP SetClientInfo(WM_READER_CLIENTINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMaxOutputSampleSize(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMaxStreamSampleSize(WORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP NotifyLateDelivery(QWORD) override { return E_NOTIMPL; }
    // IWMReaderAdvanced2: a local file, played at once.
    STDMETHODIMP SetPlayMode(WMT_PLAY_MODE mode) override;
    STDMETHODIMP GetPlayMode(WMT_PLAY_MODE* mode) override;
    STDMETHODIMP GetBufferProgress(DWORD*, QWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDownloadProgress(DWORD*, QWORD*, QWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSaveAsProgress(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SaveFileAs(const WCHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetProtocolName(WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP StartAtMarker(WORD, QWORD, float, void*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputSetting(DWORD, LPCWSTR, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputSetting(DWORD, LPCWSTR, WMT_ATTR_DATATYPE, const BYTE*, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP Preroll(QWORD, QWORD, float) override { return E_NOTIMPL; }
    STDMETHODIMP SetLogClientID(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetLogClientID(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP StopBuffering() override { return E_NOTIMPL; }
    STDMETHODIMP OpenStream(IStream*, IWMReaderCallback*, void*) override { return E_NOTIMPL; }

private:
    CAsfReaderFilter(LPUNKNOWN outer, HRESULT* phr);
    // The plan of one decoded stream over the whole file; false when its
    // reader does not open.
    bool PlanStream(bool video, const AsfStreams& streams, std::string& error);

    std::wstring m_file;
    std::unique_ptr<GroupPlan> m_plans[2];  // video, audio
};
