// mpaEnc, the MPEG audio encoder filter: 16-bit PCM in, MPEG Layer II out
// through the outside engine audengine.dll. Receive only copies PCM into
// the filter's ring buffer; an encoder thread runs the engine, which pulls
// PCM through pcbReadSamples and pushes frames through pcbWrite, which
// delivers them stamped with the times of the PCM they came from.
//
// Locks: the transform filter's receive lock around Receive and
// EndOfStream, its filter lock around state changes; the data lock guards
// the ring buffer, both time queues and delivery inside pcbWrite and is
// never held while waiting. The encoder thread takes only the data lock.
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include <mmreg.h>

#include <encoder_skip.h>
#include <mpaudenc.h>

#include <atomic>
#include <memory>

#include "AudioRingBuffer.h"
#include "MpaEngine.h"
#include "SampleTimes.h"

class mpaEnc : public CTransformFilter,
               public IEncoderSkip,
               public ISpecifyPropertyPages,
               public IAudioEncoderOptions,
               public IAudioEncoderSettings {
public:
    static const int kRingBufferBytes = 400000;
    static const long kOutputBuffers = 100;
    static const long kOutputBufferBytes = 16376;

    // The creation messages go through this (by default a message box);
    // tests install one that records instead of blocking.
    typedef void (*CreationNotifier)(const char* text, const char* caption);
    static void SetCreationNotifier(CreationNotifier notifier);
    // The engine file the next filters bind (tests only; null: audengine.dll).
    static void SetEngineFileName(const char* fileName);

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~mpaEnc() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // Negotiation.
    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;

    // Streaming.
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    // A flush (a seek upstream) discards the PCM not yet read and its times.
    HRESULT BeginFlush() override;

    // IEncoderSkip
    HRESULT STDMETHODCALLTYPE SetSkip(int on) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;
    // IAudioEncoderOptions
    HRESULT STDMETHODCALLTYPE GetSampleRate(int32_t* rate) override;
    HRESULT STDMETHODCALLTYPE SetSampleRate(int32_t rate) override;
    HRESULT STDMETHODCALLTYPE SetInitialFill(int32_t milliseconds, MpaInitialFillFn fill) override;
    int32_t STDMETHODCALLTYPE GetVersion() override;
    HRESULT STDMETHODCALLTYPE SetResampling(int32_t on) override;
    HRESULT STDMETHODCALLTYPE GetResampling(int32_t* on) override;
    // IAudioEncoderSettings
    HRESULT STDMETHODCALLTYPE GetSettings(int32_t flag, MpaEncoderSettings* settings) override;
    HRESULT STDMETHODCALLTYPE SetSettings(int32_t flag, const MpaEncoderSettings* settings) override;

    // The engine's callbacks (encoder thread).
    static int32_t __stdcall pcbReadSamples(MpaEngineBlock* block, void* buffer, int32_t count);
    static int32_t __stdcall pcbWrite(void* engine, const void* data, int32_t size, int32_t count);

    // For tests.
    MpaEngine* Engine() const { return engine_.get(); }
    int InitialFillBytes() const { return fillBytes_; }
    int BufferedBytes();
    bool StopRequested() const { return stopping_; }
    bool EncoderRunning() const { return thread_ != nullptr; }
    LONGLONG SkippedInterval() const { return skippedInterval_; }
    LONGLONG SkippedSamples() const { return skippedSamples_; }
    const SampleTimeQueues& TimeQueues() const { return times_; }

private:
    mpaEnc(LPUNKNOWN outer, HRESULT* phr);
    // Ends the encoder thread and delivers end of stream: at once (the
    // engine's next read reports the end) unless drain, when the engine
    // first encodes what the ring buffer still holds.
    HRESULT exitEncoder(bool drain);
    static DWORD WINAPI EncodeThread(void* filter);
    int32_t ReadSamples(void* buffer, int32_t count);
    int32_t Write(const BYTE* data, int32_t size, int32_t count);
    LONGLONG StreamTimeNow();
    // The stop event with a flag beside it, so that the streaming paths
    // test it without a call into the system.
    void RequestStop();

    std::unique_ptr<MpaEngine> engine_;
    WAVEFORMATEX inputFormat_ = {};
    bool haveInputFormat_ = false;
    int bigEndian_ = 0;
    int forcedRate_ = 0;
    int resampling_ = 0;
    int fillMs_ = 0;
    MpaInitialFillFn fill_ = nullptr;
    int fillBytes_ = 0;
    int skip_ = 0;
    LONGLONG skipStart_ = 0, skippedInterval_ = 0, skippedSamples_ = 0;
    LONGLONG timingDifference_ = 0;
    SampleTimeQueues times_;
    AudioRingBuffer ring_;
    LONGLONG received_ = 0;
    bool inputEnded_ = false;  // EndOfStream came: reads drain the ring, then end
    bool readerWaiting_ = false;  // the engine waits for PCM (data lock)
    bool writerWaiting_ = false;  // Receive waits for ring space (data lock)
    int writerNeeds_ = 0;         // the bytes it waits to write
    std::atomic<bool> stopping_{false};
    std::atomic<bool> encoderDone_{false};  // MPEGAudioEncodeOpt has returned
    std::atomic<bool> engineFailed_{false};  // ... with an error
    HANDLE stopEvent_;         // manual reset: ends the reads and Receive's waits
    HANDLE dataEvent_;         // auto reset: PCM arrived or the input ended
    HANDLE spaceEvent_;        // auto reset: the engine freed ring space
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    CCritSec dataLock_;
};
