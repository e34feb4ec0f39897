// Damage target of the VOB readers: a file scanned for navigation packs,
// cells and stream catalogues the way authoring does, then demultiplexed
// into video, MPEG audio and AC-3 the way the DVD tools do.
#include "support/fuzz/FuzzTarget.h"

#include "mpegdvd/Demux.h"
#include "mpegdvd/IFileStream.h"
#include "mpegdvd/ReadAheadBuffer.h"
#include "mpegdvd/VobScanner.h"

#include <sstream>

using namespace qorv;

namespace {

int quietLog(int, const char*)
{
    return 0;
}

void dropData(const u8*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("title.vob");
    if (!file.write(data, size))
        return 0;
    {
        IFileStream in(file.path());
        VobScanner scanner(&quietLog, nullptr, nullptr);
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
        demuxProgramStream(in, buffer, {&video, &audio, &ac3, &lpcm}, &log, nullptr, nullptr, &position, &audioKind,
                           nullptr, &quietLog);
    }
    return 0;
}
