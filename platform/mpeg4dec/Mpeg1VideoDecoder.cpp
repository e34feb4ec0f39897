/*
 * Pieces of an MPEG-1 stream come in through Receive, CMpeg1Framer joins or cuts them into whole
 * pictures, and DecodePicture decodes each into an RGB24 output sample. Output times are not taken
 * from each piece: the first timed sample gives a base, and pictures are counted from there at the
 * format's frame period. Base and count are reset together at start, new segment and flush. The
 * framer exists only while streaming, and Receive refuses samples without it. Sizes are read
 * through VideoHeader, which bounds them, so the code after it can rely on the range.
 */
#include "Mpeg1VideoDecoder.h"

#include "AskBuffers.h"
#include "Rgb24VideoType.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The picture header of an MPEG-1 video or RGB format block; null when it
// is none or its picture size is out of reason.
const VIDEOINFOHEADER* VideoHeader(const CMediaType& mt)
{
    // The MPEG-1 format block begins with a VIDEOINFOHEADER, so one cast serves both kinds.
    const GUID& format = *mt.FormatType();
    if ((format != FORMAT_MPEGVideo && format != FORMAT_VideoInfo) || mt.FormatLength() < sizeof(VIDEOINFOHEADER) ||
        !mt.Format())
        return nullptr;
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
    // A negative height marks a top-down picture; only its size matters for the range.
    const LONG height = std::labs(vih->bmiHeader.biHeight);
    if (vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biWidth > 4096 || height == 0 || height > 4096)
        return nullptr;
    return vih;
}

// A frame period of 0 or out of reason counts as PAL's.
REFERENCE_TIME FramePeriod(const VIDEOINFOHEADER* vih)
{
    // Periods are in units of 100 ns, so the accepted range runs from 250 pictures a second to
    // one, and 400000 is 25 a second. A null header gets that value too.
    return vih && vih->AvgTimePerFrame >= 40000 && vih->AvgTimePerFrame <= 10000000 ? vih->AvgTimePerFrame : 400000;
}

}  // namespace

// The context is made without a codec and is never opened here; it only goes along to the parser
// calls. Either allocation may fail, which is why StartStreaming asks IsValid before using the
// framer.
CMpeg1Framer::CMpeg1Framer()
    : m_codec(avcodec_alloc_context3(nullptr)), m_parser(av_parser_init(AV_CODEC_ID_MPEG1VIDEO))
{}

CMpeg1Framer::~CMpeg1Framer()
{
    if (m_parser)
        av_parser_close(m_parser);
    avcodec_free_context(&m_codec);
}

void CMpeg1Framer::Reset()
{
    // A fresh parser is how the bytes of a half-gathered picture are forgotten; the context is
    // kept.
    if (m_parser)
        av_parser_close(m_parser);
    m_parser = av_parser_init(AV_CODEC_ID_MPEG1VIDEO);
}

// One call gives at most one picture and moves data and length past the bytes it used, so the
// caller repeats it until length is 0. True with a null picture means that more bytes are needed.
// The picture points into memory of the parser or of m_padded, so it must be used before the next
// call.
bool CMpeg1Framer::Next(const uint8_t*& data, long& length, const uint8_t** picture, int* pictureLength)
{
    *picture = nullptr;
    *pictureLength = 0;
    if (!IsValid())
        return false;
    // The parser reads up to its padding beyond the piece's end.
    m_padded.assign(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(m_padded.data(), data, static_cast<size_t>(length));
    uint8_t* out = nullptr;
    const int used = av_parser_parse2(m_parser, m_codec, &out, pictureLength, m_padded.data(), length, AV_NOPTS_VALUE,
                                      AV_NOPTS_VALUE, 0);
    // On this path data and length have not moved, so the caller has to give up the piece instead
    // of trying again.
    if (used < 0)
        return false;
    data += used;
    length -= used;
    if (*pictureLength > 0)
        *picture = out;
    return true;
}

bool CMpeg1Framer::Flush(const uint8_t** picture, int* pictureLength)
{
    *picture = nullptr;
    *pictureLength = 0;
    if (!IsValid())
        return false;
    uint8_t* out = nullptr;
    // The parser sees the end of a picture only where the next one begins, so the last picture of
    // a stream stays inside until empty input signals the end.
    if (av_parser_parse2(m_parser, m_codec, &out, pictureLength, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0) < 0)
        return false;
    if (*pictureLength > 0)
        *picture = out;
    return *picture != nullptr;
}

CUnknown* WINAPI CMpeg1VideoDecoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CMpeg1VideoDecoder* decoder = new (std::nothrow) CMpeg1VideoDecoder(outer, phr);
    if (!decoder && phr)
        *phr = E_OUTOFMEMORY;
    return decoder;
}

