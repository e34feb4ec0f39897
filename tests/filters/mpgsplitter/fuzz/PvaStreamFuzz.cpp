// Damage target: the splitter on PVA streams. No outside tool writes PVA,
// so the seeds are made here: the ffmpeg video and audio fixtures cut into
// PVA packets, video with its time stamp, audio in PES packets.
#include "SplitterFuzz.h"
#include "support/fuzz/FuzzTarget.h"

#include "../MemoryAsyncReader.h"
#include "../MpegTestStreams.h"

#include <algorithm>

namespace {

std::vector<BYTE> Slice(const std::vector<BYTE>& data, size_t from, size_t length)
{
    from = std::min(from, data.size());
    return std::vector<BYTE>(data.begin() + from, data.begin() + std::min(data.size(), from + length));
}

void MakePvaSeeds(mvxfuzz::SeedList& seeds)
{
    const std::vector<BYTE> video = LoadFixture("video_mpeg2.m2v");
    const std::vector<BYTE> audio = LoadFixture("audio_layer2.mp2");
    for (size_t chunk : {2000u, 6000u}) {
        std::vector<BYTE> pva;
        for (size_t n = 0; n < 12; ++n) {
            const unsigned pts = 90000u + 3600u * unsigned(n);
            const std::vector<BYTE> v = mpegtest::PvaPacket(1, n % 3 == 0, pts, Slice(video, n * chunk, chunk));
            const std::vector<BYTE> a =
                mpegtest::PvaPacket(2, false, 0, mpegtest::Pes2(0xC0, Slice(audio, n * 672, 672), pts));
            pva.insert(pva.end(), v.begin(), v.end());
            pva.insert(pva.end(), a.begin(), a.end());
        }
        seeds.push_back(pva);
    }
    const std::vector<BYTE> small = mpegtest::PvaVideoAudio(4);
    seeds.push_back(small);
}

}  // namespace

MVX_FUZZ_SEEDS(MakePvaSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveSplitter(data, size);
    return 0;
}
