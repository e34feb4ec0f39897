/*
 * Serves an MPEG video file as a DirectShow push source. Load probes the file's start, builds the
 * media type, creates the pin and runs through the file once to count its length. The pin then
 * reads what Load stored in the filter: type, sequence, file name and duration. When streaming
 * starts, OnThreadCreate opens a separate handle and a new cutter, and FillBuffer copies units
 * into samples, calling NextUnit whenever the last one is used up. Seeking calls report the
 * counted length but move nothing.
 */
#include "M2vSourceFilter.h"

#include <outside_filters.h>

#include <dvdmedia.h>

#include <cstring>
#include <vector>

namespace {

const DWORD kProbeBytes = 65536;    // the sequence header must begin within this
const DWORD kReadBytes = 262144;    // the file is read in pieces of this size
const long kSampleBytes = 1048576;  // holds the largest picture a DVD allows
const long kSamples = 4;

// The picture size, rate and frame period every video header carries.
void FillVideoHeader(VIDEOINFOHEADER& h, const m2vsource::EsSequence& s)
{
    // Fields not set here keep the zeros both callers wrote beforehand.
    h.dwBitRate = s.bitRate;
    h.AvgTimePerFrame = s.framePeriod;
    h.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    h.bmiHeader.biWidth = LONG(s.width);
    h.bmiHeader.biHeight = LONG(s.height);
    SetRect(&h.rcSource, 0, 0, int(s.width), int(s.height));
    h.rcTarget = h.rcSource;
}

// Builds the format block in the MPEG-1 or MPEG-2 layout, with the raw sequence header as its
// tail. False means the block could not be allocated.
bool MakeType(const m2vsource::EsSequence& s, CMediaType& mt)
{
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Video);
    mt.SetTemporalCompression(TRUE);
    mt.SetVariableSize();
    if (!s.mpeg2) {
        // The offset of the trailing array plus the raw size gives the exact length; sizeof would
        // also count the array's declared element and padding. An MPEG-1 header without matrices
        // adds 12 bytes.
        const ULONG length = ULONG(offsetof(MPEG1VIDEOINFO, bSequenceHeader) + s.raw.size());
        BYTE* block = mt.AllocFormatBuffer(length);
        if (!block)
            return false;
        std::memset(block, 0, length);
        MPEG1VIDEOINFO* info = reinterpret_cast<MPEG1VIDEOINFO*>(block);
        FillVideoHeader(info->hdr, s);
        info->cbSequenceHeader = DWORD(s.raw.size());
        std::memcpy(info->bSequenceHeader, s.raw.data(), s.raw.size());
        mt.SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
        mt.SetFormatType(&FORMAT_MPEGVideo);
        return true;
    }
    const ULONG length = ULONG(offsetof(MPEG2VIDEOINFO, dwSequenceHeader) + s.raw.size());
    BYTE* block = mt.AllocFormatBuffer(length);
    if (!block)
        return false;
    std::memset(block, 0, length);
    MPEG2VIDEOINFO* info = reinterpret_cast<MPEG2VIDEOINFO*>(block);
    // The MPEG-2 block holds a VIDEOINFOHEADER2, whose layout differs from VIDEOINFOHEADER, so the
    // shared values are filled into a plain header and copied field by field.
    VIDEOINFOHEADER plain = {};
    FillVideoHeader(plain, s);
    info->hdr.rcSource = plain.rcSource;
    info->hdr.rcTarget = plain.rcTarget;
    info->hdr.dwBitRate = plain.dwBitRate;
    info->hdr.AvgTimePerFrame = plain.AvgTimePerFrame;
    info->hdr.bmiHeader = plain.bmiHeader;
    unsigned x = 0, y = 0;
    s.aspect(x, y);
    info->hdr.dwPictAspectRatioX = x;
    info->hdr.dwPictAspectRatioY = y;
    // The stream's profile and level codes, as the platform numbers them.
    if (s.profile >= 1 && s.profile <= 5)
        info->dwProfile = 6 - s.profile;
    if (s.level >= 4 && s.level <= 10 && s.level % 2 == 0)
        info->dwLevel = (12 - s.level) / 2;
    info->cbSequenceHeader = DWORD(s.raw.size());
    std::memcpy(info->dwSequenceHeader, s.raw.data(), s.raw.size());
    mt.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    mt.SetFormatType(&FORMAT_MPEG2Video);
    return true;
}

// The stream's length as the pin delivers it: the end of its last timed
// picture (0 when the file cannot be read through).
REFERENCE_TIME CountedLength(LPCOLESTR fileName, int64_t framePeriod)
{
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    m2vsource::EsPictureCutter cutter(framePeriod);
    m2vsource::EsUnit unit;
    std::vector<uint8_t> piece(kReadBytes);
    REFERENCE_TIME end = 0;
    for (bool finished = false; !finished;) {
        DWORD got = 0;
        if (!ReadFile(file, piece.data(), kReadBytes, &got, nullptr))
            break;
        if (got == 0) {
            cutter.Finish();
            finished = true;
        } else {
            cutter.Write(piece.data(), got);
        }
        // Pictures arrive in coding order, so the last one need not end last: references 2, 0, 1
        // stop at 3, 1 and 2 periods, and the maximum, 3, is the length. Draining after each piece
        // also keeps units from piling up in memory.
        while (cutter.Next(unit))
            if (unit.timed && unit.stop > end)
                end = unit.stop;
    }
    CloseHandle(file);
    return end;
}

}  // namespace

