// Damage target of the VOB readers: a file scanned for navigation packs,
// cells and stream catalogues the way authoring does, then demultiplexed
// into video, MPEG audio and AC-3 the way the DVD tools do. Besides the
// fixture VOBs it is seeded with their navigation packs close together
// (each with the two packs behind it), so that damage lands on them often.
#include "support/fuzz/FuzzTarget.h"

#include "Demux.h"
#include "IFileStream.h"
#include "NavViews.h"
#include "ReadAheadBuffer.h"
#include "VobScanner.h"

#include <algorithm>
#include <sstream>

using namespace qorv;

namespace {

int quietLog(int, const char*)
{
    return 0;
}

void dropData(const u8*, int) {}

void MakeNavigationSeeds(mvxfuzz::SeedList& seeds)
{
    for (const char* name : {"mpegdvd/dvd/VIDEO_TS/VTS_01_1.VOB", "mpegdvd/program.vob"}) {
        const std::vector<u8> vob = mvxfuzz::readFile(mvxfuzz::fixturePath(name));
        std::vector<u8> dense;
        for (size_t at = 0; at + kPackSize <= vob.size() && dense.size() < 15 * 3 * kPackSize; at += kPackSize)
            if (VobScanner::isNavPack(vob.data() + at, kPackSize))
                dense.insert(dense.end(), vob.begin() + at, vob.begin() + std::min(vob.size(), at + 3 * kPackSize));
        if (!dense.empty())
            seeds.push_back(dense);
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeNavigationSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("title.vob");
    if (!file.write(data, size))
        return 0;
    // Composing the log texts (header dumps among them) costs most of the
    // time, so they are composed for every other input only.
    const bool talk = size & 1;
    {
        IFileStream in(file.path());
        VobScanner scanner(talk ? &quietLog : nullptr, nullptr, nullptr);
        // Chapters at picture 0 and 10: cells are cut where a chapter starts.
        scanner.addChapters({0, 10});
        scanner.scan(in, true);
    }
    {
        IFileStream in(file.path());
        ReadAheadBuffer buffer(&in, ReadAheadBuffer::kDefaultCapacity);
        DemuxOutput video(0xE0, nullptr), audio(0xC0, nullptr), ac3(0xBD, nullptr, 4, 0), lpcm(0xBD, nullptr, 7, 0);
        video.data = audio.data = ac3.data = lpcm.data = &dropData;
        std::ostringstream log;
        s64 position = -1;
        int audioKind = 0;
        demuxProgramStream(in, buffer, {&video, &audio, &ac3, &lpcm}, talk ? &log : nullptr, nullptr, nullptr,
                           &position, &audioKind, nullptr, &quietLog);
    }
    return 0;
}
