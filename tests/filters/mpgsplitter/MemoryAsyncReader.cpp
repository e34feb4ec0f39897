/*
 * Serves reads from a byte vector with the short-read and failure results a parser must cope with.
 * SyncRead logs each request, applies the failure position, then copies what counts as available,
 * while Length reports sizes according to the growing and partial flags.
 */
#include "MemoryAsyncReader.h"

#include <algorithm>
#include <cstring>

#include "TestFiles.h"

STDMETHODIMP MemoryAsyncReader::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IAsyncReader) {
        *ppv = static_cast<IAsyncReader*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP MemoryAsyncReader::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    // Logged before any check, so rejected and failing reads show up in Reads() too.
    m_reads.push_back({position, length});
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    if (m_failFrom >= 0 && position + length > m_failFrom)
        return E_FAIL;
    // With 10 bytes available, a read of 4 at 8 copies 2, zeroes the other 2 and returns S_FALSE.
    const LONGLONG end = std::min<LONGLONG>(position + length, m_available);
    const LONGLONG copied = std::max<LONGLONG>(0, end - position);
    if (copied > 0)
        std::memcpy(buffer, m_data.data() + position, static_cast<size_t>(copied));
    std::memset(buffer + copied, 0, static_cast<size_t>(length - copied));
    return copied == length ? S_OK : S_FALSE;
}

STDMETHODIMP MemoryAsyncReader::Length(LONGLONG* total, LONGLONG* available)
{
    if (!total || !available)
        return E_POINTER;
    *total = m_growing ? 0 : Size();
    *available = m_available;
    if (!m_growing && !m_partial)
        *available = Size();
    return S_OK;
}

std::string FixturePath(const std::string& name)
{
    return mvxtest::fixturePath("mpgsplitter", name);
}

std::vector<BYTE> LoadFixture(const std::string& name)
{
    return mvxtest::readWholeFile(FixturePath(name));
}