CUnknown* WINAPI CM2vSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // The nothrow form reports a failed allocation of the object as null, which becomes
    // E_OUTOFMEMORY for the class factory.
    CM2vSourceFilter* filter = new (std::nothrow) CM2vSourceFilter(outer);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CM2vSourceFilter::CM2vSourceFilter(LPUNKNOWN outer) : CSource("M2vSourceFilter", outer, CLSID_M2vSource) {}

// m_pin needs no delete here: CSourceStream adds itself to CSource, whose destructor deletes the
// pins. This class's own members are already gone by then, so the pin's destructor must not read
// them through m_source.
CM2vSourceFilter::~CM2vSourceFilter() = default;

STDMETHODIMP CM2vSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// Members are assigned only after the steps that return errors, so a Load that returns one leaves
// m_pin null and may be tried again. The media type argument is ignored. The state lock is held
// throughout, including the pass over the whole file in CountedLength.
STDMETHODIMP CM2vSourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(pStateLock());
    if (m_pin)
        return E_UNEXPECTED;  // one file per instance, as the graphs use it
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    std::vector<uint8_t> probe(kProbeBytes);
    DWORD got = 0;
    const BOOL read = ReadFile(file, probe.data(), kProbeBytes, &got, nullptr);
    CloseHandle(file);
    if (!read)
        return E_FAIL;
    m2vsource::EsSequence sequence;
    // Passing got rather than the buffer size keeps the parser within the bytes really read when
    // the file is shorter than the probe.
    if (!m2vsource::parseSequence(probe.data(), got, sequence))
        return VFW_E_INVALID_FILE_FORMAT;
    CMediaType type;
    if (!MakeType(sequence, type))
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    CM2vSourcePin* pin = new (std::nothrow) CM2vSourcePin(&hr, this);
    if (!pin)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // The pin joined the filter's list in its base constructor; deleting it takes it out
        // again.
        delete pin;
        return hr;
    }
    m_fileName = fileName;
    m_sequence = sequence;
    m_type = type;
    m_pin = pin;
    m_duration = CountedLength(fileName, sequence.framePeriod);
    return S_OK;
}

// The name is a CoTaskMemAlloc copy that the caller must free. Before a successful Load there is
// no name and the call fails with a null result.
STDMETHODIMP CM2vSourceFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt)
{
    if (!fileName)
        return E_POINTER;
    *fileName = nullptr;
    if (!m_pin)
        return E_FAIL;
    // Room for the terminator too: a name of 5 characters takes 12 bytes.
    const size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, m_fileName.c_str(), bytes);
    if (pmt) {
        HRESULT hr = CopyMediaType(pmt, &m_type);
        if (FAILED(hr)) {
            // A failed type copy takes the name back as well, so the caller gets both results or
            // neither.
            CoTaskMemFree(*fileName);
            *fileName = nullptr;
            return hr;
        }
    }
    return S_OK;
}

CM2vSourcePin::CM2vSourcePin(HRESULT* phr, CM2vSourceFilter* filter)
    : CSourceStream("M2vSourcePin", phr, filter, L"Video"), m_source(filter)
{}

CM2vSourcePin::~CM2vSourcePin()
{
    // Harmless after OnThreadDestroy, since CloseFile leaves an invalid handle and a null cutter
    // behind.
    CloseFile();
}

STDMETHODIMP CM2vSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CM2vSourcePin::GetCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    *caps = AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
    return S_OK;
}

STDMETHODIMP CM2vSourcePin::CheckCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    // Reduces the request to what is supported: asking for duration and absolute seeking leaves
    // duration and returns S_FALSE. A request of zero equals its own reduction and returns S_OK.
    const DWORD wanted = *caps;
    *caps &= AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
    return *caps == wanted ? S_OK : (*caps ? S_FALSE : E_FAIL);
}

STDMETHODIMP CM2vSourcePin::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = m_source->Duration();
    return S_OK;
}

STDMETHODIMP CM2vSourcePin::GetStopPosition(LONGLONG* stop)
{
    return GetDuration(stop);
}

STDMETHODIMP CM2vSourcePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD stopFlags)
{
    // The pictures are cut in order from the file's start: only that
    // position (or none) can be had, and no other stop than the end.
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A start at 0 is accepted only while no worker thread exists, because a running thread has
    // already moved on through the file and nothing here rewinds it. The modifier bits are masked
    // off above and do not affect the choice.
    if (currentMode == AM_SEEKING_AbsolutePositioning && current && *current == 0 && !ThreadExists() &&
        stopMode == AM_SEEKING_NoPositioning)
        return S_OK;
    if (currentMode == AM_SEEKING_NoPositioning && stopMode == AM_SEEKING_NoPositioning)
        return S_OK;
    return E_NOTIMPL;
}

