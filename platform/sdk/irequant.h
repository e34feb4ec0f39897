// The MPEG video requantiser filter as its users see it: its class id and
// IRequantQuality, whose first method sets the share of the input the
// output keeps.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {CAC93FD1-0BFF-4297-AB15-BC1A7648C38D}
DEFINE_GUID(CLSID_MpegRequant, 0xCAC93FD1, 0x0BFF, 0x4297, 0xAB, 0x15, 0xBC, 0x1A, 0x76, 0x48, 0xC3, 0x8D);
// {EB61CA48-47EC-4F77-A34E-13B9D1CC798E}
DEFINE_GUID(IID_IRequantQuality, 0xEB61CA48, 0x47EC, 0x4F77, 0xA3, 0x4E, 0x13, 0xB9, 0xD1, 0xCC, 0x79, 0x8E);

MIDL_INTERFACE("EB61CA48-47EC-4F77-A34E-13B9D1CC798E")
IRequantQuality : public IUnknown
{
public:
    // Percent of the input to keep: 100 and above pass the stream as it
    // is; below, from the next picture on, the output stays within that
    // share. E_INVALIDARG for 0 and below.
    virtual HRESULT STDMETHODCALLTYPE SetQuality(int percent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(int* percent) = 0;
};

// The share a size factor asks for: a factor below 1 (the target is larger
// than the source) keeps everything; otherwise the whole percent of
// 100 / factor. 1.25 keeps 80 %, 3.0 keeps 33 %.
inline int RequantQualityForFactor(double factor)
{
    if (!(factor >= 1.0))
        factor = 1.0;
    return static_cast<int>(100.0 / factor);
}
