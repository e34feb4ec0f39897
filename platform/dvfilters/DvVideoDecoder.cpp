/*
 * Turns DV frames into RGB24 pictures whose size follows from the connected input's format.
 * InputSize is the common source of that size: GetMediaType offers it, CheckTransform holds a
 * proposed output type against it and Transform decodes to it. The input therefore has to be
 * connected before an output type can be offered.
 */
#include "DvVideoDecoder.h"

#include "AskBuffers.h"
#include "Rgb24VideoType.h"
#include "DvClassIds.h"

CUnknown* WINAPI CDvVideoDecoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CDvVideoDecoder* decoder = new (std::nothrow) CDvVideoDecoder(outer, phr);
    if (!decoder && phr)
        *phr = E_OUTOFMEMORY;
    return decoder;
}

CDvVideoDecoder::CDvVideoDecoder(LPUNKNOWN outer, HRESULT*) : CTransformFilter("DV Video Decoder", outer, CLSID_DVVidDec)
{
}

HRESULT CDvVideoDecoder::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const GUID& subtype = *mtIn->Subtype();
    if (subtype != MEDIASUBTYPE_dvsd && subtype.Data1 != MAKEFOURCC('D', 'V', 'S', 'D'))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

SIZE CDvVideoDecoder::InputSize() const
{
    // PAL is the default: a missing or short VIDEOINFOHEADER, or a height other than 480, leaves
    // 576 lines.
    SIZE size = {720, 576};
    const CMediaType& mt = const_cast<CDvVideoDecoder*>(this)->m_pInput->CurrentMediaType();
    if (*mt.FormatType() == FORMAT_VideoInfo && mt.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
        if (vih->bmiHeader.biHeight == 480)
            size.cy = 480;
    }
    return size;
}

HRESULT CDvVideoDecoder::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    const SIZE size = InputSize();
    // Stays 0 when the input's format block carries no frame duration.
    REFERENCE_TIME frameTime = 0;
    const CMediaType& in = m_pInput->CurrentMediaType();
    if (*in.FormatType() == FORMAT_VideoInfo && in.FormatLength() >= sizeof(VIDEOINFOHEADER))
        frameTime = reinterpret_cast<const VIDEOINFOHEADER*>(in.Format())->AvgTimePerFrame;
    return SetRgb24VideoType(mt, size.cx, size.cy, frameTime);
}

HRESULT CDvVideoDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Format type and length are tested before the block is read as a VIDEOINFOHEADER below; a
    // shorter block would be read past its end.
    if (*mtOut->Type() != MEDIATYPE_Video || *mtOut->Subtype() != MEDIASUBTYPE_RGB24 ||
        *mtOut->FormatType() != FORMAT_VideoInfo || mtOut->FormatLength() < sizeof(VIDEOINFOHEADER))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mtOut->Format());
    const SIZE size = InputSize();
    // The renderer may ask for its own stride; the picture stays the frame's.
    if (vih->bmiHeader.biWidth < size.cx || (vih->bmiHeader.biHeight != size.cy && vih->bmiHeader.biHeight != -size.cy))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CDvVideoDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    // A type without a sample size gets room for the larger PAL picture, 720 × 576 × 3 = 1,244,160
    // bytes; an NTSC one needs 1,036,800.
    const long size = static_cast<long>(mt.GetSampleSize() ? mt.GetSampleSize() : 720 * 576 * 3);
    return AskBuffers(allocator, request, 2, size);
}

HRESULT CDvVideoDecoder::Transform(IMediaSample* in, IMediaSample* out)
{
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target)))
        return E_FAIL;
    const SIZE size = InputSize();
    const long bytes = Rgb24Bytes(size.cx, size.cy);
    // Decode is told the picture size but not the size of the target buffer, so the room has to be
    // checked before it writes.
    if (out->GetSize() < bytes)
        return E_FAIL;
    if (!m_decoder.Decode(source, static_cast<size_t>(in->GetActualDataLength()), target, size.cx, size.cy))
        return S_FALSE;  // a damaged frame is dropped
    // The full picture size, whatever the length of the compressed frame. A row of 720 pixels is
    // 2,160 bytes, already a multiple of four, so it needs no padding.
    out->SetActualDataLength(bytes);
    out->SetSyncPoint(TRUE);
    return S_OK;
}
