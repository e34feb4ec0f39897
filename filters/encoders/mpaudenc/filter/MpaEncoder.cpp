/*
 * Creates the encoder filter, negotiates its media types and answers its option interfaces.
 * Creation reads the settings under the configuration lock and then loads the engine; if the
 * engine does not load, no filter is returned. CheckInputType turns an accepted PCM format into
 * the engine's output rate, CheckTransform keeps a copy of the format for StartStreaming, and
 * GetMediaType describes the output from the engine's settings, which is why the input has to be
 * connected first. The rate and resampling setters store values that the next type check or start
 * of streaming picks up.
 */
#include "MpaEncoder.h"

#include <stdio.h>
#include <wchar.h>

#include <new>

#include <dshow_subtypes.h>

#include "AudioSettings.h"
#include "ConfigFunctions.h"
#include "DebugTrace.h"

namespace {

const char kFilterName[] = "Tervalis MPEG Audio Encoder";

void DefaultNotifier(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}

mpaEnc::CreationNotifier g_notifier = DefaultNotifier;
const char* g_engineFileName = nullptr;

bool IsEncoderRate(DWORD rate)
{
    return rate == 48000 || rate == 44100 || rate == 32000 || rate == 24000 || rate == 22050 || rate == 16000;
}

}  // namespace

void mpaEnc::SetCreationNotifier(CreationNotifier notifier)
{
    g_notifier = notifier ? notifier : DefaultNotifier;
}

void mpaEnc::SetEngineFileName(const char* fileName)
{
    // The pointer is kept, not the text, so the string must stay valid while filters are still
    // being created.
    g_engineFileName = fileName;
}

CUnknown* WINAPI mpaEnc::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    mpaEnc* filter = nullptr;
    {
        // Creations on several threads each read under the key they chose.
        config::ConfigKeyLock lock;
        // The constructor reports through hr, so a filter object can exist and still have failed;
        // the FAILED branch below deletes it.
        filter = new (std::nothrow) mpaEnc(outer, &hr);
    }
    if (!filter)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        // The engine is loaded after the key lock is released, so a message box left open by the
        // notifier does not hold up other creations at that lock.
        const int loaded = filter->engine_->Load();
        if (loaded != MpaEngine::Usable) {
            g_notifier(loaded == MpaEngine::NotFound ? "audengine not found!" : "wrong audengine found", kFilterName);
            hr = E_FAIL;
        }
    }
    if (FAILED(hr)) {
        delete filter;
        filter = nullptr;
    }
    if (phr)
        *phr = hr;
    return filter;
}

mpaEnc::mpaEnc(LPUNKNOWN outer, HRESULT* phr)
    : CTransformFilter(kFilterName, outer, CLSID_MpaEncoder), ring_(kRingBufferBytes),
      stopEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), dataEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      spaceEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
    DbgLog((LOG_TRACE, 1, "%s %s %s", kFilterName, __DATE__, __TIME__));
    DbgLog((LOG_TRACE, 1, "vexaPeg detected"));
    // The key has to be settled before AudioSettings reads its values at the end of the
    // constructor: first the default, then the host's own key if the table has one.
    vexaPeg_SetAppKey(config::DefaultConfigKey);
    char exe[MAX_PATH + 1] = {};
    // The call is given one byte less than the zeroed array holds, so a path cut at MAX_PATH still
    // ends in a null.
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (const char* key = AudioSettingsKeyForHost(exe))
        vexaPeg_SetAppKey(key);
    if (!stopEvent_ || !dataEvent_ || !spaceEvent_) {
        *phr = E_OUTOFMEMORY;
        // The destructor copes with this half-built state: it closes the handles that exist, and
        // engine_ is still empty.
        return;
    }
    engine_.reset(new (std::nothrow) MpaEngine(g_engineFileName));
    if (!engine_) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    AudioSettings(&engine_->Settings(), &forcedRate_);
}

mpaEnc::~mpaEnc()
{
    DbgLog((LOG_TRACE, 1, "Destruct"));
    // The encoder thread uses the engine, the events and the time queues, so it has to be finished
    // before these are released.
    exitEncoder(false);
    engine_.reset();
    for (HANDLE h : {stopEvent_, dataEvent_, spaceEvent_})
        if (h)
            CloseHandle(h);
    times_.Clear();
}

