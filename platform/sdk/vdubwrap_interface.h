// The plug-in filter host's control interface, shared by the host filter,
// its property page and the callers that build preprocessing chains. The
// plug-in operations answer 0 (S_OK) for success and 1 (S_FALSE) for
// failure.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <stdint.h>

#include "selectany_guid.h"

// {DC2D9E70-100F-4F68-AAE3-10748F7D824F}
MVX_SELECTANY_GUID(CLSID_Vdubwrap, 0xdc2d9e70, 0x100f, 0x4f68, 0xaa, 0xe3, 0x10, 0x74, 0x8f, 0x7d, 0x82, 0x4f);
// {FF26EA47-7B77-475E-895F-E1638385D1A1}
MVX_SELECTANY_GUID(IID_IVdubwrap, 0xff26ea47, 0x7b77, 0x475e, 0x89, 0x5f, 0xe1, 0x63, 0x83, 0x85, 0xd1, 0xa1);

// Stored and persisted with the filter; they do not change frames.
struct VdubwrapParameters {
    int32_t Parameters1;
    double Parameters2;
};

struct IVdubwrap : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParameters(VdubwrapParameters* parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParameters(const VdubwrapParameters* parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadFilter(const char* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE Configure(int useInputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartFilter() = 0;
    // Copies the plug-in's name, at most 256 bytes with its zero, into the
    // buffer *buffer points to.
    virtual HRESULT STDMETHODCALLTYPE GetFilterName(char** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBlobSize(int* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBlob(void* buffer, int* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlob(const void* blob, int size) = 0;
};
