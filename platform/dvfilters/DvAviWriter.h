// The DV AVI writer: what a capture graph's AVI multiplexer and file writer
// do together, for platforms whose multiplexer takes no audio. DV video and
// 16-bit PCM in, each stored unchanged as its own stream of one AVI file
// (a type-2 DV AVI), written by the AVI multiplexer's CAviWriter. The file is
// named through IFileSinkFilter, made when the graph pauses and finished
// when it stops; IConfigAviMux and IConfigInterleaving are the
// multiplexer's (the writer writes an index and interleaves by time in
// every mode, as a capture needs).
#pragma once

#include <AviMuxConfig.h>
#include <AviWriter.h>
#include <DShowBase.h>

#include <memory>
#include <string>

class CDvAviWriter;

class CDvAviWriterInput : public CBaseInputPin {
public:
    CDvAviWriterInput(CDvAviWriter* writer, HRESULT* phr, LPCWSTR name, bool audio);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    bool IsAudio() const { return m_bAudio; }
    bool m_bEnded = false;

private:
    CDvAviWriter* m_pWriter;
    bool m_bAudio;
};

class CDvAviWriter : public CBaseFilter, public IFileSinkFilter, public CAviMuxConfig {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CDvAviWriter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

    HRESULT Write(CDvAviWriterInput* pin, IMediaSample* sample);
    void InputEnded();

private:
    friend class CDvAviWriterInput;
    explicit CDvAviWriter(LPUNKNOWN outer, HRESULT* phr);
    HRESULT Open();
    void Close();
    bool IsStopped() override;

    CCritSec m_Lock;
    CCritSec m_WriteLock;
    std::unique_ptr<CDvAviWriterInput> m_pVideo;
    std::unique_ptr<CDvAviWriterInput> m_pAudio;
    std::wstring m_FileName;
    CAviWriter m_Avi;
    int m_nVideoStream = -1;
    int m_nAudioStream = -1;
};
