// IEncoderSkip: an encoder filter told to skip drops its input while
// skipping is on and accounts the stream time that passes between switching
// it on and off, so that its output times close the gap.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {38A9A9B5-DE3F-4550-8183-C646991241EE}
DEFINE_GUID(IID_IEncoderSkip, 0x38A9A9B5, 0xDE3F, 0x4550, 0x81, 0x83, 0xC6, 0x46, 0x99, 0x12, 0x41, 0xEE);

MIDL_INTERFACE("38A9A9B5-DE3F-4550-8183-C646991241EE")
IEncoderSkip : public IUnknown
{
public:
    // Non-zero starts skipping, zero ends it; S_OK.
    virtual HRESULT STDMETHODCALLTYPE SetSkip(int on) = 0;
};
__CRT_UUID_DECL(IEncoderSkip, 0x38A9A9B5, 0xDE3F, 0x4550, 0x81, 0x83, 0xC6, 0x46, 0x99, 0x12, 0x41, 0xEE)
