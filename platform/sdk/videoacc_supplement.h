// The video-accelerator notification interface of the platform's DirectX
// video acceleration, which MinGW-w64's headers lack. The surface record
// stays opaque: no module of ours looks inside it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "selectany_guid.h"

struct _AMVAUncompBufferInfo;
typedef struct _AMVAUncompBufferInfo* LPAMVAUncompBufferInfo;

MVX_SELECTANY_GUID(IID_IAMVideoAcceleratorNotify, 0x256A6A21, 0xFBAD, 0x11D1, 0x82, 0xBF, 0x00, 0xA0, 0xC9, 0x69, 0x6C,
                   0x8F);

struct IAMVideoAcceleratorNotify : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetUncompSurfacesInfo(const GUID* pGuid,
                                                          LPAMVAUncompBufferInfo pUncompBufferInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetUncompSurfacesInfo(DWORD dwActualUncompSurfacesAllocated) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreateVideoAcceleratorData(const GUID* pGuid, LPDWORD pdwSizeMiscData,
                                                                  LPVOID* ppMiscData) = 0;
};