STDMETHODIMP mpaEnc::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEncoderSkip)
        return GetInterface(static_cast<IEncoderSkip*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IAudioEncoderOptions)
        return GetInterface(static_cast<IAudioEncoderOptions*>(this), ppv);
    if (riid == IID_IAudioEncoderSettings)
        return GetInterface(static_cast<IAudioEncoderSettings*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP mpaEnc::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    OutputDebugStringA("JoinFilterGraph mpaEnc\n");
    return CTransformFilter::JoinFilterGraph(graph, name);
}

STDMETHODIMP mpaEnc::QueryVendorInfo(LPWSTR* info)
{
    if (!info)
        return E_POINTER;
    wchar_t text[96];
    swprintf(text, sizeof text / sizeof text[0], L"%hs Version %d", kFilterName, GetVersion());
    // The count includes the terminating null. The block comes from the COM task allocator because
    // the caller frees it with CoTaskMemFree.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    *info = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*info)
        return E_OUTOFMEMORY;
    memcpy(*info, text, bytes);
    return S_OK;
}

STDMETHODIMP mpaEnc::Pause()
{
    CAutoLock lock(&m_csFilter);
    DbgLog((LOG_TRACE, 1, "Pause"));
    return CTransformFilter::Pause();
}

STDMETHODIMP mpaEnc::Stop()
{
    // A stop discards what is buffered: the engine's next read ends its
    // input, so that an end of stream still draining gives way at once.
    RequestStop();
    return CTransformFilter::Stop();
}

HRESULT mpaEnc::CheckInputType(const CMediaType* mt)
{
    if (*mt->Type() != MEDIATYPE_Audio || *mt->FormatType() != FORMAT_WaveFormatEx) {
        DbgLog((LOG_TRACE, 1, "CheckInput: no WaveFormat"));
        return S_FALSE;
    }
    // 18 bytes is a WAVEFORMATEX up to and including cbSize, the part that is read here and copied
    // by CheckTransform.
    if (!mt->Format() || mt->FormatLength() < 18)
        return S_FALSE;
    if (mt->IsTemporalCompressed())
        return S_FALSE;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
    if (wf->wFormatTag != WAVE_FORMAT_PCM && wf->wFormatTag != 0)
        return E_INVALIDARG;
    // Kept in the filter as well as in the engine's block, because StartStreaming has to pass it
    // on again after a reload.
    bigEndian_ = *mt->Subtype() == MEDIASUBTYPE_DVD_LPCM_AUDIO ? 1 : 0;
    if (engine_->Block())
        engine_->Block()->bigEndian = bigEndian_;
    if (wf->nChannels != 1 && wf->nChannels != 2)
        return E_INVALIDARG;
    // Milliseconds become bytes of 16-bit PCM: 500 ms at 48000 Hz stereo is 0.5 * 48000 * 2 * 2 =
    // 96000 bytes. Without a fill function the count is 0 and ReadSamples goes straight to the
    // ring.
    fillBytes_ = fill_ ? (int)(fillMs_ / 1000.0 * (wf->nSamplesPerSec * 2.0 * wf->nChannels)) : 0;

    // An input at 44100 with no forced rate is encoded at 44100. With 48000 forced it is encoded
    // at 48000 if resampling is on and refused if it is off.
    int outputRate;
    if (!resampling_ && forcedRate_ == (int)wf->nSamplesPerSec)
        outputRate = (int)wf->nSamplesPerSec;
    else if (forcedRate_ == 0 && IsEncoderRate(wf->nSamplesPerSec))
        outputRate = (int)wf->nSamplesPerSec;
    else if (resampling_)
        outputRate = forcedRate_;
    else
        return E_INVALIDARG;
    if (wf->wBitsPerSample != 16)
        return E_INVALIDARG;
    // Written after the last check, so a refused type leaves the engine's output rate as it was.
    engine_->Settings().outputRate = outputRate;
    return S_OK;
}

