// Class ids and control interfaces of the outside filters that the
// conversion graphs' source and preprocessing sections create by class id:
// the maker's null transform, audio enhancer and image transform, another
// maker's frame-rate converter and flip filter, and the platform's colour
// space converter and infinite pin tee (which Wine does not register). Our
// own filters stand in under these ids.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "selectany_guid.h"

// {470A0D41-2D9A-4B5C-A5CB-A01DAAA61BC8}
MVX_SELECTANY_GUID(CLSID_NullTransform, 0x470a0d41, 0x2d9a, 0x4b5c, 0xa5, 0xcb, 0xa0, 0x1d, 0xaa, 0xa6, 0x1b, 0xc8);
// {B66056A0-EB2E-4C6A-A7F4-FE807B35ED9A}
MVX_SELECTANY_GUID(CLSID_AudioEnhancer, 0xb66056a0, 0xeb2e, 0x4c6a, 0xa7, 0xf4, 0xfe, 0x80, 0x7b, 0x35, 0xed, 0x9a);
// {D5263321-3C8D-47BF-8E1B-F73ECBA83BAA}
MVX_SELECTANY_GUID(IID_IAudioEnhancer, 0xd5263321, 0x3c8d, 0x47bf, 0x8e, 0x1b, 0xf7, 0x3e, 0xcb, 0xa8, 0x3b, 0xaa);
// {93714ED0-53F0-11D2-9EE6-006008039E37}
MVX_SELECTANY_GUID(CLSID_FrameRateConverter, 0x93714ed0, 0x53f0, 0x11d2, 0x9e, 0xe6, 0x00, 0x60, 0x08, 0x03, 0x9e,
                   0x37);
// {C20C6EE3-80AB-4DAE-B6E8-BE88A177B4EC}
MVX_SELECTANY_GUID(CLSID_ImageTransform, 0xc20c6ee3, 0x80ab, 0x4dae, 0xb6, 0xe8, 0xbe, 0x88, 0xa1, 0x77, 0xb4, 0xec);
// {A16DDB11-9217-45C6-981A-A67A0254CA93}, also the id of its interface.
MVX_SELECTANY_GUID(CLSID_FlipFilter, 0xa16ddb11, 0x9217, 0x45c6, 0x98, 0x1a, 0xa6, 0x7a, 0x02, 0x54, 0xca, 0x93);
MVX_SELECTANY_GUID(IID_IFlipFilter, 0xa16ddb11, 0x9217, 0x45c6, 0x98, 0x1a, 0xa6, 0x7a, 0x02, 0x54, 0xca, 0x93);
// CLSID_Colour and CLSID_InfTee come from uuids.h.

// The audio enhancer's volume, a gain in dB (0 leaves the sound as it is).
MIDL_INTERFACE("D5263321-3C8D-47BF-8E1B-F73ECBA83BAA")
IAudioEnhancer : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetVolume(double* gainDb) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(double gainDb) = 0;
};

// The flip filter's picture turn: mirroring on either axis, then a
// clockwise rotation by 0, 90, 180 or 270 degrees. A change that alters
// the output size takes effect at the next connection of the output.
MIDL_INTERFACE("A16DDB11-9217-45C6-981A-A67A0254CA93")
IFlipFilter : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetMirror(BOOL * horizontal, BOOL * vertical) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMirrorHorizontal(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMirrorVertical(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAngle(int* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputSize(int* width, int* height) = 0;
    // E_INVALIDARG for other angles than 0, 90, 180 and 270.
    virtual HRESULT STDMETHODCALLTYPE SetAngle(int degrees) = 0;
};
