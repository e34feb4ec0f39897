// The stand-in for the platform's MPEG video decoder (CLSID_CMpegVideoCodec):
// MPEG-1 video as a splitter hands it out (MEDIASUBTYPE_MPEG1Payload, the
// elementary stream in pieces of any size, the sequence header in the
// MPEG1VIDEOINFO block) in, bottom-up RGB24 pictures of the stream's size
// out. The pieces are framed into pictures by libavcodec's parser; every
// decoded picture goes out stamped one frame period after the one before,
// counted from the first stamp of the segment. Wine's decoder of this class
// reads through the machine's GStreamer plug-ins, which may lack MPEG video.
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include "AvPictureDecoder.h"

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;

// Pieces of an MPEG-1 video elementary stream framed into whole pictures
// by libavcodec's parser.
class CMpeg1Framer {
public:
    CMpeg1Framer();
    ~CMpeg1Framer();
    CMpeg1Framer(const CMpeg1Framer&) = delete;
    CMpeg1Framer& operator=(const CMpeg1Framer&) = delete;
    bool IsValid() const { return m_parser && m_codec; }
    // Takes what it needs of the piece (moving data on, length down) and
    // sets *picture to a whole picture when one ends there (else null).
    // False when the parser gives up on the piece.
    bool Next(const uint8_t*& data, long& length, const uint8_t** picture, int* pictureLength);
    // The picture the parser still holds at the end of the stream, if any.
    bool Flush(const uint8_t** picture, int* pictureLength);
    // Forgets a picture begun, as after a seek.
    void Reset();

private:
    AVCodecContext* m_codec = nullptr;
    AVCodecParserContext* m_parser = nullptr;
    std::vector<uint8_t> m_padded;  // the piece with the zeros the parser may read beyond it
};

class CMpeg1VideoDecoder : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CMpeg1VideoDecoder() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // Pictures delivered and dropped as damaged since streaming started.
    long Pictures() const { return static_cast<long>(m_pictures); }
    long DamagedPictures() const { return m_damaged; }

private:
    CMpeg1VideoDecoder(LPUNKNOWN outer, HRESULT* phr);
    // Decodes one framed picture and delivers what comes out.
    HRESULT DecodePicture(const uint8_t* data, int length);
    void ResetTiming();

    CAvPictureDecoder m_decoder;
    std::unique_ptr<CMpeg1Framer> m_framer;  // while streaming
    bool m_haveBase = false;
    REFERENCE_TIME m_base = 0;  // stamp of the segment's first picture
    LONGLONG m_pictures = 0;    // delivered since the base
    long m_damaged = 0;
};
