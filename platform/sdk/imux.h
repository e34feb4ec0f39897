// The program-stream multiplexer filter (psmuxer) as its users see it: its
// class ids and IMux, in the filter's method order. The maker's outside
// multiplexers speak the same interface.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {1896472F-FC03-4532-9CF3-F5A890051A45}
DEFINE_GUID(CLSID_MpegMuxer, 0x1896472F, 0xFC03, 0x4532, 0x9C, 0xF3, 0xF5, 0xA8, 0x90, 0x05, 0x1A, 0x45);
// {79A98DE1-BC00-11CE-AC2E-444553540000}
DEFINE_GUID(CLSID_MpegMuxerPropertyPage, 0x79A98DE1, 0xBC00, 0x11CE, 0xAC, 0x2E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
// {00487A78-D875-44B0-ADBB-DECA9CDB51FC}
DEFINE_GUID(IID_IMux, 0x00487A78, 0xD875, 0x44B0, 0xAD, 0xBB, 0xDE, 0xCA, 0x9C, 0xDB, 0x51, 0xFC);

// Every method returns S_OK; setters store the value as given and take
// effect at the next multiplexing pass (PauseOutput and the texts at once).
MIDL_INTERFACE("00487A78-D875-44B0-ADBB-DECA9CDB51FC")
IMux : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetVersion(int* version) = 0;   // 1200
    virtual HRESULT STDMETHODCALLTYPE get_Bitrate(int* bitrate) = 0;  // bit/s
    virtual HRESULT STDMETHODCALLTYPE put_Bitrate(int bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxDelay(int* maxDelay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MaxDelay(int maxDelay) = 0;
    // Audio/video offset in 90 kHz ticks.
    virtual HRESULT STDMETHODCALLTYPE get_Delay(int* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(int delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cbr(int* cbr) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cbr(int cbr) = 0;
    // Use the bit rate as the mux rate whatever the estimate.
    virtual HRESULT STDMETHODCALLTYPE get_Force(int* force) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Force(int force) = 0;
    // Non-zero ends the current volume at the next GOP, zero starts the next.
    virtual HRESULT STDMETHODCALLTYPE get_PauseOutput(int* pause) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PauseOutput(int pause) = 0;
    // 1 DVD, 2 VCD, 3 SVCD, 4 DVR, 5 XVCD, 6 MPEG1, 7 MPEG2.
    virtual HRESULT STDMETHODCALLTYPE get_Standard(int* standard) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Standard(int standard) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusText(char** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AudioTypeText(char** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VideoTypeText(char** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MuxRate(int* rate) = 0;
    // 0 "internal", 1 "external".
    virtual HRESULT STDMETHODCALLTYPE get_TimeStampMode(int* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TimeStampMode(int mode) = 0;
};
__CRT_UUID_DECL(IMux, 0x00487A78, 0xD875, 0x44B0, 0xAD, 0xBB, 0xDE, 0xCA, 0x9C, 0xDB, 0x51, 0xFC)
