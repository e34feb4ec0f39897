/*
 * Stateless helpers for filters that raise an allocator request to a minimum size, build a
 * one-page property list, locate the bitmap header in a format block and read the class id behind
 * a pin.
 */
#include "DShowUtil.h"

#include <cstddef>

HRESULT SetBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp, long size)
{
    if (pProp->cBuffers < 1)
        pProp->cBuffers = 1;
    if (pProp->cbBuffer < size)
        pProp->cbBuffer = size;
    if (pProp->cbAlign < 1)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may accept the request yet settle on less, so the size it reports decides.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT GetSinglePage(CAUUID* pPages, REFCLSID page)
{
    if (!pPages)
        return E_POINTER;
    pPages->cElems = 1;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) {
        // A failed call must not leave a count of one beside a null array.
        pPages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pPages->pElems[0] = page;
    return S_OK;
}

BITMAPINFOHEADER* GetBitmapHeader(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt || !pmt->pbFormat)
        return nullptr;
    size_t offset;
    if (pmt->formattype == FORMAT_VideoInfo || pmt->formattype == FORMAT_MPEGVideo)
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    else if (pmt->formattype == FORMAT_VideoInfo2 || pmt->formattype == FORMAT_MPEG2Video)
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    else
        return nullptr;
    // The whole header has to fit: 48 + 40 = 88 bytes for the first layout, 72 + 40 = 112 for the
    // second.
    if (pmt->cbFormat < offset + sizeof(BITMAPINFOHEADER))
        return nullptr;
    return reinterpret_cast<BITMAPINFOHEADER*>(pmt->pbFormat + offset);
}

CLSID GetPinFilterClassId(IPin* pPin)
{
    CLSID clsid = GUID_NULL;
    if (!pPin)
        return clsid;
    PIN_INFO info = {};
    if (FAILED(pPin->QueryPinInfo(&info)))
        return clsid;
    if (info.pFilter) {
        if (FAILED(info.pFilter->GetClassID(&clsid)))
            clsid = GUID_NULL;
        // QueryPinInfo returned the filter with a reference added, which is given back here.
        info.pFilter->Release();
    }
    return clsid;
}