CMpeg1VideoDecoder::CMpeg1VideoDecoder(LPUNKNOWN outer, HRESULT*)
    : CTransformFilter("MPEG Video Decoder", outer, CLSID_CMpegVideoCodec), m_decoder(AV_CODEC_ID_MPEG1VIDEO)
{}

CMpeg1VideoDecoder::~CMpeg1VideoDecoder() = default;

HRESULT CMpeg1VideoDecoder::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_Video || *mtIn->Subtype() != MEDIASUBTYPE_MPEG1Payload ||
        *mtIn->FormatType() != FORMAT_MPEGVideo || !VideoHeader(*mtIn))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpeg1VideoDecoder::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    const VIDEOINFOHEADER* source = VideoHeader(m_pInput->CurrentMediaType());
    if (!source)
        return E_UNEXPECTED;
    return SetRgb24VideoType(mt, source->bmiHeader.biWidth, std::labs(source->bmiHeader.biHeight), FramePeriod(source));
}

HRESULT CMpeg1VideoDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (*mtOut->Type() != MEDIATYPE_Video || *mtOut->Subtype() != MEDIASUBTYPE_RGB24 ||
        *mtOut->FormatType() != FORMAT_VideoInfo)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const VIDEOINFOHEADER* out = VideoHeader(*mtOut);
    // This is not null, because CheckInputType has already passed mtIn through VideoHeader.
    const VIDEOINFOHEADER* in = VideoHeader(*mtIn);
    // The renderer may ask for its own stride; the picture stays the stream's.
    if (!out || out->bmiHeader.biWidth < in->bmiHeader.biWidth ||
        std::labs(out->bmiHeader.biHeight) != std::labs(in->bmiHeader.biHeight))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpeg1VideoDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    const VIDEOINFOHEADER* out = VideoHeader(m_pOutput->CurrentMediaType());
    if (!out)
        return E_UNEXPECTED;
    // The size follows the output type, whose width may exceed the picture's when the renderer
    // asked for a longer stride.
    return AskBuffers(allocator, request, 2, Rgb24Bytes(out->bmiHeader.biWidth, out->bmiHeader.biHeight));
}

HRESULT CMpeg1VideoDecoder::StartStreaming()
{
    // The sequence header the splitter found opens the decoder.
    const CMediaType& in = m_pInput->CurrentMediaType();
    const MPEG1VIDEOINFO* info = reinterpret_cast<const MPEG1VIDEOINFO*>(in.Format());
    const size_t fixed = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
    // The header bytes are a variable tail, so the length is measured from their offset and not
    // from the structure's size. The first comparison must come before the subtraction, which is
    // unsigned and would wrap for a shorter block.
    if (info && in.FormatLength() >= fixed && info->cbSequenceHeader <= in.FormatLength() - fixed)
        m_decoder.SetExtraData(info->bSequenceHeader, info->cbSequenceHeader);
    m_framer.reset(new (std::nothrow) CMpeg1Framer);
    if (!m_framer || !m_framer->IsValid()) {
        m_framer.reset();
        return E_OUTOFMEMORY;
    }
    m_damaged = 0;
    ResetTiming();
    return CTransformFilter::StartStreaming();
}

HRESULT CMpeg1VideoDecoder::StopStreaming()
{
    m_framer.reset();
    return CTransformFilter::StopStreaming();
}

