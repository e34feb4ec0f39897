// The only pin of the multiple-file source: an MPEG-2 program stream served
// through IAsyncReader, synchronously only. The bytes come from the list
// reader or, in DVD title mode, from the title reader limited to one PGC; in
// read mode 1 what is delivered also feeds the VOB demultiplexer that writes
// the chosen audio and sub-picture streams to files.
#pragma once

#include "DvdSourceSettings.h"
#include "MultipleFileInputer.h"

#include <BasePin.h>
#include <CritSec.h>
#include <multifilesource.h>

#include <map>
#include <memory>
#include <string>

namespace qorv {
class DvdTitleReader;
class VobDemux;
}  // namespace qorv

class OutputPin : public IAsyncReader, public IMultiFileSource, public CBasePin {
public:
    static constexpr int kSector = 2048;
    // The key of the registry values that override the settings.
    static constexpr const char* kSettingsKey = "SOFTWARE\\Tervalis\\vexaPEG\\MultiSource";

    OutputPin(CBaseFilter* filter, CCritSec* lock, MultipleFileInputer* files, HRESULT* phr);
    ~OutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IAsyncReader. Sample times carry byte positions × 10,000,000.
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                  IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    // IMultiFileSource.
    STDMETHODIMP ResetStreams() override;
    STDMETHODIMP SetReadMode(int mode) override;
    int STDMETHODCALLTYPE GetReadMode() override { return settings_.readMode; }
    STDMETHODIMP SetTitle(int titleSet) override;
    STDMETHODIMP SetPgc(int pgc) override;
    STDMETHODIMP SetAudioStream(int stream) override;
    STDMETHODIMP SetAudioFile(const char* file) override;
    STDMETHODIMP AddAudioStream(const char* file, int type, int stream) override;
    STDMETHODIMP AddSubtitleStream(const char* file, int stream) override;
    double STDMETHODCALLTYPE GetSomeParam() override;

    // Turns the settings into readers: S_OK, or E_FAIL without a list or
    // when the DVD folder's information files cannot be loaded.
    HRESULT SetupDvdTitle();
    // The readers were reopened at position 0 (Run, Pause from stopped).
    void ReadersAtStart();

    DvdSourceSettings& Settings() { return settings_; }
    // Where the overriding values are read (tests use a key of their own).
    void SetSettingsKey(const std::string& key) { settingsKey_ = key; }
    bool TitleMode() const { return title_ != nullptr; }
    bool EndOfStream() const { return endOfStream_ != 0; }
    // Seeks of the active reader so far (sequential reads make none).
    int ReaderSeeks() const { return readerSeeks_; }

private:
    struct AudioEntry {
        int type;
        std::string file;
    };

    void VobSeek(LONGLONG position);
    HRESULT ReadData(BYTE* buffer, LONG length, LONG* read);
    // Hands the bytes read at position to the extraction, as far as they
    // carry on what it has from the start: the splitter's probe reads of
    // later windows, and bytes read again, are not the title's streams.
    HRESULT VobDemux(LONGLONG position, const BYTE* buffer, LONG length);
    LONGLONG ActiveTotal() const;
    void CloseDemux();

    CCritSec* lock_;
    MultipleFileInputer* files_;
    DvdSourceSettings settings_;
    std::map<int, AudioEntry> audio_;
    std::map<int, std::string> subpictures_;
    std::unique_ptr<qorv::DvdTitleReader> title_;
    std::unique_ptr<qorv::VobDemux> demux_;
    BYTE sector_[kSector];
    int carry_ = 0;
    LONGLONG lastReadEnd_ = 0;
    // Bytes of the title the extraction has taken, in order from the start.
    LONGLONG demuxedEnd_ = 0;
    BYTE endOfStream_ = 0;
    CCritSec paramLock_;
    int readerSeeks_ = 0;
    std::string settingsKey_ = kSettingsKey;
};
