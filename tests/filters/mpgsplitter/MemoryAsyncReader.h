// An IAsyncReader over bytes in memory for driving the parser without a
// graph. It counts its SyncRead calls, can pose as a growing input (total
// length 0 while data is still arriving) and can fail reads from a position.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

class MemoryAsyncReader : public IAsyncReader {
public:
    explicit MemoryAsyncReader(std::vector<BYTE> data) : m_data(std::move(data)), m_available(Size()) {}
    virtual ~MemoryAsyncReader() = default;

    struct Read {
        LONGLONG position;
        LONG length;
    };

    // Growing input: only `available` bytes are there and the total is unknown.
    void SetGrowing(LONGLONG available)
    {
        m_growing = true;
        m_available = available;
    }
    void SetAvailable(LONGLONG available) { m_available = available; }
    // The whole input has arrived.
    void Complete()
    {
        m_growing = false;
        m_available = Size();
    }
    // Reports total > available, never growing (a partly there, sized input).
    void SetPartial(LONGLONG available)
    {
        m_growing = false;
        m_partial = true;
        m_available = available;
    }
    void FailReadsFrom(LONGLONG position) { m_failFrom = position; }

    const std::vector<Read>& Reads() const { return m_reads; }
    void ClearReads() { m_reads.clear(); }
    LONG References() const { return m_refs; }
    LONGLONG Size() const { return static_cast<LONGLONG>(m_data.size()); }

    // IUnknown: lives on the test's stack; references are only counted.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_refs); }

    // IAsyncReader
    STDMETHODIMP RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override { return E_NOTIMPL; }
    STDMETHODIMP Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    std::vector<BYTE> m_data;
    LONGLONG m_available;
    bool m_growing = false;
    bool m_partial = false;
    LONGLONG m_failFrom = -1;
    LONG m_refs = 0;
    std::vector<Read> m_reads;
};

// The contents of a test fixture made by the host-side script, or empty
// when it cannot be read. name is relative to $MVX_FIXTURE_DIR/mpgsplitter.
std::vector<BYTE> LoadFixture(const std::string& name);
// The Windows path of a fixture file.
std::string FixturePath(const std::string& name);
