// getVideo: the engine's picture pull. Trailer pictures first, then each
// picture of the hand-over slot, converted into the engine's planar
// format (resized and prefiltered when the options ask for it).

#include "DebugTrace.h"
#include "EncoderBinding.h"
#include "M2vEncoderFilter.h"

#include <uuids.h>
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"
#include "M2vTimingStatistics.h"
#include "YuvResize.h"

#include <string.h>

#include <vector>

namespace {

int g_RepeatFirstFieldCount;

// The bytes a picture of this subtype and size occupies in a sample; 0
// for a subtype the converters do not know.
LONGLONG PictureBytes(const GUID& sub, LONGLONG w, LONGLONG h)
{
    if (sub == MEDIASUBTYPE_YUY2 || sub == MEDIASUBTYPE_UYVY)
        return w * h * 2;
    if (sub == MEDIASUBTYPE_YV12 || sub == MEDIASUBTYPE_I420 || sub == MEDIASUBTYPE_IYUV)
        return w * h + 2 * ((w / 2) * (h / 2));
    if (sub == MEDIASUBTYPE_RGB24)
        return w * h * 3;
    if (sub == MEDIASUBTYPE_RGB32)
        return w * h * 4;
    if (sub == MEDIASUBTYPE_YUV420SE)
        return (w * h + 2 * ((w / 2) * (h / 2))) * 2;
    return 0;
}

// The resizer scales 4:2:0 chroma, half the luma's height. 4:2:2 chroma
// has the luma's height: scaled as the chroma of a picture twice as high,
// so it keeps the luma's geometry (crop bands included); that picture's
// luma goes to scratch planes.
void ResizeFullHeightChroma(int w, int h, int cw, int ch, uint16_t* const src[3], uint16_t* const dst[3], int mode)
{
    static std::vector<uint16_t> inLuma, outLuma;
    inLuma.resize(static_cast<size_t>(w) * h * 2 + 64);
    outLuma.resize(static_cast<size_t>(cw) * ch * 2 + 64);
    const MvxWord* from[3] = {inLuma.data(), src[1], src[2]};
    MvxWord* to[3] = {outLuma.data(), dst[1], dst[2]};
    qorvResizeYUV(w, 2 * h, cw, 2 * ch, from, to, mode);
}

}  // namespace

