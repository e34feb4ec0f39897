/*
 * Builds the encoder filter with its pins, events and sample allocator, and ties the engine's life
 * to the graph's state. Creation makes the filter the process's active one and binds the engine.
 * Leaving the stopped state with input and output connected starts the encoder thread, unless a
 * preview mode is set; a later pause, a stop or destruction ends it. Engine callbacks find their
 * filter through the active pointer, so it has to be set before the thread starts. Options pass
 * straight to process-wide functions and are not kept in the filter.
 */
#include "M2vEncoderFilter.h"

#include <new>
#include <string.h>
#include <wchar.h>

#include "DebugTrace.h"
#include "EncoderBinding.h"
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"

namespace {

// A plain pointer without a reference. Creation and a pause from stopped set it, and the
// destructor clears it.
m2vEnc* g_pEncoderFilter;

const char kFilterName[] = "Tervalis MPEG Video Encoder";
const wchar_t kVendorInfo[] = L"Tervalis MPEG Video Encoder 3.0";

}  // namespace

// Null until a filter exists and again after the active one is destroyed, so callers have to
// check.
m2vEnc* m2vEnc::Active()
{
    return g_pEncoderFilter;
}

// Shows the binding's failure in the words the program's users know.
void M2vReportBinding(int result)
{
    if (result == ENCODER_NO_MODULE)
        M2vMessageBox("Encoder DLL not found!", kFilterName, MB_OK);
    else if (result != ENCODER_READY)
        M2vMessageBox("Wrong Encoder DLL or DLL not found - please reinstall", kFilterName, MB_OK);
}

// A failed binding still returns the filter, with the error in phr; the DirectShow class factory
// then deletes the object, and its destructor does the clean-up.
CUnknown* WINAPI m2vEnc::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    m2vEnc* filter = new (std::nothrow) m2vEnc(pUnk, phr);
    if (!filter) {
        *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    g_pEncoderFilter = filter;
    const int result = LoadEncoder();
    DbgLog((LOG_TRACE, 1, "LoadEncoder returns %d", result));
    if (result != ENCODER_READY) {
        M2vReportBinding(result);
        *phr = E_UNEXPECTED;
    }
    return filter;
}

