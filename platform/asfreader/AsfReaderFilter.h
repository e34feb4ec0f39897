// The WM ASF Reader stand-in: a Windows Media file (or any file the media
// libraries read) through the media file reader, as the platform's reader
// hands out uncompressed streams. IWMReaderAdvanced2 is there for the
// callers that check the reader's version by it; it changes nothing.
#pragma once

#include "MediaFileReader.h"

#include <wmsdkidl.h>

// {187463A0-5BB7-11D3-ACBE-0080C75E246E} the platform's WM ASF Reader
extern const CLSID CLSID_WMAsfReaderStandIn;

class CAsfReaderFilter : public CMediaFileReader, public IWMReaderAdvanced2 {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        return NewMediaFileReader<CAsfReaderFilter>(outer, phr);
    }
    CAsfReaderFilter(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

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
};
