/*
 * Serves bytes from memory to pull-mode filters and provides the filter that pulls them.
 * MemoryReader hands its MemoryStream to the async reader base class, which turns requests into
 * SetPointer and Read calls on it. On the other side AsyncPullerPin asks the upstream pin for
 * IAsyncReader while connecting and keeps that reference until the connection is broken.
 */
#include "AsyncKit.h"

#include <cstring>

namespace kit {

MemoryStream::MemoryStream(std::vector<BYTE> data, DWORD alignment)
    : m_data(std::move(data)), m_alignment(alignment ? alignment : 1), m_pos(0), m_reads(0)
{}

HRESULT MemoryStream::SetPointer(LONGLONG llPos)
{
    // The end itself is a valid position, where a read gives 0 bytes. A refused position leaves
    // the old one in place.
    if (llPos < 0 || llPos > static_cast<LONGLONG>(m_data.size()))
        return S_FALSE;
    m_pos = llPos;
    return S_OK;
}

HRESULT MemoryStream::Read(PBYTE pbBuffer, DWORD dwBytesToRead, BOOL, LPDWORD pdwBytesRead)
{
    CAutoLock lock(&m_lock);
    LONGLONG left = static_cast<LONGLONG>(m_data.size()) - m_pos;
    // Compared in 64 bits before narrowing, so large sizes aren't cut. With 10 bytes, position 8
    // and a request for 4, n is 2 and the result S_FALSE.
    DWORD n = left < static_cast<LONGLONG>(dwBytesToRead) ? static_cast<DWORD>(left) : dwBytesToRead;
    if (n)
        memcpy(pbBuffer, m_data.data() + m_pos, n);
    m_pos += n;
    m_reads++;
    *pdwBytesRead = n;
    return n == dwBytesToRead ? S_OK : S_FALSE;
}

LONGLONG MemoryStream::Size(LONGLONG* pSizeAvailable)
{
    LONGLONG size = static_cast<LONGLONG>(m_data.size());
    if (pSizeAvailable)
        *pSizeAvailable = size;
    return size;
}

// ---------------------------------------------------------------------------

MemoryReader::MemoryReader(std::vector<BYTE> data, DWORD alignment, const CMediaType& type, HRESULT* phr)
    : CAsyncReader(NAME("Kit memory reader"), nullptr, &m_stream, phr), m_stream(std::move(data), alignment)
{
    m_mt = type;
    CountConstruction();
}

MemoryReader::~MemoryReader()
{
    CountDestruction();
}

MemoryReader* MemoryReader::Create(std::vector<BYTE> data, DWORD alignment, const CMediaType& type, HRESULT* phr)
{
    // The bytes are moved into the reader, so the lambda can build only one.
    return CreateChecked<MemoryReader>(
        phr, [&](HRESULT* h) { return new (std::nothrow) MemoryReader(std::move(data), alignment, type, h); });
}

// ---------------------------------------------------------------------------

AsyncPullerPin::AsyncPullerPin(AsyncPuller* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBasePin(NAME("Kit puller pin"), pFilter, pLock, phr, L"Input", PINDIR_INPUT), m_pReader(nullptr)
{}

AsyncPullerPin::~AsyncPullerPin()
{
    if (m_pReader)
        m_pReader->Release();
}

HRESULT AsyncPullerPin::CheckMediaType(const CMediaType*)
{
    return S_OK;
}

HRESULT AsyncPullerPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // A reference left from an earlier attempt is released first, or the query below would
    // overwrite and leak it.
    if (m_pReader) {
        m_pReader->Release();
        m_pReader = nullptr;
    }
    if (FAILED(pPin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&m_pReader)))) {
        m_pReader = nullptr;
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT AsyncPullerPin::BreakConnect()
{
    if (m_pReader) {
        m_pReader->Release();
        // Cleared so that neither the destructor nor a later CheckConnect releases the reader a
        // second time.
        m_pReader = nullptr;
    }
    return S_OK;
}

AsyncPuller::AsyncPuller(HRESULT* phr)
    : CBaseFilter(NAME("Kit async puller"), nullptr, &m_csFilter, CLSID_KitAsyncPuller, phr), m_pPin(nullptr)
{
    CountConstruction();
    m_pPin = new (std::nothrow) AsyncPullerPin(this, &m_csFilter, phr);
    if (!m_pPin && phr)
        *phr = E_OUTOFMEMORY;
}

AsyncPuller::~AsyncPuller()
{
    delete m_pPin;
    CountDestruction();
}

AsyncPuller* AsyncPuller::Create(HRESULT* phr)
{
    return CreateChecked<AsyncPuller>(phr, [&](HRESULT* h) { return new (std::nothrow) AsyncPuller(h); });
}

}  // namespace kit
