// Compressors for the encoding-options editor's tests, registered in the
// system's video and audio compressor categories (Wine lists no audio
// compressor of its own):
//   "Morvantix Test XviD" and "Morvantix XviD Test Codec": video codecs with
//     a configuration dialog (IAMVfwCompressDialogs) over a 16-byte state
//     block; the dialog answers what the test scripted (OK by default) and
//     on OK counts itself into the block's first word.
//   "Morvantix Test MPEG Layer-3": an audio codec whose output pin offers
//     three WAVEFORMATEX formats through IAMStreamConfig.
// The test steers and reads the codecs through the exports at the end.
#include <windows.h>

#include <cstring>
#include <vector>

#include "DShowBase.h"
#include "PushSource.h"

namespace {

// {6B0E5A41-3C2D-4F7E-9A15-2E8C7D4B1F01} .. 03
const CLSID CLSID_TestXvid = {0x6b0e5a41, 0x3c2d, 0x4f7e, {0x9a, 0x15, 0x2e, 0x8c, 0x7d, 0x4b, 0x1f, 0x01}};
const CLSID CLSID_TestXvidElsewhere = {0x6b0e5a41, 0x3c2d, 0x4f7e, {0x9a, 0x15, 0x2e, 0x8c, 0x7d, 0x4b, 0x1f, 0x02}};
const CLSID CLSID_TestLayer3 = {0x6b0e5a41, 0x3c2d, 0x4f7e, {0x9a, 0x15, 0x2e, 0x8c, 0x7d, 0x4b, 0x1f, 0x03}};

const wchar_t kXvidName[] = L"Morvantix Test XviD";
const wchar_t kXvidElsewhereName[] = L"Morvantix XviD Test Codec";
const wchar_t kLayer3Name[] = L"Morvantix Test MPEG Layer-3";

const int kStateSize = 16;

struct Script {
    HRESULT answer = S_OK;  // what the configuration dialog returns
    int setStateCalls = 0;  // SetState calls seen
    BYTE lastSetState[kStateSize] = {};
    int dialogs = 0;  // configuration dialogs shown
} g_script;

class TestVideoCodec : public CBaseFilter, public IAMVfwCompressDialogs {
public:
    TestVideoCodec(LPUNKNOWN outer, HRESULT* phr, const CLSID& clsid)
        : CBaseFilter("test video codec", outer, &m_lock, clsid, phr)
    {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMVfwCompressDialogs)
            return GetInterface(static_cast<IAMVfwCompressDialogs*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    STDMETHODIMP ShowDialog(int dialog, HWND) override
    {
        switch (dialog) {
        case VfwCompressDialog_QueryConfig:
            return S_OK;
        case VfwCompressDialog_Config:
            ++g_script.dialogs;
            if (g_script.answer == S_OK) {
                int count;
                std::memcpy(&count, m_state, sizeof count);
                ++count;
                std::memcpy(m_state, &count, sizeof count);
            }
            return g_script.answer;
        default:
            return S_FALSE;
        }
    }
    STDMETHODIMP GetState(LPVOID state, int* size) override
    {
        if (!size)
            return E_POINTER;
        if (!state) {
            *size = kStateSize;
            return S_OK;
        }
        if (*size < kStateSize)
            return E_INVALIDARG;
        std::memcpy(state, m_state, kStateSize);
        *size = kStateSize;
        return S_OK;
    }
    STDMETHODIMP SetState(LPVOID state, int size) override
    {
        if (!state || size != kStateSize)
            return E_INVALIDARG;
        std::memcpy(m_state, state, kStateSize);
        ++g_script.setStateCalls;
        std::memcpy(g_script.lastSetState, state, kStateSize);
        return S_OK;
    }
    STDMETHODIMP SendDriverMessage(int, long, long) override { return E_NOTIMPL; }

private:
    CCritSec m_lock;
    BYTE m_state[kStateSize] = {};
};

CUnknown* WINAPI CreateXvid(LPUNKNOWN outer, HRESULT* phr)
{
    return new TestVideoCodec(outer, phr, CLSID_TestXvid);
}

CUnknown* WINAPI CreateXvidElsewhere(LPUNKNOWN outer, HRESULT* phr)
{
    return new TestVideoCodec(outer, phr, CLSID_TestXvidElsewhere);
}

CMediaType Layer3Format(int channels, int samplesPerSec, int kbps)
{
    return kit::MakeWaveType(0x55, channels, samplesPerSec, kbps * 1000 / 8);  // MPEG Layer-3
}

CUnknown* WINAPI CreateLayer3(LPUNKNOWN, HRESULT* phr)
{
    kit::PushSourceConfig config;
    config.types = {Layer3Format(2, 44100, 128), Layer3Format(2, 48000, 192), Layer3Format(1, 22050, 32)};
    config.classId = CLSID_TestLayer3;
    return kit::PushSource::Create(config, phr);
}

struct Codec {
    const CLSID* clsid;
    const wchar_t* name;
    const CLSID* category;
};
const Codec kCodecs[] = {{&CLSID_TestXvid, kXvidName, &CLSID_VideoCompressorCategory},
                         {&CLSID_TestXvidElsewhere, kXvidElsewhereName, &CLSID_VideoCompressorCategory},
                         {&CLSID_TestLayer3, kLayer3Name, &CLSID_AudioCompressorCategory}};

HRESULT RegisterInCategories(bool add)
{
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    for (const Codec& codec : kCodecs) {
        if (add) {
            REGFILTER2 filter = {};
            filter.dwVersion = 1;
            filter.dwMerit = MERIT_DO_NOT_USE;
            filter.cPins = 0;
            hr = mapper->RegisterFilter(*codec.clsid, codec.name, nullptr, codec.category, codec.name, &filter);
        } else {
            hr = mapper->UnregisterFilter(codec.category, codec.name, *codec.clsid);
        }
        if (FAILED(hr) && add)
            break;
    }
    mapper->Release();
    return add ? hr : S_OK;
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kXvidName, &CLSID_TestXvid, CreateXvid, nullptr, nullptr},
    {kXvidElsewhereName, &CLSID_TestXvidElsewhere, CreateXvidElsewhere, nullptr, nullptr},
    {kLayer3Name, &CLSID_TestLayer3, CreateLayer3, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    return FAILED(hr) ? hr : RegisterInCategories(true);
}

STDAPI DllUnregisterServer()
{
    RegisterInCategories(false);
    return AMovieDllRegisterServer2(FALSE);
}

// The answer of the next configuration dialogs (S_OK: OK, anything else:
// Cancel).
extern "C" void WINAPI TestCodecSetDialogAnswer(HRESULT answer)
{
    g_script.answer = answer;
}

// Dialogs shown and SetState calls so far; the last state handed over.
extern "C" void WINAPI TestCodecGetCounts(int* dialogs, int* setStateCalls, BYTE* lastState)
{
    if (dialogs)
        *dialogs = g_script.dialogs;
    if (setStateCalls)
        *setStateCalls = g_script.setStateCalls;
    if (lastState)
        std::memcpy(lastState, g_script.lastSetState, kStateSize);
}
