/*
 * Gathers the samples of several input pins into one AVI file and sends it out as byte ranges.
 * Pause calls Start, which adds a stream to m_Writer for each connected input; the first sample
 * opens the writer, and the end of the last stream closes it through Finish. The writer's bytes
 * come back through WriteAt, as the filter is its IAviByteSink, and leave by the output pin.
 * m_Lock guards pins and state, m_WriteLock the writer and the run's flags. Pause takes m_Lock
 * before m_WriteLock, so code holding m_WriteLock must not wait for m_Lock.
 */
#include "AviMuxFilter.h"

#include <uuids.h>

#include <string>

namespace {

const long kOutputBuffer = 64 * 1024;
const size_t kMostInputs = 32;

// Counts from 1 with two digits: 0 gives "Input 01" and 31 gives "Input 32", the last that
// kMostInputs allows.
std::wstring InputName(size_t n)
{
    const unsigned number = unsigned(n + 1);
    std::wstring name = L"Input ";
    name += wchar_t(L'0' + number / 10 % 10);
    name += wchar_t(L'0' + number % 10);
    return name;
}

}  // namespace

// ---- inputs ---------------------------------------------------------------------

CAviMuxInput::CAviMuxInput(CAviMuxFilter* mux, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin("AVI mux input", mux, &mux->m_Lock, phr, name), m_pMux(mux)
{
}

HRESULT CAviMuxInput::CheckMediaType(const CMediaType* mt)
{
    return mt && CAviWriter::CanStore(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAviMuxInput::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    // Called only after success, when this pin already counts as connected, so that InputConnected
    // can tell whether a free input is left.
    if (SUCCEEDED(hr))
        m_pMux->InputConnected();
    return hr;
}

STDMETHODIMP CAviMuxInput::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE, as during a flush, has to stop the sample here as well as an error.
    if (hr != S_OK)
        return hr;
    return m_pMux->Write(this, sample);
}

STDMETHODIMP CAviMuxInput::EndOfStream()
{
    // An end that arrives while the pin is flushing or stopped must not count towards finishing
    // the file.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_pMux->InputEnded(this);
    return S_OK;
}

// ---- output ---------------------------------------------------------------------

CAviMuxOutput::CAviMuxOutput(CAviMuxFilter* mux, HRESULT* phr)
    : CBaseOutputPin("AVI mux output", mux, &mux->m_Lock, phr, L"AVI Out")
{
}

HRESULT CAviMuxOutput::CheckMediaType(const CMediaType* mt)
{
    if (!mt || *mt->Type() != MEDIATYPE_Stream)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A null subtype is accepted as a type left open by the other side.
    return *mt->Subtype() == MEDIASUBTYPE_Avi || *mt->Subtype() == GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAviMuxOutput::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Stream);
    mt->SetSubtype(&MEDIASUBTYPE_Avi);
    mt->SetFormatType(&FORMAT_None);
    mt->SetTemporalCompression(FALSE);
    // The output is a plain byte stream, so its unit is one byte.
    mt->SetSampleSize(1);
    return S_OK;
}

HRESULT CAviMuxOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (request->cBuffers < 4)
        request->cBuffers = 4;
    if (request->cbBuffer < kOutputBuffer)
        request->cbBuffer = kOutputBuffer;
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer > 0 ? S_OK : E_FAIL;
}

// Cuts a block into samples that fit the buffers. With 65536-byte buffers, 150000 bytes at
// position 1000 go out as 1000 to 66536, 66536 to 132072 and 132072 to 151000.
HRESULT CAviMuxOutput::WriteAt(int64_t position, const BYTE* data, long length)
{
    while (length > 0) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || !sample)
            return FAILED(hr) ? hr : E_FAIL;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        long part = sample->GetSize();
        if (part > length)
            part = length;
        memcpy(buffer, data, size_t(part));
        sample->SetActualDataLength(part);
        // The file writer places a sample at the byte range its times give.
        REFERENCE_TIME start = position, stop = position + part;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        hr = Deliver(sample);
        sample->Release();
        // S_FALSE means that downstream takes no more. It becomes an error here, since the file
        // would lack these bytes.
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
        position += part;
        data += part;
        length -= part;
    }
    return S_OK;
}

// ---- the multiplexer ------------------------------------------------------------

CUnknown* WINAPI CAviMuxFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CAviMuxFilter* mux = new (std::nothrow) CAviMuxFilter(outer, phr);
    if (!mux && phr)
        *phr = E_OUTOFMEMORY;
    return mux;
}

CAviMuxFilter::CAviMuxFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("AVI Mux", outer, &m_Lock, CLSID_AviDest, phr), CAviMuxConfig(INTERLEAVE_CAPTURE)
{
    HRESULT hr = S_OK;
    m_pOutput.reset(new CAviMuxOutput(this, &hr));
    // Two inputs from the start, so that video and audio each find theirs
    // by index; more appear as these fill.
    for (size_t i = 0; i < 2; ++i)
        m_Inputs.emplace_back(new CAviMuxInput(this, &hr, InputName(i).c_str()));
    // phr is written only on failure, so an error the base class has already reported is not
    // overwritten.
    if (phr && FAILED(hr))
        *phr = hr;
}

CAviMuxFilter::~CAviMuxFilter()
{
    m_Writer.Reset();
}

STDMETHODIMP CAviMuxFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IConfigAviMux)
        return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (riid == IID_IConfigInterleaving)
        return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CAviMuxFilter::GetPinCount()
{
    CAutoLock lock(&m_Lock);
    return int(m_Inputs.size()) + 1;
}

