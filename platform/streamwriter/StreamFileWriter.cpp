/*
 * Stores the samples that reach one input pin through a byte target made by a factory. Pause out
 * of Stopped makes and opens the target, Receive hands samples to WriteSample, and Stop closes the
 * target. The first failed write sets m_failed, and later samples are then refused until the next
 * start. Where both locks are needed, m_filterLock is taken before m_receiveLock; keep that order,
 * or Stop and Pause could deadlock with other code.
 */
#include "StreamFileWriter.h"

#include <DebugTrace.h>
#include <outside_filters.h>

#include <new>

namespace {

std::unique_ptr<CByteTarget> MakeFileTarget()
{
    return std::unique_ptr<CByteTarget>(new (std::nothrow) CFileByteTarget);
}

}  // namespace

// ---- input pin --------------------------------------------------------------------------------

CStreamWriterInputPin::CStreamWriterInputPin(CStreamFileWriter* writer, CCritSec* lock, HRESULT* phr)
    : CRenderedInputPin("stream file writer input", writer, lock, phr, L"Input"), m_writer(writer)
{}

HRESULT CStreamWriterInputPin::CheckMediaType(const CMediaType*)
{
    // The bytes are stored as they come, whatever they are.
    return S_OK;
}

STDMETHODIMP CStreamWriterInputPin::Receive(IMediaSample* pSample)
{
    // Held over both the base check and the write, so Stop cannot close the target between them.
    CAutoLock lock(&m_writer->m_receiveLock);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers S_FALSE while the pin is flushing; such a sample is not stored.
    if (hr != S_OK)
        return hr;
    return m_writer->WriteSample(pSample);
}

STDMETHODIMP CStreamWriterInputPin::EndOfStream()
{
    // Waits for a write in progress on another thread, so m_failed is up to date when it is read.
    CAutoLock lock(&m_writer->m_receiveLock);
    if (m_writer->m_failed) {
        // An aborted output is not a finished one: no completion for it.
        m_bAtEndOfStream = TRUE;
        m_bCompleteNotified = TRUE;
        return S_OK;
    }
    return CRenderedInputPin::EndOfStream();
}

// ---- filter -----------------------------------------------------------------------------------

CUnknown* WINAPI CStreamFileWriter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    return Create(outer, MakeFileTarget, phr);
}

CStreamFileWriter* CStreamFileWriter::Create(LPUNKNOWN outer, ByteTargetFactory factory, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CStreamFileWriter* writer = new (std::nothrow) CStreamFileWriter(outer, factory ? factory : MakeFileTarget, &hr);
    // A constructor cannot return an error, so it reports through hr, and a filter that was only
    // partly set up is deleted here.
    if (writer && FAILED(hr)) {
        delete writer;
        writer = nullptr;
    }
    // A null writer with hr still S_OK means that the allocation of the filter itself failed.
    if (phr)
        *phr = writer ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return writer;
}

