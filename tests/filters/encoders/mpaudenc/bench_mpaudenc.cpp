// Encoding speed through the registered encoder in Wine's graph: a file of
// 48 kHz stereo 16-bit PCM (argument 1, a Windows path) at 224 kbit/s,
// printed as seconds of audio encoded per second (run by bench_mpaudenc.sh).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <TestFiles.h>

#include "EncodeGraph.h"
#include "EncodeRun.h"

namespace {

// The engine alone over memory, for telling its time from the graph's.
struct MemoryFeed {
    // The count is in 16-bit values but the result is in bytes: with 10 bytes left, a request for
    // 8 values (16 bytes) copies and returns 10. At the end of the data n is 0, and so is the
    // result.
    static int32_t __stdcall Read(MpaEngineBlock* b, void* buffer, int32_t count)
    {
        MemoryFeed* f = static_cast<MemoryFeed*>(b->filter);
        const size_t n = std::min<size_t>((size_t)count * 2, f->pcm->size() - f->at);
        memcpy(buffer, f->pcm->data() + f->at, n);
        f->at += n;
        return (int32_t)n;
    }
    // Drops the coded data, so the engine's time holds no cost of storing it.
    static int32_t __stdcall Write(void*, const void*, int32_t size, int32_t count)
    {
        (void)size;
        (void)count;
        return 0;
    }
    // Borrowed, not owned: the vector must outlive the feed.
    const std::vector<uint8_t>* pcm;
    // A byte offset; Read caps each step at what is left, so it cannot pass the end.
    size_t at = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: mpaudenc_bench IN.pcm\n");
        return 2;
    }
    const std::vector<uint8_t> pcm = mvxtest::readWholeFile(argv[1]);
    if (pcm.empty()) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    // Two channels of 2 bytes make blocks of 4 bytes, and 48000 of them 192000 bytes per second.
    WAVEFORMATEX wf = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    // Copied before the clock starts, so the copy does not count as encoding time.
    const std::vector<BYTE> bytes(pcm.begin(), pcm.end());
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    const int chunk = argc > 2 ? atoi(argv[2]) : 16384;
    // The time taken covers this whole call, with whatever it does besides encoding.
    const EncodeResult r = EncodeThroughGraph(bytes, mt, EncodeOptions(), chunk);
    QueryPerformanceCounter(&t1);
    CoUninitialize();
    if (FAILED(r.hr) || r.payload.empty()) {
        fprintf(stderr, "encoding failed: 0x%08lx\n", (unsigned long)r.hr);
        return 1;
    }
    // Bytes over 192000 give seconds, so 1920000 bytes are 10 s; the counter's ticks are divided
    // by its frequency.
    const double audio = bytes.size() / 192000.0, wall = (double)(t1.QuadPart - t0.QuadPart) / f.QuadPart;
    MemoryFeed feed{&pcm};
    MpaEncoderSettings settings = {};
    settings.layer = 2;
    settings.bitrate = 224;
    MpaInputFormat input = {2, 2, 2, 48000, 0};
    MpaEngineBlock block = {};
    block.settings = &settings;
    block.input = &input;
    block.readSamples = MemoryFeed::Read;
    block.write = MemoryFeed::Write;
    // Read casts this pointer back to MemoryFeed, so it must point to exactly that type.
    block.filter = &feed;
    LARGE_INTEGER t2, t3;
    QueryPerformanceCounter(&t2);
    audengine::RunEncoding(&block);
    QueryPerformanceCounter(&t3);
    const double engine = (double)(t3.QuadPart - t2.QuadPart) / f.QuadPart;
    printf("audengine alone: %.1f s of audio in %.3f s = %.1f s/s\n", audio, engine, audio / engine);
    printf("mpaudenc in the graph: %.1f s of audio in %.3f s = %.1f s/s (%u bytes of mp2)\n", audio, wall, audio / wall,
           (unsigned)r.payload.size());
    return 0;
}
