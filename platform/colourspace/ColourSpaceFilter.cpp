/*
 * Agrees on uncompressed video types between the two pins and turns each input sample into an RGB
 * frame of the same size. The type checks and the offered types rest on DescribeVideoFrame, which
 * yields a layout for a media type. StartStreaming stores the layouts of both connected types and
 * opens the converter with them; Transform relies on that state for its size checks and conversion
 * until StopStreaming closes the converter.
 */
#include "ColourSpaceFilter.h"

#include <dvdmedia.h>
#include <uuids.h>

namespace {

// The order is the order of offer in GetMediaType, and the same list decides what CheckTransform
// accepts as output.
const GUID* const kOutputs[] = {&MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555};

bool IsOutputSubtype(const GUID& subtype)
{
    for (const GUID* g : kOutputs)
        if (IsEqualGUID(*g, subtype))
            return true;
    return false;
}

}  // namespace

ColourSpaceFilter::ColourSpaceFilter(LPUNKNOWN outer)
    : CTransformFilter(NAME("Color Space Converter"), outer, CLSID_Colour)
{}

HRESULT ColourSpaceFilter::CheckInputType(const CMediaType* mtIn)
{
    VideoFrameLayout l;
    // PixelFormatOf answers -1 for a subtype the converter has no format for, so a describable
    // frame alone is not enough.
    return DescribeVideoFrame(mtIn, &l) && FrameConverter::PixelFormatOf(mtIn->subtype) >= 0 ? S_OK
                                                                                             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ColourSpaceFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    VideoFrameLayout in, out;
    if (!DescribeVideoFrame(mtIn, &in) || !DescribeVideoFrame(mtOut, &out) || !IsOutputSubtype(mtOut->subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The converter does not scale, so 640x480 in needs 640x480 out. Row order is not compared, as
    // either layout may be bottom-up.
    return in.width == out.width && in.height == out.height ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ColourSpaceFilter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    // Four subtypes make positions 0 to 3 valid; position 4 ends the enumeration.
    if (iPosition >= static_cast<int>(sizeof kOutputs / sizeof kOutputs[0]))
        return VFW_S_NO_MORE_ITEMS;
    const CMediaType& in = InputPin()->CurrentMediaType();
    VideoFrameLayout l;
    if (!DescribeVideoFrame(&in, &l))
        return E_UNEXPECTED;
    *pMediaType = MakeVideoInfoType(*kOutputs[iPosition], l.width, l.height, AvgTimePerFrameOf(&in));
    return S_OK;
}

HRESULT ColourSpaceFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    VideoFrameLayout out;
    if (!DescribeVideoFrame(&OutputPin()->CurrentMediaType(), &out))
        return E_UNEXPECTED;
    return SetBufferSize(pAllocator, pprop, out.frameBytes);
}

HRESULT ColourSpaceFilter::StartStreaming()
{
    if (!DescribeVideoFrame(&InputPin()->CurrentMediaType(), &m_in) ||
        !DescribeVideoFrame(&OutputPin()->CurrentMediaType(), &m_out) || !m_converter.Open(m_in, m_out))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT ColourSpaceFilter::StopStreaming()
{
    // Once closed, IsOpen is false and Transform answers E_UNEXPECTED until streaming starts
    // again.
    m_converter.Close();
    return S_OK;
}

HRESULT ColourSpaceFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (!m_converter.IsOpen() || FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)))
        return E_UNEXPECTED;
    // A short frame is damaged input: dropped rather than read past its end.
    if (pIn->GetActualDataLength() < m_in.frameBytes || pOut->GetSize() < m_out.frameBytes)
        return S_FALSE;
    m_converter.Convert(src, dst);
    // The output buffer may be larger than the picture, so the sample's length is set to the
    // frame's own bytes.
    pOut->SetActualDataLength(m_out.frameBytes);
    return S_OK;
}
