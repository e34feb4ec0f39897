/*
 * Joins the AVI reader to the demux base class. BuildOutputPins opens the file through the
 * upstream reader and makes a pin for each stream that has a media type, SeekDemux turns a time
 * into a position in the chunk index, and RunDemux walks the index from there, reading and
 * delivering packets. A stream's number in the file is also its pin's registration number and its
 * index into m_first. SeekDemux must have filled m_first before RunDemux reads it.
 */
#include "AviSplitterFilter.h"

#include <DebugTrace.h>

#include <algorithm>

namespace {

// The file through the upstream pin's synchronous reads.
class AsyncReaderSource : public AviByteSource {
public:
    explicit AsyncReaderSource(IAsyncReader* reader) : m_reader(reader) { m_reader->AddRef(); }
    ~AsyncReaderSource() override { m_reader->Release(); }
    LONGLONG Length() override
    {
        LONGLONG total = 0, available = 0;
        return SUCCEEDED(m_reader->Length(&total, &available)) ? available : 0;
    }
    bool Read(LONGLONG offset, void* buffer, LONG length) override
    {
        // SyncRead reports a read cut short by the end of the file as S_FALSE, a success code, so
        // only S_OK counts as having all the bytes.
        return length >= 0 && m_reader->SyncRead(offset, length, static_cast<BYTE*>(buffer)) == S_OK;
    }

private:
    IAsyncReader* m_reader;
};

// Samples each output pin's allocator is asked for.
const int kBuffers = 8;

// An output pin whose samples hold the stream's largest chunk from the
// start: growing the allocator while a downstream filter holds its samples
// would wait for them for ever.
class AviOutputPin : public DemuxOutputPin {
public:
    AviOutputPin(const CMediaType& mt, LPCWSTR name, DemuxFilterBase* filter, CCritSec* lock, HRESULT* phr,
                 long bufferSize)
        : DemuxOutputPin(&mt, 1, name, filter, lock, phr, kBuffers), m_bufferSize(bufferSize)
    {}
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        if (!allocator || !request)
            return E_POINTER;
        // Both values are only raised, so a larger request from the downstream pin is kept.
        request->cBuffers = std::max<long>(request->cBuffers, kBuffers);
        request->cbBuffer = std::max<long>(request->cbBuffer, m_bufferSize);
        ALLOCATOR_PROPERTIES actual = {};
        const HRESULT hr = allocator->SetProperties(request, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
    }

private:
    long m_bufferSize;
};

}  // namespace

CUnknown* CALLBACK AviSplitterFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    return CreateDemuxFilter<AviSplitterFilter>(outer, phr);
}

AviSplitterFilter::AviSplitterFilter(LPUNKNOWN outer, HRESULT* phr)
    : DemuxFilterBase("AVI Splitter", outer, phr, CLSID_AviSplitterStandIn)
{}

// Members are destroyed before the base destructor runs, so ending the thread there would be too
// late for m_source and m_file.
AviSplitterFilter::~AviSplitterFilter()
{
    // The parsing thread reads through the source: it ends first.
    EndParseThread();
}

HRESULT AviSplitterFilter::BuildOutputPins(IAsyncReader* reader)
{
    if (!reader)
        return E_POINTER;
    m_source.reset(new (std::nothrow) AsyncReaderSource(reader));
    if (!m_source)
        return E_OUTOFMEMORY;
    if (!m_file.Open(*m_source)) {
        DbgLog((LOG_ERROR, 1, "AVI splitter: %s", m_file.Error().c_str()));
        // InitDemux takes a null source to mean that there is nothing to parse.
        m_source.reset();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    for (size_t s = 0; s < m_file.Streams().size(); ++s) {
        CMediaType mt;
        if (!m_file.MediaType(s, mt))
            continue;
        wchar_t name[] = L"Stream 00";
        // The name carries the stream's number in the file, not a count of pins: if stream 0 has
        // no media type, stream 1 is still "Stream 01".
        name[7] = static_cast<wchar_t>(L'0' + s / 10);
        name[8] = static_cast<wchar_t>(L'0' + s % 10);
        HRESULT hr = S_OK;
        const AviFile::Stream& stream = m_file.Streams()[s];
        // The extra byte keeps the size above zero when the index and the header both give 0; a
        // largest chunk of 40000 with no suggestion asks for 40001.
        const long bufferSize = static_cast<long>(std::max(stream.largestChunk, stream.suggestedBuffer)) + 1;
        DemuxOutputPin* pin = new (std::nothrow) AviOutputPin(mt, name, this, FilterLock(), &hr, bufferSize);
        if (pin && FAILED(hr)) {
            delete pin;
            pin = nullptr;
        }
        if (!pin)
            return E_OUTOFMEMORY;
        RegisterOutputPin(static_cast<DWORD>(s), pin);
    }
    duration = m_file.Duration();
    segmentStop = duration;
    newStop = duration;
    currentPosition = 0;
    newStart = 0;
    return GetOutputPinCount() > 0 ? S_OK : VFW_E_INVALID_FILE_FORMAT;
}

bool AviSplitterFilter::InitDemux()
{
    return m_source != nullptr;
}

void AviSplitterFilter::SeekDemux(REFERENCE_TIME start)
{
    m_next = m_file.FindStart(start, m_first);
}

bool AviSplitterFilter::RunDemux()
{
    const std::vector<AviFile::Chunk>& chunks = m_file.Chunks();
    const REFERENCE_TIME stop = LoadSharedTime(segmentStop);
    // Streams whose chunks have reached the stop time; the run ends when
    // every stream with a pin has.
    std::vector<bool> done(m_file.Streams().size(), false);
    size_t open = 0;
    for (size_t s = 0; s < done.size(); ++s) {
        DemuxOutputPin* pin = FindOutputPin(static_cast<DWORD>(s));
        // A stream without a connected pin starts as done, so it neither gets packets nor keeps
        // the run going.
        done[s] = !pin || !pin->IsConnected();
        open += done[s] ? 0 : 1;
    }
    for (; m_next < chunks.size() && open > 0 && !CheckParseRequest(); ++m_next) {
        const AviFile::Chunk& c = chunks[m_next];
        // Streams are interleaved, so the walk from m_next also meets chunks that lie before
        // another stream's own starting point; these are passed over by number.
        if (done[c.stream] || c.number < m_first[c.stream])
            continue;
        // The stop time is exclusive, and reaching it ends this stream only: chunks of the others
        // may still follow in file order.
        if (c.start >= stop) {
            done[c.stream] = true;
            --open;
            continue;
        }
        if (c.size == 0)
            continue;  // a dropped frame: its time passes, nothing to show
        DemuxPacket* packet = new (std::nothrow) DemuxPacket;
        if (!packet || !packet->SetDataSize(c.size) ||
            !m_source->Read(c.offset, packet->GetData(), static_cast<LONG>(c.size))) {
            // A chunk that can't be allocated or read is dropped and the run goes on with the next
            // one.
            delete packet;
            continue;
        }
        m_file.FlipRows(c.stream, packet->GetData(), c.size);
        packet->trackNumber = c.stream;
        packet->syncPoint = c.key;
        packet->start = c.start;
        packet->stop = c.stop;
        if (FAILED(DeliverPacket(packet)))
            break;
    }
    return true;
}