m2vEnc::m2vEnc(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(kFilterName, pUnk, &m_csFilter, CLSID_M2vEncoder, phr), CPersistStream(pUnk, phr),
      m_pAllocator(nullptr), m_evReceiveImage(nullptr), m_evEncoderHasImage(nullptr), m_evStopEncoding(nullptr),
      m_evFlush(nullptr), m_evEndOfInput(nullptr), m_hEncoderThread(nullptr), m_pInputPin(nullptr),
      m_pOutputPin(nullptr), m_pPreviewPin(nullptr), m_pPosition(nullptr), m_pReceivedSample(nullptr),
      m_DroppedFrames(0), m_rtLastPreview(0), m_StartGraphTime(0), m_bStartSeen(false), m_bSkip(FALSE),
      m_PreviewMode(0), m_lSkippedInterval(0), m_SkipStart(0), m_bmiInput(), m_cbOutSample(32760), m_codedWidth(0),
      m_codedHeight(0)
{
    m_pAllocator = new m2vInputAllocator(this, phr);
    // Base-class COM objects start with a count of zero. This reference is the filter's own and is
    // given back at the end of the destructor.
    m_pAllocator->AddRef();
    m_evStopEncoding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_evFlush = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_evEndOfInput = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DbgLog((LOG_TRACE, 1, "%s %s %s", kFilterName, __DATE__, __TIME__));
    M2vDetectHost();
    M2vLoadOptions(M2vProcessOptions());
    m_pInputPin = new m2vInputPin(this, &m_csReceive, phr);
    m_pOutputPin = new m2vOutputPin(this, &m_csReceive, phr);
    m_pPreviewPin = new m2vPreviewPin(this, &m_csReceive, phr);
    m_evReceiveImage = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Starts signalled, as the slot is empty and the first picture must not wait for the engine to
    // free it.
    m_evEncoderHasImage = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    SetDirty(TRUE);
}

m2vEnc::~m2vEnc()
{
    DbgLog((LOG_TRACE, 1, "Destruct"));
    // Comes first: the encoder thread uses the pins, events and allocator that are taken down
    // below.
    exitEncoder();
    delete m_pInputPin;
    delete m_pOutputPin;
    delete m_pPreviewPin;
    if (m_pPosition)
        m_pPosition->Release();
    // Another filter may have become active since; its pointer must survive this one's end.
    if (g_pEncoderFilter == this)
        g_pEncoderFilter = nullptr;
    // The next filter of the process binds again; a failed binding stays.
    UnloadEncoder();
    for (HANDLE h : {m_evReceiveImage, m_evEncoderHasImage, m_evStopEncoding, m_evFlush, m_evEndOfInput})
        if (h)
            CloseHandle(h);
    // Samples nobody gave back would keep the allocator and its memory
    // for the life of the process.
    if (m_pAllocator->FreeCount() != M2vSettings().allocBuffers)
        m_pAllocator->ReleaseHandedOut();
    m_pAllocator->Release();
    M2vFreePlanes();
}

STDMETHODIMP m2vEnc::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEncoderSkip)
        return GetInterface(static_cast<IEncoderSkip*>(this), ppv);
    if (riid == IID_IEncoderPreview)
        return GetInterface(static_cast<IEncoderPreview*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IM2vEncoderOptions)
        return GetInterface(static_cast<IM2vEncoderOptions*>(this), ppv);
    if (riid == IID_IM2vEncoderOptions2)
        return GetInterface(static_cast<IM2vEncoderOptions2*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    // Hands out the class pointer itself, so the reference is added by hand; GetInterface does
    // that for the other interfaces.
    if (riid == IID_m2vEnc) {
        AddRef();
        *ppv = this;
        return S_OK;
    }
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        // The encoder does not seek itself: seeking goes on to its source.
        {
            // The lock keeps two callers from each making a pass-through. The object is made once,
            // aggregated with the filter's owner so that its interfaces belong to the filter's
            // identity, and released in the destructor.
            CAutoLock lock(&m_csPosition);
            if (!m_pPosition) {
                const HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, static_cast<IPin*>(m_pInputPin), &m_pPosition);
                if (FAILED(hr)) {
                    *ppv = nullptr;
                    return hr;
                }
            }
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The valid indexes 0 to 2 must agree with the 3 that GetPinCount reports.
CBasePin* m2vEnc::GetPin(int n)
{
    switch (n) {
    case 0:
        return m_pInputPin;
    case 1:
        return m_pOutputPin;
    case 2:
        return m_pPreviewPin;
    default:
        return nullptr;
    }
}

// A graph passes through paused on its way up and on its way down, so the state before the call
// decides. From stopped, with both main pins connected, the encode starts; any other pause,
// including one with a pin unconnected, ends it.
STDMETHODIMP m2vEnc::Pause()
{
    CAutoLock lock(&m_csFilter);
    DbgLog((LOG_TRACE, 1, "Pause"));
    const FILTER_STATE old = m_State;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    if (old == State_Stopped && m_pInputPin->IsConnected() && m_pOutputPin->IsConnected()) {
        // Set before startEncoder, since the new thread's callbacks look the filter up here and
        // would otherwise reach the one created last.
        g_pEncoderFilter = this;
        m_lSkippedInterval = 0;
        m_StartGraphTime = 0;
        m_bStartSeen = false;
        m_pInputPin->m_ReceiveCount = 0;
        if (!m_PreviewMode) {
            // An existing thread is kept and not started twice. The filter lock that startEncoder
            // requires is already held.
            if (!m_hEncoderThread && startEncoder() != 0)
                return E_FAIL;
            // An earlier encode may have used up this auto-reset event; without the signal the
            // first picture would wait for a slot that is already free.
            SetEvent(m_evEncoderHasImage);
        }
    } else {
        DbgLog((LOG_TRACE, 1, "Stop"));
        exitEncoder();
        TraceDroppedUpstream();
    }
    return S_OK;
}

void m2vEnc::TraceDroppedUpstream()
{
    // What the source dropped beside what reached the encoder: the first
    // question when a capture comes out short.
    if (!m_pGraph)
        return;
    IAMGraphStreams* streams = nullptr;
    if (FAILED(m_pGraph->QueryInterface(IID_IAMGraphStreams, reinterpret_cast<void**>(&streams)))) {
        DbgLog((LOG_TRACE, 1, "QueryInterface(IID_IAMGraphStreams) failed!"));
        return;
    }
    IAMDroppedFrames* dropped = nullptr;
    // Searches upstream from the input pin, looking at output pins, where capture filters usually
    // offer their drop counter. Both interfaces obtained here are released again.
    if (FAILED(streams->FindUpstreamInterface(m_pInputPin, IID_IAMDroppedFrames, reinterpret_cast<void**>(&dropped),
                                              AM_INTF_SEARCH_OUTPUT_PIN)) ||
        !dropped) {
        DbgLog((LOG_TRACE, 1, "FindUpstreamInterface failed!"));
    } else {
        long count = 0;
        dropped->GetNumDropped(&count);
        DbgLog((LOG_TRACE, 1, "Total Frames %I64d,  IAMDropped = %d", m_pInputPin->m_ReceiveCount,
                static_cast<int>(count)));
        dropped->Release();
    }
    streams->Release();
}

STDMETHODIMP m2vEnc::Stop()
{
    // A graph stopped straight from running has not paused first: the
    // engine must not go on writing into decommitted allocators.
    {
        CAutoLock lock(&m_csFilter);
        // Does nothing if a pause has already ended the encoder, so the usual way down through
        // paused is not handled twice.
        exitEncoder();
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP m2vEnc::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    OutputDebugStringA("JoinFilterGraph m2vEnc\n");
    return CBaseFilter::JoinFilterGraph(pGraph, pName);
}

STDMETHODIMP m2vEnc::QueryVendorInfo(LPWSTR* pVendorInfo)
{
    // The caller frees the string with CoTaskMemFree. The text takes 32 wide characters with its
    // terminator, 64 bytes, of the 100 allocated; a text of more than 49 characters would need a
    // larger block.
    if (!pVendorInfo)
        return E_POINTER;
    *pVendorInfo = static_cast<LPWSTR>(CoTaskMemAlloc(100));
    if (!*pVendorInfo)
        return E_OUTOFMEMORY;
    memcpy(*pVendorInfo, kVendorInfo, sizeof kVendorInfo);
    return S_OK;
}

STDMETHODIMP m2vEnc::GetPages(CAUUID* pPages)
{
    if (!pPages)
        return E_POINTER;
    // The count must match the array filled below. The caller owns the array and frees it with
    // CoTaskMemFree.
    pPages->cElems = 2;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
    if (!pPages->pElems)
        return E_OUTOFMEMORY;
    pPages->pElems[0] = CLSID_M2vEncoderInfoPage;
    pPages->pElems[1] = CLSID_M2vEncoderOptionsPage;
    return S_OK;
}

STDMETHODIMP m2vEnc::SetOptions(int codec, int profile, int bitrate, int N, int M, int speed, int motionEstimation,
                                int frameRate, int interlaced, int width, int height, int resize, int ntsc)
{
    // The options belong to the process, so a call on one filter changes them for every filter in
    // it.
    return M2vSetOptions(codec, profile, bitrate, N, M, speed, motionEstimation, frameRate, interlaced, width, height,
                         resize, ntsc);
}

STDMETHODIMP m2vEnc::SetOptions2(m2vOptions* options)
{
    return M2vSetOptions2(options);
}

STDMETHODIMP m2vEnc::SetTrailer(int frames, M2vEncoderTrailerFn callback)
{
    return M2vSetTrailer(frames, callback);
}

// Writes a four-byte size and then the options block as it lies in memory; the block is skipped if
// the size could not be written.
HRESULT m2vEnc::WriteToStream(IStream* pStream)
{
    const int32_t size = M2V_OPTIONS_SIZE;
    HRESULT hr = pStream->Write(&size, sizeof size, nullptr);
    if (SUCCEEDED(hr))
        hr = pStream->Write(M2vProcessOptions(), M2V_OPTIONS_SIZE, nullptr);
    return hr;
}

HRESULT m2vEnc::ReadFromStream(IStream*)
{
    // A saved graph does not bring back options: the program sets them
    // for every job.
    return S_OK;
}
