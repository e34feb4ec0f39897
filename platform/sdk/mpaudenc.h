// The MPEG audio encoder filter (mpaudenc) as its users see it: class ids,
// the encoder settings handed to the audio engine, and the two interfaces
// the program drives (sample rate, resampling, initial fill; settings).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <stdint.h>

// {E6A3558A-932A-4720-97D6-DC5EDA03A3F7}
DEFINE_GUID(CLSID_MpaEncoder, 0xE6A3558A, 0x932A, 0x4720, 0x97, 0xD6, 0xDC, 0x5E, 0xDA, 0x03, 0xA3, 0xF7);
// {B784FF67-D529-43FC-8D07-0270C5C52B2F}
DEFINE_GUID(CLSID_MpaEncoderPropertyPage, 0xB784FF67, 0xD529, 0x43FC, 0x8D, 0x07, 0x02, 0x70, 0xC5, 0xC5, 0x2B, 0x2F);
// {892B0BA1-95F8-475A-AD0D-C1E718B527DB}
DEFINE_GUID(IID_IAudioEncoderOptions, 0x892B0BA1, 0x95F8, 0x475A, 0xAD, 0x0D, 0xC1, 0xE7, 0x18, 0xB5, 0x27, 0xDB);
// {87A68AB5-961D-4239-8A1C-945A4191FA81}
DEFINE_GUID(IID_IAudioEncoderSettings, 0x87A68AB5, 0x961D, 0x4239, 0x8A, 0x1C, 0x94, 0x5A, 0x41, 0x91, 0xFA, 0x81);

// Eleven 32-bit values, handed to the audio engine by pointer.
struct MpaEncoderSettings {
    int32_t layer;          // 2: the engine encodes Layer II only
    int32_t bitrate;        // kilobits per second
    int32_t channelMode;    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int32_t engine3[4];     // engine parameters, 0
    int32_t psyQuality;     // psychoacoustic quality ("AudioQuality")
    int32_t engine8;        // engine parameter (the program writes 1)
    int32_t engine9;        // engine parameter, 0
    int32_t outputRate;     // output sample rate, 0 = not yet decided
};
static_assert(sizeof(MpaEncoderSettings) == 44, "eleven int32 values");

// Fills the start of the stream (buffer, bytes asked); returns the bytes written.
typedef int(__cdecl* MpaInitialFillFn)(void* buffer, int bytes);

MIDL_INTERFACE("892B0BA1-95F8-475A-AD0D-C1E718B527DB")
IAudioEncoderOptions : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetSampleRate(int32_t* rate) = 0;
    // 0: no forced output rate.
    virtual HRESULT STDMETHODCALLTYPE SetSampleRate(int32_t rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInitialFill(int32_t milliseconds, MpaInitialFillFn fill) = 0;
    // The engine version (4102 when usable), not an HRESULT; 0 without engine.
    virtual int32_t STDMETHODCALLTYPE GetVersion() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResampling(int32_t on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResampling(int32_t* on) = 0;
};
__CRT_UUID_DECL(IAudioEncoderOptions, 0x892B0BA1, 0x95F8, 0x475A, 0xAD, 0x0D, 0xC1, 0xE7, 0x18, 0xB5, 0x27, 0xDB)

MIDL_INTERFACE("87A68AB5-961D-4239-8A1C-945A4191FA81")
IAudioEncoderSettings : public IUnknown
{
public:
    // flag must be 0 (E_NOTIMPL otherwise); E_POINTER for null.
    virtual HRESULT STDMETHODCALLTYPE GetSettings(int32_t flag, MpaEncoderSettings* settings) = 0;
    // Copied in unchecked; the engine corrects what it cannot encode.
    virtual HRESULT STDMETHODCALLTYPE SetSettings(int32_t flag, const MpaEncoderSettings* settings) = 0;
};
__CRT_UUID_DECL(IAudioEncoderSettings, 0x87A68AB5, 0x961D, 0x4239, 0x8A, 0x1C, 0x94, 0x5A, 0x41, 0x91, 0xFA, 0x81)
