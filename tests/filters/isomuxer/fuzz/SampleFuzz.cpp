// Damage target of the file writer: what upstream encoders hand the
// multiplexer. The input is cut into samples in pieces of cycling sizes
// and written, as one stream of each codec whose payload the writer takes
// apart (H.264 units, the MPEG-4 VOL, ADTS headers, the AMR magic), into a
// file that is computed but not written; its first bytes also serve as the
// decoder set-up of each track, which the movie box parses (avcC) or copies.
#include "support/fuzz/FuzzTarget.h"

#include <Mp4Writer.h>

#include <imp4mux.h>

#include <cstring>

namespace {

void WriteAs(uint32_t codec, int kind, bool video, const std::uint8_t* data, std::size_t size)
{
    Mp4MuxState s;
    TrackFormat f;
    f.kind = video ? kTrackVideo : kTrackAudio;
    f.codec = codec;
    f.width = 320;
    f.height = 240;
    f.sampleRate = video ? 0 : 48000;
    f.channels = 2;
    f.extra.assign(data, data + std::min<std::size_t>(size, 64));
    if (codec == Fcc("mp4v"))
        f.extra.clear();  // taken from the first sample instead
    if (Mp4AddTrack(&s, f) != S_OK)
        return;
    Mp4WriteHeader(&s, kind);
    static const std::size_t pieces[] = {1, 7, 600, 3, 4000, 13};
    std::size_t at = 0;
    for (int i = 0; at < size; ++i) {
        const std::size_t n = std::min(pieces[i % 6], size - at);
        SampleBuffer* b = SampleBuffer::Create(n);
        if (!b)
            return;
        std::memcpy(b->Data(), data + at, n);
        b->dts = int64_t(i % 5) * 40000 - 40000;  // stamps that step back and repeat
        b->duration = int64_t(i % 3) * 20000 - 20000;
        b->flags = data[at] & SampleBuffer::kKeyFrame;
        Mp4WriteSample(&s, 0, b);
        at += n;
    }
    Mp4WriteTrailer(&s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteAs(Fcc("h264"), MP4_FORMAT_PSP, true, data, size);
    WriteAs(Fcc("mp4v"), MP4_FORMAT_MP4, true, data, size);
    WriteAs(Fcc("mp4a"), MP4_FORMAT_MOV, false, data, size);
    WriteAs(Fcc("samr"), MP4_FORMAT_3GP, false, data, size);
    return 0;
}
