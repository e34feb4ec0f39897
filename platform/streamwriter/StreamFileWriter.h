// The stream file writer filter: one input pin that takes any type and
// stores each sample's bytes, in arrival order, unchanged (an AVI stream's
// samples at the byte offsets their times give, as the AVI multiplexer
// places its headers and index). The file named
// through IFileSinkFilter is created when the graph leaves Stopped, so a
// file that cannot be created fails the start; a write that falls short
// ends the stream with EC_ERRORABORT, and that run never reports
// EC_COMPLETE. Position requests go upstream, so the graph's progress is
// the source's.
#pragma once

#include "ByteTarget.h"

#include <DShowBase.h>
#include <PosPassThru.h>
#include <RenderedInputPin.h>

#include <memory>
#include <string>

class CStreamFileWriter;

class CStreamWriterInputPin : public CRenderedInputPin {
public:
    CStreamWriterInputPin(CStreamFileWriter* writer, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CStreamFileWriter* m_writer;
};

class CStreamFileWriter : public CBaseFilter, public IFileSinkFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    // Tests: a writer whose output goes to the targets the factory makes.
    static CStreamFileWriter* Create(LPUNKNOWN outer, ByteTargetFactory factory, HRESULT* phr);
    ~CStreamFileWriter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) override;

    // Bytes stored in this run.
    LONGLONG BytesWritten() const { return m_written; }

private:
    friend class CStreamWriterInputPin;
    CStreamFileWriter(LPUNKNOWN outer, ByteTargetFactory factory, HRESULT* phr);

    // Streaming thread: stores one sample; false once the output failed.
    HRESULT WriteSample(IMediaSample* sample);
    void ReportWriteFailure(HRESULT hr);

    CCritSec m_filterLock;
    CCritSec m_receiveLock;  // streaming against Stop closing the file
    CStreamWriterInputPin* m_pin = nullptr;
    CPosPassThru* m_position = nullptr;
    ByteTargetFactory m_factory;
    std::unique_ptr<CByteTarget> m_target;
    std::wstring m_fileName;
    CMediaType m_fileType;  // the type SetFileName was given, if any
    bool m_hasFileType = false;
    bool m_open = false;
    bool m_failed = false;
    LONGLONG m_written = 0;
};