CStreamFileWriter::CStreamFileWriter(LPUNKNOWN outer, ByteTargetFactory factory, HRESULT* phr)
    : CBaseFilter("stream file writer", outer, &m_filterLock, CLSID_StreamFileWriter, phr), m_factory(factory)
{
    m_pin = new (std::nothrow) CStreamWriterInputPin(this, &m_filterLock, phr);
    if (!m_pin && phr && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CStreamFileWriter::~CStreamFileWriter()
{
    if (m_target)
        m_target->Close();
    // The position object was given m_pin, so it goes before the pin does.
    delete m_position;
    delete m_pin;
}

STDMETHODIMP CStreamFileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        CAutoLock lock(&m_filterLock);
        // Made at the first request and kept until the destructor. The filter is its outer
        // unknown, so references to its interfaces count on the filter.
        if (!m_position) {
            HRESULT hr = S_OK;
            CPosPassThru* p = new (std::nothrow)
                CPosPassThru("stream file writer position", static_cast<IBaseFilter*>(this), &hr, m_pin);
            if (!p)
                return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete p;
                return hr;
            }
            m_position = p;
        }
        // The public QueryInterface would delegate back to the filter and end up here again.
        return m_position->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CStreamFileWriter::GetPin(int n)
{
    return n == 0 ? m_pin : nullptr;
}

STDMETHODIMP CStreamFileWriter::Pause()
{
    CAutoLock lock(&m_filterLock);
    // Only a start from Stopped makes a new file; pausing a running filter goes on with the open
    // one and keeps m_written.
    if (m_State == State_Stopped) {
        if (m_fileName.empty())
            return E_UNEXPECTED;  // nowhere to write
        CAutoLock receive(&m_receiveLock);
        m_target = m_factory();
        if (!m_target)
            return E_OUTOFMEMORY;
        // Opened before the base class changes the state, so a failure here leaves the filter
        // Stopped.
        const HRESULT hr = m_target->Open(m_fileName);
        if (FAILED(hr)) {
            DbgLog((LOG_ERROR, 1, "stream file writer: the output cannot be created (0x%08lx)", hr));
            m_target.reset();
            return hr;
        }
        m_open = true;
        m_failed = false;
        m_written = 0;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CStreamFileWriter::Stop()
{
    CAutoLock lock(&m_filterLock);
    const HRESULT hr = CBaseFilter::Stop();
    // Taken only after the base class has made the pin inactive: it waits for a Receive still
    // inside WriteSample, so the target is not destroyed under a write.
    CAutoLock receive(&m_receiveLock);
    if (m_target)
        m_target->Close();
    m_target.reset();
    m_open = false;
    return hr;
}

HRESULT CStreamFileWriter::WriteSample(IMediaSample* sample)
{
    if (m_failed)
        return S_FALSE;
    if (!m_open)
        return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long length = sample->GetActualDataLength();
    if (length <= 0)
        return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    // For AVI the start time is a byte offset, not a time: a sample starting at 2048 is written
    // from byte 2048 of the file. Other types, and AVI samples without both times, are written
    // where the last write ended.
    if (*m_pin->CurrentMediaType().Subtype() == MEDIASUBTYPE_Avi && sample->GetTime(&start, &stop) == S_OK)
        hr = m_target->Seek(start);
    if (SUCCEEDED(hr))
        hr = m_target->Write(data, static_cast<DWORD>(length));
    if (FAILED(hr)) {
        ReportWriteFailure(hr);
        return S_FALSE;  // no more samples: the output is lost
    }
    // Bytes written again after a seek backwards count again, so the sum can exceed the file's
    // size.
    m_written += length;
    return S_OK;
}

void CStreamFileWriter::ReportWriteFailure(HRESULT hr)
{
    // Runs under the m_receiveLock that Receive took. WriteSample turns samples away once this is
    // set, so one run sends at most one abort event.
    m_failed = true;
    DbgLog((LOG_ERROR, 1, "stream file writer: a write fell short (0x%08lx)", hr));
    NotifyEvent(EC_ERRORABORT, hr, 0);
}

STDMETHODIMP CStreamFileWriter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* pmt)
{
    if (!name)
        return E_POINTER;
    // The longest name accepted has 32766 characters, 32767 with its terminator.
    if (!*name || wcslen(name) >= 32767)
        return E_INVALIDARG;
    CAutoLock lock(&m_filterLock);
    // A new name takes effect at the next start; the open file stays.
    m_fileName = name;
    m_hasFileType = pmt != nullptr;
    if (pmt)
        m_fileType = *pmt;
    else
        m_fileType.InitMediaType();
    return S_OK;
}

STDMETHODIMP CStreamFileWriter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    CAutoLock lock(&m_filterLock);
    if (pmt) {
        ZeroMemory(pmt, sizeof *pmt);
        if (m_hasFileType)
            CopyMediaType(pmt, &m_fileType);
    }
    // Having no name yet is a success with a null name, not an error.
    if (m_fileName.empty())
        return S_OK;
    // The size includes the terminator: a name of 5 characters takes (5 + 1) * 2 = 12 bytes. The
    // caller owns the copy and frees it with CoTaskMemFree.
    const size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name)
        return E_OUTOFMEMORY;
    memcpy(*name, m_fileName.c_str(), bytes);
    return S_OK;
}
