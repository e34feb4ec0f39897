// Pull-mode kit filters: a reader over bytes in memory (with a chosen
// alignment) and a puller whose input pin takes IAsyncReader from the
// upstream pin and lets the test drive the reads.
#pragma once

#include "KitTypes.h"

#include <vector>

namespace kit {

class MemoryStream : public CAsyncStream {
public:
    MemoryStream(std::vector<BYTE> data, DWORD alignment);

    HRESULT SetPointer(LONGLONG llPos) override;
    HRESULT Read(PBYTE pbBuffer, DWORD dwBytesToRead, BOOL bAlign, LPDWORD pdwBytesRead) override;
    LONGLONG Size(LONGLONG* pSizeAvailable) override;
    DWORD Alignment() override { return m_alignment; }
    void Lock() override { m_lock.Lock(); }
    void Unlock() override { m_lock.Unlock(); }

    // Reads (aligned and not) served so far.
    LONG Reads() const { return m_reads; }

private:
    CCritSec m_lock;
    std::vector<BYTE> m_data;
    DWORD m_alignment;
    LONGLONG m_pos;
    LONG m_reads;
};

class MemoryReader : public CAsyncReader {
public:
    static MemoryReader* Create(std::vector<BYTE> data, DWORD alignment, const CMediaType& type, HRESULT* phr);
    ~MemoryReader() override;

    MemoryStream& Stream() { return m_stream; }

private:
    MemoryReader(std::vector<BYTE> data, DWORD alignment, const CMediaType& type, HRESULT* phr);
    MemoryStream m_stream;
};

class AsyncPuller;

class AsyncPullerPin : public CBasePin {
public:
    AsyncPullerPin(AsyncPuller* pFilter, CCritSec* pLock, HRESULT* phr);
    ~AsyncPullerPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Needs IAsyncReader on the peer (VFW_E_NO_TRANSPORT otherwise).
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    IAsyncReader* Reader() const { return m_pReader; }

private:
    IAsyncReader* m_pReader;
};

class AsyncPuller : public CBaseFilter {
public:
    static AsyncPuller* Create(HRESULT* phr);
    ~AsyncPuller() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }
    AsyncPullerPin* Pin() const { return m_pPin; }

private:
    explicit AsyncPuller(HRESULT* phr);
    CCritSec m_csFilter;
    AsyncPullerPin* m_pPin;
};

}  // namespace kit