// Pin 0 is the output and pin n is input n - 1, so inputs added later do not shift the numbers of
// existing pins.
CBasePin* CAviMuxFilter::GetPin(int n)
{
    CAutoLock lock(&m_Lock);
    if (n == 0)
        return m_pOutput.get();
    return n > 0 && size_t(n) <= m_Inputs.size() ? m_Inputs[size_t(n - 1)].get() : nullptr;
}

// Keeps a free input on offer: once "Input 01" and "Input 02" are both connected, "Input 03"
// appears. While any input is free, nothing is added.
void CAviMuxFilter::InputConnected()
{
    CAutoLock lock(&m_Lock);
    for (const auto& pin : m_Inputs)
        if (!pin->IsConnected())
            return;
    if (m_Inputs.size() >= kMostInputs)
        return;
    HRESULT hr = S_OK;
    m_Inputs.emplace_back(new CAviMuxInput(this, &hr, InputName(m_Inputs.size()).c_str()));
    // Tells existing pin enumerators that their list is out of date.
    IncrementPinVersion();
}

STDMETHODIMP CAviMuxFilter::Pause()
{
    {
        CAutoLock lock(&m_Lock);
        // Start runs only when leaving the stopped state; a pause of a running graph must not
        // throw away the file in progress. If Start fails, the filter stays stopped.
        if (m_State == State_Stopped) {
            HRESULT hr = Start();
            if (FAILED(hr))
                return hr;
        }
    }
    return CBaseFilter::Pause();
}

HRESULT CAviMuxFilter::Start()
{
    CAutoLock lock(&m_WriteLock);
    if (!m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The writer is emptied first, then told how to interleave, and only then given its streams.
    m_Writer.Reset();
    m_Writer.SetInterleaved(InterleavesByTime(), Preroll());
    // Streams in the order of their pins.
    for (const auto& pin : m_Inputs) {
        pin->m_bEnded = false;
        // An unconnected pin gets -1, which makes Write refuse its samples and InputEnded not wait
        // for it.
        pin->m_nStream = pin->IsConnected() ? m_Writer.AddStream(pin->CurrentMediaType()) : -1;
    }
    if (!m_Writer.StreamCount())
        return VFW_E_NOT_CONNECTED;
    m_bFinished = false;
    // The output's allocator is committed only by the base class's Pause;
    // the header is written with the first sample's arrival instead.
    return S_OK;
}

STDMETHODIMP CAviMuxFilter::Stop()
{
    // A stop before every input ended keeps what reached the file writer;
    // the file is finished only when the data is whole.
    HRESULT hr = CBaseFilter::Stop();
    // Taken only after the base class's Stop, which decommits the output's allocator and so frees
    // a Write that waits for a buffer while holding this lock.
    CAutoLock lock(&m_WriteLock);
    m_Writer.Reset();
    return hr;
}

HRESULT CAviMuxFilter::WriteAt(int64_t position, const BYTE* data, long length)
{
    return m_pOutput->WriteAt(position, data, length);
}

HRESULT CAviMuxFilter::Write(CAviMuxInput* pin, IMediaSample* sample)
{
    CAutoLock lock(&m_WriteLock);
    // S_FALSE tells the upstream filter to send no more, without raising an error.
    if (m_bFinished || pin->m_nStream < 0)
        return S_FALSE;
    HRESULT hr = S_OK;
    if (!m_Writer.IsOpen())
        hr = m_Writer.Open(static_cast<IAviByteSink*>(this));
    BYTE* data = nullptr;
    if (SUCCEEDED(hr) && FAILED(sample->GetPointer(&data)))
        hr = E_FAIL;
    // IsSyncPoint answers no with S_FALSE, which is also a success code, hence the comparison with
    // S_OK.
    if (SUCCEEDED(hr))
        hr = m_Writer.Write(pin->m_nStream, data, sample->GetActualDataLength(), sample->IsSyncPoint() == S_OK);
    if (FAILED(hr)) {
        // A file writer that takes no more ends the run as an error.
        m_bFinished = true;
        // With m_bFinished set, neither later samples nor InputEnded will use the emptied writer
        // before the next Start.
        m_Writer.Reset();
        NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

void CAviMuxFilter::InputEnded(CAviMuxInput* ended)
{
    bool finish = false;
    {
        CAutoLock lock(&m_WriteLock);
        ended->m_bEnded = true;
        // Finishes only when each pin that has a stream has ended. With two of three inputs
        // connected, the second end triggers it.
        finish = !m_bFinished;
        for (const auto& pin : m_Inputs)
            if (pin->m_nStream >= 0 && !pin->m_bEnded)
                finish = false;
    }
    // Called after the lock is released, so that Finish can deliver the end of stream without
    // holding it.
    if (finish)
        Finish(true);
}

HRESULT CAviMuxFilter::Finish(bool deliver)
{
    HRESULT hr = S_OK;
    {
        CAutoLock lock(&m_WriteLock);
        // Checked again under the lock: two inputs ending together may both get here, but only the
        // first closes the file.
        if (m_bFinished)
            return S_OK;
        m_bFinished = true;
        // Streams that never received a sample still make a valid file.
        if (!m_Writer.IsOpen())
            hr = m_Writer.Open(static_cast<IAviByteSink*>(this));
        // Close has to succeed before the end of stream goes out; a failure sends an error event
        // instead.
        if (SUCCEEDED(hr))
            hr = m_Writer.Close();
    }
    if (FAILED(hr)) {
        NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    if (deliver)
        m_pOutput->DeliverEndOfStream();
    return S_OK;
}

// Answers CAviMuxConfig::put_Mode. It takes m_Lock, so it must not be called with m_WriteLock
// held.
bool CAviMuxFilter::IsStopped()
{
    CAutoLock lock(&m_Lock);
    return m_State == State_Stopped;
}
