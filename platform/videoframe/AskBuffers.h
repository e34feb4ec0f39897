// The buffers an output pin of the video stand-ins asks its allocator
// for: at least count buffers of at least size bytes.
#pragma once

#include <DShowBase.h>

inline HRESULT AskBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, long count, long size)
{
    request->cBuffers = request->cBuffers > count ? request->cBuffers : count;
    request->cbBuffer = request->cbBuffer > size ? request->cbBuffer : size;
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer >= size ? S_OK : E_FAIL;
}
