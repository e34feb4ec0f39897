// The video-accelerator notification interface of the platform's DirectX
// video acceleration, which MinGW-w64's headers lack. The surface record
// stays opaque: no module of ours looks inside it.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct _AMVAUncompBufferInfo;
typedef struct _AMVAUncompBufferInfo* LPAMVAUncompBufferInfo;

// In the platform's id library (strmiids), absent from the headers.
extern "C" const IID IID_IAMVideoAcceleratorNotify;

struct IAMVideoAcceleratorNotify : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetUncompSurfacesInfo(const GUID* pGuid,
                                                            LPAMVAUncompBufferInfo pUncompBufferInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUncompSurfacesInfo(DWORD dwActualUncompSurfacesAllocated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCreateVideoAcceleratorData(const GUID* pGuid, LPDWORD pdwSizeMiscData,
                                                                    LPVOID* ppMiscData) = 0;
};
