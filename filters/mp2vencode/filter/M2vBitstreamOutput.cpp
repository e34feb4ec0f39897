// writeBitstream: the engine's stream push, cut into output samples of at
// most 32,760 bytes, each stamped with the oldest picture not yet written;
// or, for a receiver that stores samples as frames, one picture a sample.
#include <string.h>

#include "DebugTrace.h"
#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vTimingStatistics.h"

namespace {

// The first picture header of the bytes codes an intra picture.
bool IsIntraPicture(const BYTE* p, LONGLONG n)
{
    // After the start code 00 00 01 00 come ten bits of temporal reference and then three bits of
    // picture type, which puts the type in bits 5..3 of the sixth byte. 0x08 there gives 1, intra;
    // 0x10 gives 2, predicted. The loop bound keeps that sixth byte inside the data.
    for (LONGLONG i = 0; i + 5 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0)
            return ((p[i + 5] >> 3) & 7) == 1;
    return false;
}

}  // namespace

// Runs on the encoder thread. Returns size * count when the bytes were delivered, gathered or
// dropped for want of a connection, and 0 when there is no active filter, the arguments are empty,
// a stop was requested or no usable sample was obtained.
int __stdcall m2vEnc::writeBitstream(void* bitBuffer, const void* data, int size, int count)
{
    m2vEnc* self = Active();
    if (!self || size <= 0 || count <= 0 || !data)
        return 0;
    const int taken = size * count;
    // Without a receiver the bytes count as taken, so the engine carries on as if they had been
    // written.
    if (!self->m_pOutputPin->IsConnected()) {
        DbgLog((LOG_TRACE, 3, "write: output not connected"));
        return taken;
    }
    CAutoLock lock(&self->m_csReceive);
    DbgLog((LOG_TRACE, 5, "writeBitstream"));
    const LONGLONG started = M2vCounter();
    const LONGLONG total = static_cast<LONGLONG>(size) * count;
    const BYTE* p = static_cast<const BYTE*>(data);
    if (total >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB3)
        DbgLog((LOG_TRACE, 1, "write: sequence_header found (GOP)"));
    bool newFrame = true;
    const mpv2BitBuffer* bb = static_cast<const mpv2BitBuffer*>(bitBuffer);
    // A push of exactly the buffer's capacity (four bytes a word) means the buffer filled up in
    // mid-picture, so the picture's time record must stay queued for the pieces still to come. In
    // buffer modes 0 and 1 each push counts as the end of a picture.
    if (M2vSettings().bufferMode > 1 && bb && total == 4LL * bb->capacityWords) {
        DbgLog((LOG_TRACE, 2, "write buffer full - no new frame"));
        newFrame = false;
    }
    // Elements larger than a sample are cut by bytes.
    LONGLONG element = size, remaining = count;
    LONGLONG sampleSize = self->m_cbOutSample;
    const bool framed = self->m_pOutputPin->PictureFramed();
    if (framed) {
        // The pieces of a picture gather until its last one: then the whole
        // picture goes out as one sample with the picture's own times.
        self->m_picture.insert(self->m_picture.end(), p, p + total);
        if (!newFrame)
            return taken;
        p = self->m_picture.data();
        element = 1;
        remaining = static_cast<LONGLONG>(self->m_picture.size());
        sampleSize = m2vOutputPin::kPictureSampleSize;
    }
    if (element > sampleSize) {
        element = 1;
        remaining = total;
    }
    // Whole elements only: 2048-byte elements go 15 to a 32,760-byte sample, which makes 30,720
    // bytes. The check above keeps this at 1 or more, as a 0 would never reduce the remaining
    // count.
    const LONGLONG perSample = sampleSize / element;
    while (remaining > 0) {
        if (self->StopRequested()) {
            DbgLog((LOG_TRACE, 0, "cb_writeBitstream: Stop"));
            return 0;
        }
        const LONGLONG n = remaining < perSample ? remaining : perSample;
        remaining -= n;
        IMediaSample* out = nullptr;
        // Asks without blocking, so that the wait below can notice a stop request. One retry and
        // up to 199 more, 10 ms apart, make about two seconds before the push is given up.
        HRESULT hr = self->m_pOutputPin->GetDeliveryBuffer(&out, nullptr, nullptr, AM_GBF_NOWAIT);
        if (FAILED(hr)) {
            DbgLog((LOG_ERROR, 0, "write: GetDeliveryBuffer failed, waiting %d secs", 2));
            Sleep(10);
            hr = self->m_pOutputPin->GetDeliveryBuffer(&out, nullptr, nullptr, AM_GBF_NOWAIT);
            for (int left = 199; FAILED(hr) && left > 0; --left) {
                DbgLog((LOG_ERROR, 0, "write: GetDeliveryBuffer failed %d", left));
                Sleep(10);
                if (self->StopRequested()) {
                    DbgLog((LOG_ERROR, 0, "write: STOP"));
                    // The failed result stays in hr, so the check after the loop ends the push
                    // with 0.
                    out = nullptr;
                    break;
                }
                hr = self->m_pOutputPin->GetDeliveryBuffer(&out, nullptr, nullptr, AM_GBF_NOWAIT);
                if (SUCCEEDED(hr))
                    DbgLog((LOG_ERROR, 0, "write: GetDeliveryBuffer succeded again"));
            }
            if (FAILED(hr) && !self->StopRequested()) {
                DbgLog((LOG_ERROR, 1, "write: failed, sent 0 bytes"));
                return 0;
            }
        }
        if (FAILED(hr) || !out) {
            DbgLog((LOG_ERROR, 1, "no OutSample"));
            return 0;
        }
        BYTE* buffer = nullptr;
        if (FAILED(out->GetPointer(&buffer)) || !buffer) {
            DbgLog((LOG_ERROR, 0, "write: GetPointer failed"));
            out->Release();
            return 0;
        }
        const LONGLONG bytes = n * element;
        if (out->GetSize() < bytes) {
            out->Release();
            return 0;
        }
        memcpy(buffer, p, static_cast<size_t>(bytes));
        out->SetActualDataLength(static_cast<long>(bytes));
        // A picture's closing chunk may fill more than one sample: all of
        // them carry its times, and only the last takes its record.
        const int records = self->StampOutputSample(out, newFrame && remaining == 0);
        // Must follow StampOutputSample, which marks each sample it stamps as a sync point; for
        // framed output only intra pictures may keep that mark.
        if (framed)
            out->SetSyncPoint(IsIntraPicture(p, bytes) ? TRUE : FALSE);
        DbgLog((LOG_TRACE, 2, "write %d Bytes %d samples", static_cast<int>(bytes), records));
        p += bytes;
        self->m_pOutputPin->Deliver(out);
        out->Release();
    }
    // Cleared only after the loop, because p points into this vector while the samples are filled.
    if (framed)
        self->m_picture.clear();
    M2vAddTiming(M2vTimed::Deliver, started);
    return taken;
}

