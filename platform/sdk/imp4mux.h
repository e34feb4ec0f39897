// The MP4 multiplexer filter (isomuxer) as its users see it: its class id
// and IMP4Mux. The file name goes through IFileSinkFilter.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {78D670BF-49B5-4A3B-BB8C-E2A36E688FCF}
DEFINE_GUID(CLSID_Mp4Muxer, 0x78D670BF, 0x49B5, 0x4A3B, 0xBB, 0x8C, 0xE2, 0xA3, 0x6E, 0x68, 0x8F, 0xCF);
// {701D3A21-5041-45AD-ACBC-E025C294A690}
DEFINE_GUID(IID_IMP4Mux, 0x701D3A21, 0x5041, 0x45AD, 0xAC, 0xBC, 0xE0, 0x25, 0xC2, 0x94, 0xA6, 0x90);

// The container kind; any other value lets the file name choose (".3gp"
// gives 3GP, ".mov" MOV, anything else MP4).
enum Mp4OutputFormat {
    MP4_FORMAT_BY_NAME = 0,
    MP4_FORMAT_MOV = 1,
    MP4_FORMAT_3GP = 2,
    MP4_FORMAT_MP4 = 3,
    MP4_FORMAT_M4V = 4,  // iPod/iPhone
    MP4_FORMAT_PSP = 5,
};

// Both setters store the value unchecked and return S_OK; they take effect
// when the next file is started (Pause from Stopped).
MIDL_INTERFACE("701D3A21-5041-45AD-ACBC-E025C294A690")
IMP4Mux : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE SetOutputFormat(int format) = 0;
    // Above 0 (the default 1): while both pins are connected, the stream
    // running more than a quarter second ahead of the other waits.
    virtual HRESULT STDMETHODCALLTYPE SetAVSync(int value) = 0;
};
__CRT_UUID_DECL(IMP4Mux, 0x701D3A21, 0x5041, 0x45AD, 0xAC, 0xBC, 0xE0, 0x25, 0xC2, 0x94, 0xA6, 0x90)
