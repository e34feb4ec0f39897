// Damage target of the multiplexer's input handlers: a damaged elementary
// stream handed to the engine through its IDataSource in odd-sized pieces,
// as the filter's pins hand over samples, and a whole DVD pass run over it.
// The damaged bytes go in as the video beside a clean audio start, then as
// the audio (AC-3 when they start with its sync word, else MPEG audio)
// beside a clean video start, so each handler sees them.
#include "support/fuzz/FuzzTarget.h"

#include "../MuxTestStreams.h"

#include <algorithm>

namespace {

// A clean partner stream: the fixture's first bytes, read once.
const std::vector<BYTE>& Partner(const char* name, size_t bytes)
{
    static std::vector<std::vector<BYTE>> kept;
    static std::vector<std::string> names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return kept[i];
    std::vector<BYTE> data = LoadPsFixture(name);
    data.resize(std::min(data.size(), bytes));
    names.push_back(name);
    kept.push_back(std::move(data));
    return kept.back();
}

void RunPass(const std::vector<BYTE>& video, const std::vector<BYTE>& audio, int audioType, int audioId)
{
    VectorSource v(video, {1001, 4093, 517});
    VectorSource a(audio, {1001, 4093, 517, 2999});
    MemorySink sink;
    const MuxStreamDesc streams[2] = {{&v, kMuxVideo, 0xE0, 0}, {&a, audioType, audioId, 0}};
    IMPEGMux* mux = nullptr;
    if (CreateStandardMux(streams, 2, &sink, kMuxDvd, 0, 10080000, 0, 1, 1, &mux) != 0 || !mux)
        return;
    if (mux->Start() == 0 && mux->Configure() != kMuxEnd) {
        // Bounded: a pass that never ends is a finding of the loop's timer.
        for (int steps = 0; mux->Multiplex() != kMuxEnd && steps < 4000000; ++steps) {
        }
    }
    mux->GetLastError();
    delete mux;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<BYTE> damaged(data, data + size);
    RunPass(damaged, Partner("dvd.mp2", 24000), kMuxMpegAudio, 0xC0);
    const bool ac3 = size >= 2 && data[0] == 0x0B && data[1] == 0x77;
    RunPass(Partner("dvd.m2v", 65536), damaged, ac3 ? kMuxAc3Audio : kMuxMpegAudio, ac3 ? 0x28BD : 0xC0);
    return 0;
}