int __stdcall m2vEnc::getVideo(m2vEncParams* block, int picture, uint16_t** y, uint16_t** u, uint16_t** v)
{
    m2vEnc* self = Active();
    if (!self)
        return 1;
    const m2vOptions* o = M2vProcessOptions();
    if (o->pulldown) {
        DbgLog((LOG_TRACE, 1, "getVideo %d Pulldown", picture));
        block->pulldown = o->pulldown;
    } else {
        DbgLog((LOG_TRACE, 3, "getVideo %d", picture));
    }
    if (M2vTrailerCount() > 0) {
        DbgLog((LOG_TRACE, 3, "SendTrailer"));
        bool served = true;
        try {
            if (M2vTrailerSource() && qorvReadTrailer(reinterpret_cast<QorvTrailerCallback>(M2vTrailerSource()),
                                                      self->m_codedWidth, self->m_codedHeight, *y, *u, *v) == 0)
                return 1;
        } catch (...) {
            if (M2vMessageBox("Exception: Could not read trailer", "mp2vencode.ax", MB_OKCANCEL | MB_ICONEXCLAMATION) ==
                IDCANCEL)
                return 1;
            served = false;
        }
        if (served) {
            M2vTrailerTaken();
            return 0;
        }
    }
    uint16_t* engine[3] = {*y, *u, *v};
    m2vInputPin* in = self->m_pInputPin;

    // A picture in the slot comes before the end of the input: the last
    // picture is taken before the engine hears that no more come. Only the
    // end of the input or a stop of the graph ends the stream: a source that
    // pauses (a disc retrying a read, a skip) is waited for however long it
    // takes, as a stream ended early would pass for a complete one.
    HANDLE waits[2] = {self->m_evReceiveImage, self->m_evEndOfInput};
    const LONGLONG waitStart = M2vCounter();
    for (int waited = 1;; ++waited) {
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, 100);
        if (w == WAIT_OBJECT_0)
            break;
        if (w == WAIT_OBJECT_0 + 1) {
            DbgLog((LOG_TRACE, 1, "getVideo: end of input"));
            return 1;
        }
        if (self->StopRequested()) {
            DbgLog((LOG_TRACE, 0, "getVideo: Stop"));
            return 1;
        }
        if (waited % 10 == 0)
            DbgLog((LOG_TRACE, 1, "getVideo: Waiting for received image %d s", waited / 10));
    }
    M2vAddTiming(M2vTimed::Wait, waitStart);
    {
        CAutoLock q(&in->m_csQueue);
        if (in->m_FrameLengthQueue.empty()) {
            DbgLog((LOG_TRACE, 3, "frame length (getVideo) NONE"));
        } else {
            const LONG length = in->m_FrameLengthQueue.front();
            in->m_FrameLengthQueue.pop_front();
            DbgLog((LOG_TRACE, 3, "frame length (getVideo) %d", static_cast<int>(length)));
            if (o->frame_rate == 30000 || o->frame_rate == 29970) {
                if (length >= 490001 && length <= 509999) {
                    ++g_RepeatFirstFieldCount;
                    block->repeat_first_field = 1;
                    DbgLog((LOG_TRACE, 2, "repeat first field no %d at frame %d", g_RepeatFirstFieldCount, picture));
                } else {
                    block->repeat_first_field = 0;
                }
            }
        }
    }
    int result = 0;
    {
        CAutoLock s(&in->m_csSample);
        if (!self->m_pReceivedSample) {
            DbgLog((LOG_TRACE, 0, "getVideo: sample=0 (1)"));
            return 1;
        }
        const LONGLONG convertStart = M2vCounter();
        try {
            result = self->ConvertPicture(o->prefilter ? M2vPrefilterPlanes().plane : engine);
            if (result == 0 && o->prefilter) {
                qorvPreFilterYUV(self->m_codedHeight, self->m_codedWidth, M2vPrefilterPlanes().plane, engine);
                if (o->chroma422) {
                    // The stage takes 4:2:0 chroma; the lower half of 4:2:2
                    // chroma follows as it is.
                    const size_t half = static_cast<size_t>(self->m_codedWidth / 2) * (self->m_codedHeight / 2);
                    const size_t all = static_cast<size_t>(self->m_codedWidth / 2) * self->m_codedHeight;
                    for (int p = 1; p < 3; ++p)
                        memcpy(engine[p] + half, M2vPrefilterPlanes().plane[p] + half, (all - half) * 2);
                }
            }
        } catch (...) {
            DbgLog((LOG_TRACE, 0, "Unknown Exception (2) in getVideo"));
            result = 1;
            SetEvent(self->m_evStopEncoding);
        }
        if (result == 0)
            M2vAddTiming(M2vTimed::Convert, convertStart);
        self->m_pReceivedSample->Release();
        self->m_pReceivedSample = nullptr;
    }
    if (BoundEncoder().version >= 5000) {
        block->dropped_frames = self->m_DroppedFrames;
        DbgLog((LOG_TRACE, 2, "returning dropped_frames %d", self->m_DroppedFrames));
    }
    DbgLog((LOG_LOCKING, 3, "getVideo: reset ReceiveImage"));
    ResetEvent(self->m_evReceiveImage);
    DbgLog((LOG_LOCKING, 3, "getVideo: set EncoderHasImage"));
    SetEvent(self->m_evEncoderHasImage);
    return result;
}

int m2vEnc::ConvertPicture(uint16_t* const planes[3])
{
    IMediaSample* sample = m_pReceivedSample;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return 1;
    return M2vConvertInput(*m_pInputPin->CurrentMediaType().Subtype(), m_bmiInput, data, sample->GetSize(),
                           m_codedWidth, m_codedHeight, planes);
}

int M2vConvertInput(GUID sub, const BITMAPINFOHEADER& bmi, const BYTE* data, LONG size, int cw, int ch,
                    uint16_t* const planes[3])
{
    const m2vOptions* o = M2vProcessOptions();
    const int w = bmi.biWidth, h = bmi.biHeight;
    if (!data || w < 1 || h < 1)
        return 1;
    if (bmi.biBitCount == 32 && size < static_cast<LONGLONG>(w) * h * 4) {
        DbgLog((LOG_TRACE, 1, "ReceivedSample Size differes from bitmapSize, override=24 bits?"));
        sub = MEDIASUBTYPE_RGB24;
    }
    // A buffer short of its picture is refused rather than read past.
    const LONGLONG need = PictureBytes(sub, w, h);
    const bool resize = w != cw || h != ch;
    int r = 1;
    // A picture of another size than the engine's is only taken resized.
    if (need > 0 && size >= need && (!resize || o->resize)) {
        if (resize) {
            M2vPlaneSet& rp = M2vResizePlanes();
            r = qorvConvertToYUV(sub, o->chroma422, o->interlaced, w, h, data, rp.plane[0], rp.plane[1], rp.plane[2],
                                 1);
            if (r == 0) {
                qorvResizeYUV(w, h, cw, ch, rp.plane, planes, o->resize);
                if (o->chroma422)
                    ResizeFullHeightChroma(w, h, cw, ch, rp.plane, planes, o->resize);
            }
        } else {
            r = qorvConvertToYUV(sub, o->chroma422, o->interlaced, w, h, data, planes[0], planes[1], planes[2], 1);
        }
    }
    if (r != 0) {
        DbgLog((LOG_ERROR, 0, "could not convert bitmap format"));
        return 1;
    }
    return 0;
}