// Stamps a sample from the oldest queued record and returns how many records were queued. Only
// newFrame removes records, so earlier samples of the same picture get the same start time.
int m2vEnc::StampOutputSample(IMediaSample* pSample, bool newFrame)
{
    m2vInputPin* in = m_pInputPin;
    CAutoLock q(&in->m_csQueue);
    // With nothing queued the sample goes out without times or a sync mark from here.
    if (in->m_TimeQueue.empty()) {
        DbgLog((LOG_TRACE, 3, "write: no samples in queue"));
        return 0;
    }
    // A copy, since the record may leave the queue before its times are used.
    const FrameTimeRecord first = in->m_TimeQueue.front();
    const int records = static_cast<int>(in->m_TimeQueue.size());
    LONGLONG mediaStart = first.StartFrame, mediaStop;
    if (M2vSettings().bufferMode == 3) {
        mediaStop = first.StopFrame;
        if (newFrame)
            in->m_TimeQueue.pop_front();
    } else {
        // Outside mode 3 one sample stands for all queued records: a front record starting at
        // frame 40 with 3 queued gives media time 40 to 43, and the end of the picture empties the
        // queue. Mode 3 takes one record per picture.
        mediaStop = first.StartFrame + records;
        if (newFrame)
            in->m_TimeQueue.clear();
    }
    pSample->SetMediaTime(&mediaStart, &mediaStop);
    REFERENCE_TIME start = first.Start, stop = first.Stop;
    pSample->SetTime(&start, &stop);
    pSample->SetSyncPoint(TRUE);
    DbgLog((LOG_TRACE, 1, "write: SetTime %I64d %I64d  (diff %I64d), SetMediaTime %I64d %I64d", start, stop,
            stop - start, mediaStart, mediaStop));
    return records;
}
