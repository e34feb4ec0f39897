// The deferred resizer's allocator: deferred samples over one committed
// block of virtual memory; a sample coming back lets go of its input.
#pragma once

#include <DShowBase.h>

#include "DeferredMediaSample.h"

class DeferredMemAlloc : public CBaseAllocator {
public:
    DeferredMemAlloc(DeferredScaler* scaler, HRESULT* phr);
    ~DeferredMemAlloc() override;

    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    void FreeAll();

    DeferredScaler* scaler_;
    BYTE* block_ = nullptr;
};
