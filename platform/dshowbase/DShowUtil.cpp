#include "DShowUtil.h"

#include <cstddef>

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
        info.pFilter->Release();
    }
    return clsid;
}
