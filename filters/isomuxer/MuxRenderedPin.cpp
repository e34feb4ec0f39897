/*
 * Passes each input pin's samples and end of stream to the muxer's writer, and reports write
 * failures to the filter. Receive and EndOfStream are the shared frame: they call ProcessSample or
 * ProcessEndOfStream, which the video and audio pins direct to their own writer methods, and then
 * ask the writer for its error. Both hold m_receiveLock, while the flush calls take m_pLock, so a
 * flush does not wait here for a sample still being written.
 */
#include "MuxRenderedPin.h"

#include "FilterMP4Muxer.h"
#include "Mp4MediaType.h"

#include <DebugTrace.h>
#include <dvdmedia.h>

namespace {

// {E06D80E3-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kFormatMpeg2Video = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

}  // namespace

CMuxRenderedPin::CMuxRenderedPin(const char* objectName, CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr,
                                 LPCWSTR name)
    : CRenderedInputPin(objectName, filter, lock, phr, name), m_muxer(filter)
{}

CMuxRenderedPin::~CMuxRenderedPin() = default;

HRESULT CMuxRenderedPin::ProcessSample(IMediaSample*)
{
    return S_OK;
}

STDMETHODIMP CMuxRenderedPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(&m_receiveLock);
    // Any result but S_OK, such as S_FALSE during a flush, goes back unchanged and the sample
    // never reaches the writer.
    HRESULT hr = CRenderedInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    hr = ProcessSample(sample);
    // The writer's error is read separately and outranks hr, so a failed write is returned even
    // when ProcessSample gave S_OK.
    const HRESULT written = m_muxer->Writer()->WriteError();
    if (FAILED(written)) {
        m_muxer->ReportWriteError(written);
        return written;
    }
    return hr;
}

STDMETHODIMP CMuxRenderedPin::EndOfStream()
{
    CAutoLock lock(&m_receiveLock);
    if (CheckStreaming() == S_OK && !m_bAtEndOfStream) {
        // Set before the writer is told, so a repeated end of stream skips this block until the
        // flag is cleared.
        m_bAtEndOfStream = TRUE;
        // What the other stream held back for this one is written now; a
        // failing disk aborts instead of completing.
        ProcessEndOfStream();
        const HRESULT written = m_muxer->Writer()->WriteError();
        if (FAILED(written))
            m_muxer->ReportWriteError(written);
        m_muxer->CheckComplete();
    }
    // Goes past CRenderedInputPin::EndOfStream, which would signal completion for this pin alone;
    // here CheckComplete leaves that to the filter.
    return CBaseInputPin::EndOfStream();
}

STDMETHODIMP CMuxRenderedPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    DbgLog((LOG_TRACE, 7, "BeginFlush - AVSync stopped"));
    m_muxer->StopSync();
    return CRenderedInputPin::BeginFlush();
}

STDMETHODIMP CMuxRenderedPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    DbgLog((LOG_TRACE, 7, "EndFlush - AVSync stopped"));
    m_muxer->StopSync();
    return CRenderedInputPin::EndFlush();
}

HRESULT CMuxRenderedPin::Run(REFERENCE_TIME)
{
    // A new run may complete again; the filter decides once it runs.
    m_bCompleteNotified = FALSE;
    return S_OK;
}

CVideoInputPin::CVideoInputPin(CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr)
    : CMuxRenderedPin("Video In", filter, lock, phr, L"Video In")
{}

HRESULT CVideoInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    const GUID& format = *pmt->FormatType();
    const bool known = format == FORMAT_VideoInfo || format == FORMAT_VideoInfo2 || format == kFormatMpeg2Video;
    // A known format block is not enough: the type must also map to a codec, as a zero result
    // refuses the connection.
    if (*pmt->Type() == MEDIATYPE_Video && known && GetCodecFromMediaType(pmt))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoInputPin::ProcessSample(IMediaSample* sample)
{
    return m_muxer->Writer()->ReceiveVideo(sample);
}

void CVideoInputPin::ProcessEndOfStream()
{
    m_muxer->Writer()->EndOfVideo();
}

CAudioInputPin::CAudioInputPin(CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr)
    : CMuxRenderedPin("Audio In", filter, lock, phr, L"Audio In")
{}

HRESULT CAudioInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (*pmt->Type() == MEDIATYPE_Audio && *pmt->FormatType() == FORMAT_WaveFormatEx && GetCodecFromMediaType(pmt))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAudioInputPin::ProcessSample(IMediaSample* sample)
{
    return m_muxer->Writer()->ReceiveAudio(sample);
}

void CAudioInputPin::ProcessEndOfStream()
{
    m_muxer->Writer()->EndOfAudio();
}