HRESULT mpaEnc::CheckTransform(const CMediaType* in, const CMediaType* /*out*/)
{
    if (!in->Format() || in->FormatLength() < 18)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // StartStreaming hands this copy to the engine and compares its rate with the forced one to
    // decide on resampling.
    memcpy(&inputFormat_, in->Format(), 18);
    haveInputFormat_ = true;
    return inputFormat_.nSamplesPerSec >= 16000 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT mpaEnc::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    request->cBuffers = kOutputBuffers;
    request->cbBuffer = kOutputBufferBytes;
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // Write fills output samples with up to kOutputBufferBytes without asking for their size, so
    // an allocator that grants less must be refused.
    if (actual.cBuffers < kOutputBuffers || actual.cbBuffer < kOutputBufferBytes)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT mpaEnc::GetMediaType(int position, CMediaType* mt)
{
    if (!m_pInput || !m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 1)
        return VFW_S_NO_MORE_ITEMS;
    MpaEncoderSettings& s = engine_->Settings();
    // s refers to the engine's own settings, so the fallback rate is stored there and not just
    // shown in the media type.
    if (s.outputRate == 0)
        s.outputRate = 48000;
    mt->SetType(&MEDIATYPE_Audio);
    // Both positions offer the same format block; the subtype alone differs.
    mt->SetSubtype(position == 0 ? &MEDIASUBTYPE_MPEG1Audio : &MEDIASUBTYPE_MPEG1AudioPayload);
    mt->SetTemporalCompression(FALSE);
    mt->SetFormatType(&FORMAT_WaveFormatEx);
    // WAVEFORMATEX with the MPEG Layer-3 extension: identifier, flags,
    // block size, frames per block, codec delay.
    BYTE format[30] = {};
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(format);
    wf->wFormatTag = 0x55;
    wf->nChannels = s.channelMode >= 0 && s.channelMode <= 2 ? 2 : s.channelMode == 3 ? 1 : 0;
    wf->nSamplesPerSec = (DWORD)s.outputRate;
    // The bitrate is in kbit/s: 224 gives 28000 bytes per second.
    wf->nAvgBytesPerSec = (DWORD)s.bitrate * 1000 / 8;
    wf->nBlockAlign = 1;
    wf->wBitsPerSample = 0;
    // The extension's 12 bytes follow the 18 of WAVEFORMATEX, which makes up the 30 of the array.
    wf->cbSize = 12;
    const WORD one = 1;
    // The three ones are the identifier at 18, the block size at 24 and the frames per block at
    // 26; the flags at 20 and the codec delay at 28 stay zero.
    memcpy(format + 18, &one, 2);
    memcpy(format + 24, &one, 2);
    memcpy(format + 26, &one, 2);
    if (!mt->SetFormat(format, sizeof format))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::SetSkip(int on)
{
    // Receive drops samples while skip_ is set. Times are in 100 ns units, so skipping from second
    // 2 to second 5 adds 30000000 to the interval.
    if (on) {
        skipStart_ = StreamTimeNow();
    } else {
        skippedInterval_ += StreamTimeNow() - skipStart_;
        DbgLog((LOG_TRACE, 1, "lSkippedInterval : %ld", (long)skippedInterval_));
        DbgLog((LOG_TRACE, 1, "lSkippedSamples  : %ld", (long)skippedSamples_));
    }
    skip_ = on;
    return S_OK;
}

LONGLONG mpaEnc::StreamTimeNow()
{
    CRefTime now;
    return SUCCEEDED(StreamTime(now)) ? now.m_time : 0;
}

STDMETHODIMP mpaEnc::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    pages->cElems = 1;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        // A failed call must not leave a count that promises an element.
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_MpaEncoderPropertyPage;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::GetSampleRate(int32_t* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = forcedRate_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::SetSampleRate(int32_t rate)
{
    forcedRate_ = rate;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::SetInitialFill(int32_t milliseconds, MpaInitialFillFn fill)
{
    // The duration becomes a byte count in CheckInputType, so a new one counts from the next type
    // check.
    fillMs_ = milliseconds;
    fill_ = fill;
    return S_OK;
}

int32_t STDMETHODCALLTYPE mpaEnc::GetVersion()
{
    // A filter whose constructor failed early has no engine.
    return engine_ ? engine_->Version() : 0;
}

HRESULT STDMETHODCALLTYPE mpaEnc::SetResampling(int32_t on)
{
    resampling_ = on;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::GetResampling(int32_t* on)
{
    if (!on)
        return E_POINTER;
    *on = resampling_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::GetSettings(int32_t flag, MpaEncoderSettings* settings)
{
    if (flag)
        return E_NOTIMPL;
    if (!settings)
        return E_POINTER;
    *settings = engine_->Settings();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE mpaEnc::SetSettings(int32_t flag, const MpaEncoderSettings* settings)
{
    if (flag)
        return E_NOTIMPL;
    if (!settings)
        return E_POINTER;
    // The whole structure is replaced, including the output rate that CheckInputType chose.
    engine_->Settings() = *settings;
    return S_OK;
}
