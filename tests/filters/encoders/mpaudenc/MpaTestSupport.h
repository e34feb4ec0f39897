// What the audio encoder's tests share: PCM media types, the encoder made
// in this process (bound to the recording engine beside the test exe) and
// the recording engine's controls.
#pragma once

#include <DShowBase.h>
#include <mmreg.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include <ClassRegistration.h>

#include <string>
#include <vector>

#include "MpaEncoder.h"
#include "RecordingEngine.h"

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

inline CMediaType PcmType(DWORD rate, WORD channels, WORD bits = 16, const GUID& subtype = MEDIASUBTYPE_PCM,
                          WORD tag = WAVE_FORMAT_PCM)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    mt.SetTemporalCompression(FALSE);
    WAVEFORMATEX wf = {};
    wf.wFormatTag = tag;
    wf.nChannels = channels;
    wf.nSamplesPerSec = rate;
    wf.wBitsPerSample = bits;
    wf.nBlockAlign = (WORD)(channels * bits / 8);
    wf.nAvgBytesPerSec = rate * wf.nBlockAlign;
    mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    mt.SetSampleSize(wf.nBlockAlign);
    return mt;
}

// Creation messages are recorded here instead of a message box.
inline std::vector<std::string>& CreationMessages()
{
    static std::vector<std::string> messages;
    return messages;
}
inline void RecordCreationMessage(const char* text, const char* caption)
{
    CreationMessages().push_back(std::string(caption) + ": " + text);
}

// An encoder made from the filter library of this exe, held by one reference.
struct EncoderRef {
    EncoderRef()
    {
        mpaEnc::SetCreationNotifier(RecordCreationMessage);
        object = mpaEnc::CreateInstance(nullptr, &hr);
        if (object)
            object->NonDelegatingAddRef();
    }
    ~EncoderRef()
    {
        if (object)
            object->NonDelegatingRelease();
    }
    mpaEnc* operator->() const { return static_cast<mpaEnc*>(object); }
    mpaEnc* get() const { return static_cast<mpaEnc*>(object); }
    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
};

// CoCreateInstance(CLSID_MpaEncoder) inside this process gives the encoder
// of this exe while the registration lives.
struct InProcessEncoder {
    InProcessEncoder()
        : registration(CLSID_MpaEncoder, [](LPUNKNOWN outer, HRESULT* phr) -> CUnknown* {
              mpaEnc::SetCreationNotifier(RecordCreationMessage);
              return mpaEnc::CreateInstance(outer, phr);
          })
    {}
    kit::ClassRegistration registration;
};

// The recording engine the encoder bound, kept loaded (with its script and
// records) while the encoder unloads and reloads it at every stop.
struct RecordingControl {
    explicit RecordingControl(mpaEnc* filter)
    {
        HMODULE bound = filter && filter->Engine() ? filter->Engine()->Module() : nullptr;
        char path[MAX_PATH] = {};
        if (bound && GetModuleFileNameA(bound, path, MAX_PATH))
            module = LoadLibraryA(path);
        if (HMODULE m = module) {
            setScript = reinterpret_cast<RecEngine_SetScriptFn>(
                reinterpret_cast<void*>(GetProcAddress(m, "RecEngine_SetScript")));
            results = reinterpret_cast<RecEngine_ResultsFn>(
                reinterpret_cast<void*>(GetProcAddress(m, "RecEngine_Results")));
        }
    }
    ~RecordingControl()
    {
        if (module)
            FreeLibrary(module);
    }
    RecordingControl(const RecordingControl&) = delete;
    RecordingControl& operator=(const RecordingControl&) = delete;
    bool Ready() const { return setScript && results; }
    void Script(const std::vector<RecStep>& steps) { setScript(steps.data(), (int32_t)steps.size()); }
    RecResults Results()
    {
        RecResults r = {};
        results(&r);
        return r;
    }
    HMODULE module = nullptr;
    RecEngine_SetScriptFn setScript = nullptr;
    RecEngine_ResultsFn results = nullptr;
};
