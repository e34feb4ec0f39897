/*
 * Decodes MPEG-4 video samples into RGB24 pictures inside the DirectShow transform filter base
 * class. The input type's format block drives the set-up: its picture header decides whether the
 * type is accepted, gives the size offered for output, and carries the stream header handed to the
 * decoder when streaming starts. Buffers and decoded pictures then follow the connected output
 * type, whose rows may be wider than the stream's. Samples go one at a time through Transform,
 * which either fills the output or has the base class deliver nothing for that sample.
 */
#include "Mpeg4VideoDecoder.h"

#include "AskBuffers.h"
#include "Mpeg4ClassIds.h"
#include "Rgb24VideoType.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <cstdlib>
#include <new>

namespace {

// The picture header of a video format block; null when it is none or
// its picture size is out of reason.
const BITMAPINFOHEADER* PictureHeader(const CMediaType& mt)
{
    // The length is checked before the block is read as a VIDEOINFOHEADER, so a short block is
    // refused rather than read past its end.
    if (*mt.FormatType() != FORMAT_VideoInfo || mt.FormatLength() < sizeof(VIDEOINFOHEADER) || !mt.Format())
        return nullptr;
    const BITMAPINFOHEADER* bih = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format())->bmiHeader;
    // A negative height marks a top-down picture, so only its magnitude is checked. At the 8192
    // limit, 8192 x 8192 x 3 = 201,326,592 bytes still fits a 32-bit long.
    const LONG height = std::labs(bih->biHeight);
    if (bih->biWidth <= 0 || bih->biWidth > 8192 || height == 0 || height > 8192)
        return nullptr;
    return bih;
}

}  // namespace

CUnknown* WINAPI CMpeg4VideoDecoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CMpeg4VideoDecoder* decoder = new (std::nothrow) CMpeg4VideoDecoder(outer, phr);
    if (!decoder && phr)
        *phr = E_OUTOFMEMORY;
    return decoder;
}

CMpeg4VideoDecoder::CMpeg4VideoDecoder(LPUNKNOWN outer, HRESULT*)
    : CTransformFilter("MPEG-4 Video Decoder", outer, CLSID_Mpeg4VideoDecoderStandIn), m_decoder(AV_CODEC_ID_MPEG4)
{
}

HRESULT CMpeg4VideoDecoder::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_Video || !IsMpeg4Subtype(*mtIn->Subtype()) || !PictureHeader(*mtIn))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpeg4VideoDecoder::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    const BITMAPINFOHEADER* source = PictureHeader(in);
    if (!source)
        return E_UNEXPECTED;
    return SetRgb24VideoType(mt, source->biWidth, std::labs(source->biHeight),
                             reinterpret_cast<const VIDEOINFOHEADER*>(in.Format())->AvgTimePerFrame);
}

HRESULT CMpeg4VideoDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    // Passing this check also guarantees that the input has a picture header, so the pointer
    // fetched from mtIn below needs no null test.
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (*mtOut->Type() != MEDIATYPE_Video || *mtOut->Subtype() != MEDIASUBTYPE_RGB24)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* out = PictureHeader(*mtOut);
    const BITMAPINFOHEADER* in = PictureHeader(*mtIn);
    // The renderer may ask for its own stride; the picture stays the stream's.
    if (!out || out->biWidth < in->biWidth || std::labs(out->biHeight) != std::labs(in->biHeight))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpeg4VideoDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    const BITMAPINFOHEADER* out = PictureHeader(mt);
    if (!out)
        return E_UNEXPECTED;
    // Sized from the output type, so a wider stride asked for by the renderer is included.
    const long size = Rgb24Bytes(out->biWidth, out->biHeight);
    return AskBuffers(allocator, request, 2, size);
}

HRESULT CMpeg4VideoDecoder::StartStreaming()
{
    // The VOL header that AVI files carry behind the picture header.
    const CMediaType& in = m_pInput->CurrentMediaType();
    const BITMAPINFOHEADER* bih = PictureHeader(in);
    const BYTE* format = in.Format();
    const size_t headerAt = reinterpret_cast<const BYTE*>(bih) - format;
    size_t extra = 0;
    // biSize counts the header and the bytes behind it: 68 gives 28 extra bytes. They are used
    // only if the format block really holds them; otherwise the decoder starts with none.
    if (bih && bih->biSize > sizeof(BITMAPINFOHEADER) && headerAt + bih->biSize <= in.FormatLength())
        extra = bih->biSize - sizeof(BITMAPINFOHEADER);
    m_decoder.SetExtraData(extra ? reinterpret_cast<const uint8_t*>(bih + 1) : nullptr, extra);
    m_damaged = 0;
    return CTransformFilter::StartStreaming();
}

HRESULT CMpeg4VideoDecoder::EndFlush()
{
    m_decoder.Reset();
    return CTransformFilter::EndFlush();
}

HRESULT CMpeg4VideoDecoder::Transform(IMediaSample* in, IMediaSample* out)
{
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target)))
        return E_FAIL;
    const BITMAPINFOHEADER* picture = PictureHeader(m_pOutput->CurrentMediaType());
    if (!picture)
        return E_UNEXPECTED;
    const long bytes = Rgb24Bytes(picture->biWidth, picture->biHeight);
    // Checked before decoding, because the decoder writes straight into this buffer.
    if (out->GetSize() < bytes)
        return E_FAIL;
    const long length = in->GetActualDataLength();
    // S_FALSE tells the base class to deliver nothing and carry on; a failure code would stop the
    // stream.
    if (length <= 0)
        return S_FALSE;  // an empty chunk: a dropped frame of the AVI
    switch (m_decoder.Decode(source, static_cast<size_t>(length), target, picture->biWidth,
                             std::labs(picture->biHeight))) {
    case CAvPictureDecoder::Picture:
        break;
    case CAvPictureDecoder::Damaged:
        ++m_damaged;
        return S_FALSE;
    default:
        return S_FALSE;
    }
    out->SetActualDataLength(bytes);
    // Each RGB picture is complete in itself, whatever kind of coded picture it came from.
    out->SetSyncPoint(TRUE);
    return S_OK;
}
