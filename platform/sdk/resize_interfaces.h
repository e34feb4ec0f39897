// The resizer control interfaces shared by the resize filters and their
// controllers: the editing services' IResize (absent from MinGW-w64) and
// IResizer2, with the geometry modes both resizers take.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "selectany_guid.h"

// {4ADA63A0-72D5-11D2-952A-0060081840BC}
MVX_SELECTANY_GUID(IID_IResize, 0x4ada63a0, 0x72d5, 0x11d2, 0x95, 0x2a, 0x00, 0x60, 0x08, 0x18, 0x40, 0xbc);
// {50766798-CB28-4458-BF14-7B4E0F57F174}
MVX_SELECTANY_GUID(IID_IResizer2, 0x50766798, 0xcb28, 0x4458, 0xbf, 0x14, 0x7b, 0x4e, 0x0f, 0x57, 0xf1, 0x74);

// Values of IResize's mode argument; any other value stretches.
enum ResizeMode : long {
    ResizeStretch = 0,         // to the output size, aspect ratio not kept
    ResizePadOrCrop = 1,       // no scaling: centred, padded or cropped
    ResizeKeepAspectPad = 2,   // fit inside, bars around
    ResizeKeepAspectCrop = 3,  // fill, overflow cropped
};

#ifndef __IResize_INTERFACE_DEFINED__
#define __IResize_INTERFACE_DEFINED__
// The published order names the height first; the fast resizer takes the
// width first in every method (its controllers pass them that way).
struct __declspec(uuid("4ADA63A0-72D5-11D2-952A-0060081840BC")) IResize : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Size(int* piFirst, int* piSecond, long* pMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputSize(int* piFirst, int* piSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Size(int first, int second, long mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MediaType(const AM_MEDIA_TYPE* pmt) = 0;
};
#endif

// Interpolation (IPP codes 1, 2, 4, 8) and the PAL-to-SIF crop rule of the
// fast resizer.
struct __declspec(uuid("50766798-CB28-4458-BF14-7B4E0F57F174")) IResizer2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetInterpolation(int code) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPalSifCrop(BOOL enable) = 0;
};