void CMpeg1VideoDecoder::ResetTiming()
{
    m_haveBase = false;
    m_base = 0;
    m_pictures = 0;
}

HRESULT CMpeg1VideoDecoder::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // The times of a new segment have no relation to the old count, so the next timed sample sets
    // the base again.
    ResetTiming();
    return CTransformFilter::NewSegment(start, stop, rate);
}

HRESULT CMpeg1VideoDecoder::EndFlush()
{
    // Decoder, framer and timing are cleared together; otherwise pictures after a seek could build
    // on data or times from before it.
    m_decoder.Reset();
    if (m_framer)
        m_framer->Reset();
    ResetTiming();
    return CTransformFilter::EndFlush();
}

HRESULT CMpeg1VideoDecoder::Receive(IMediaSample* sample)
{
    if (!m_framer)
        return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const uint8_t* at = data;
    long length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    // Only the first timed sample after a reset counts, and later stamps are ignored.
    if (!m_haveBase && SUCCEEDED(sample->GetTime(&start, &stop))) {
        m_base = start;
        m_haveBase = true;
    }
    while (length > 0) {
        const uint8_t* picture = nullptr;
        int pictureLength = 0;
        if (!m_framer->Next(at, length, &picture, &pictureLength))
            return S_OK;  // the parser gave up on this piece; the next may do
        if (picture) {
            const HRESULT hr = DecodePicture(picture, pictureLength);
            // This also ends the loop on S_FALSE from downstream, and the rest of the piece is
            // dropped.
            if (hr != S_OK)
                return hr;
        }
    }
    return S_OK;
}

HRESULT CMpeg1VideoDecoder::EndOfStream()
{
    const uint8_t* picture = nullptr;
    int pictureLength = 0;
    // The result is ignored so that the end of stream is passed on even when this last picture
    // fails.
    if (m_framer && m_framer->Flush(&picture, &pictureLength))
        DecodePicture(picture, pictureLength);
    return CTransformFilter::EndOfStream();
}

HRESULT CMpeg1VideoDecoder::DecodePicture(const uint8_t* data, int length)
{
    const VIDEOINFOHEADER* out = VideoHeader(m_pOutput->CurrentMediaType());
    if (!out)
        return E_UNEXPECTED;
    IMediaSample* delivery = nullptr;
    // The buffer is fetched before decoding because the decoder writes straight into it. When no
    // picture comes out, it is released without being delivered.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&delivery, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* target = nullptr;
    const long bytes = Rgb24Bytes(out->bmiHeader.biWidth, out->bmiHeader.biHeight);
    // The size has to be checked before the decoder writes, since the buffer received may be
    // smaller than the current type needs.
    if (FAILED(delivery->GetPointer(&target)) || delivery->GetSize() < bytes) {
        delivery->Release();
        return E_FAIL;
    }
    const CAvPictureDecoder::Result result = m_decoder.Decode(
        data, static_cast<size_t>(length), target, out->bmiHeader.biWidth, std::labs(out->bmiHeader.biHeight));
    // A damaged picture is counted but is no error for the caller: hr stays S_OK and the stream
    // goes on.
    if (result == CAvPictureDecoder::Damaged)
        ++m_damaged;
    hr = S_OK;
    if (result == CAvPictureDecoder::Picture) {
        const REFERENCE_TIME period = FramePeriod(VideoHeader(m_pInput->CurrentMediaType()));
        // With a base of 0 and a period of 400000, the fourth picture finds m_pictures at 3 and
        // runs from 1200000 to 1600000. Input that gives no picture does not advance the count.
        REFERENCE_TIME start = m_base + m_pictures * period;
        REFERENCE_TIME stop = start + period;
        delivery->SetTime(&start, &stop);
        delivery->SetSyncPoint(TRUE);
        delivery->SetActualDataLength(bytes);
        ++m_pictures;
        hr = m_pOutput->Deliver(delivery);
    }
    // Deliver leaves this reference with the caller, so it is released whether or not the sample
    // was sent.
    delivery->Release();
    return hr;
}