// Either pointer may be null, unlike in GetDuration, and the current position is reported as 0
// even while streaming.
STDMETHODIMP CM2vSourcePin::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        *current = 0;
    return stop ? GetDuration(stop) : S_OK;
}

STDMETHODIMP CM2vSourcePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    return latest ? GetDuration(latest) : S_OK;
}

STDMETHODIMP CM2vSourcePin::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

STDMETHODIMP CM2vSourcePin::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

HRESULT CM2vSourcePin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (iPosition < 0)
        return E_INVALIDARG;
    // There is one type, so position 1 ends the enumeration.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_source->m_type);
}

// Raises the request to the minimums but keeps larger values asked for downstream.
HRESULT CM2vSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    if (pRequest->cBuffers < kSamples)
        pRequest->cBuffers = kSamples;
    if (pRequest->cbBuffer < kSampleBytes)
        pRequest->cbBuffer = kSampleBytes;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    // A smaller buffer than requested is acceptable, because FillBuffer spreads a unit over as
    // many samples as it needs.
    return actual.cbBuffer < 1 ? E_FAIL : S_OK;
}

// Puts both members back to their empty values, so it can be called repeatedly: before opening,
// when the thread ends and from the destructor.
void CM2vSourcePin::CloseFile()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    delete m_cutter;
    m_cutter = nullptr;
}

// Each new streaming thread starts over from the beginning of the file with a fresh cutter, so
// times begin at zero again.
HRESULT CM2vSourcePin::OnThreadCreate()
{
    CloseFile();
    m_file = CreateFileW(m_source->m_fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    m_cutter = new (std::nothrow) m2vsource::EsPictureCutter(m_source->m_sequence.framePeriod);
    if (!m_cutter)
        return E_OUTOFMEMORY;
    m_finished = false;
    // The old m_unit may still hold bytes from the previous run; clearing this flag makes
    // FillBuffer fetch a new one instead of going on with it.
    m_unitOpen = false;
    m_unitOffset = 0;
    m_first = true;
    return S_OK;
}

HRESULT CM2vSourcePin::OnThreadDestroy()
{
    CloseFile();
    return S_OK;
}

// Asks the cutter before reading, as one piece can yield several units and a large picture can
// need several pieces. m_finished is tested only once Next comes back empty, so units released by
// Finish are still delivered before S_FALSE.
HRESULT CM2vSourcePin::NextUnit()
{
    std::vector<uint8_t> piece(kReadBytes);
    while (!m_cutter->Next(m_unit)) {
        if (m_finished)
            return S_FALSE;
        DWORD got = 0;
        if (!ReadFile(m_file, piece.data(), kReadBytes, &got, nullptr))
            return HRESULT_FROM_WIN32(GetLastError());
        if (got == 0) {
            m_cutter->Finish();
            m_finished = true;
        } else {
            m_cutter->Write(piece.data(), got);
        }
    }
    m_unitOpen = true;
    m_unitOffset = 0;
    return S_OK;
}

// Delivers the next part of the current unit. With samples of 1048576 bytes, a unit of 2500000
// goes out as 1048576, 1048576 and 402848 bytes over three calls.
HRESULT CM2vSourcePin::FillBuffer(IMediaSample* pSample)
{
    if (!m_cutter)
        return E_UNEXPECTED;
    if (!m_unitOpen) {
        const HRESULT hr = NextUnit();
        // S_FALSE passes through to the CSourceStream loop, which takes it as the end of the
        // stream.
        if (hr != S_OK)
            return hr;
    }
    BYTE* p = nullptr;
    HRESULT hr = pSample->GetPointer(&p);
    if (FAILED(hr))
        return hr;
    const size_t room = size_t(pSample->GetSize());
    const size_t left = m_unit.bytes.size() - m_unitOffset;
    const size_t n = left < room ? left : room;
    std::memcpy(p, m_unit.bytes.data() + m_unitOffset, n);
    pSample->SetActualDataLength(LONG(n));
    // Only a picture's first sample carries its time and key flag.
    const bool head = m_unitOffset == 0;
    REFERENCE_TIME start = m_unit.start, stop = m_unit.stop;
    if (head && m_unit.timed)
        pSample->SetTime(&start, &stop);
    else
        pSample->SetTime(nullptr, nullptr);
    pSample->SetSyncPoint(head && m_unit.sync);
    // Set only on the first sample after OnThreadCreate, where a new run begins.
    pSample->SetDiscontinuity(m_first);
    pSample->SetPreroll(FALSE);
    m_first = false;
    m_unitOffset += n;
    // Once all bytes are out, the next call fetches a new unit; until then m_unitOffset marks
    // where to go on.
    if (m_unitOffset >= m_unit.bytes.size())
        m_unitOpen = false;
    return S_OK;
}
