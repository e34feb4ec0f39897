// Damage target: the program's exported MPEG demultiplexer over a program
// or system stream in memory, its tracks written into scratch files the
// way the multiplex tool asks for them (video, AC-3 in private stream 1,
// MPEG audio). Seeds are the demultiplexer tests' input streams.
#include "support/fuzz/FuzzTarget.h"

#include "MpegDemux.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile video("demux.m2v"), ac3("demux.ac3"), mpa("demux.mpa");
    DemuxTrack t[3] = {{4, 0xE0, -1, video.path(), &t[1], 0},
                       {5, 0xBD, 0x80, ac3.path(), &t[2], 0},
                       {4, 0xC0, -1, mpa.path(), nullptr, 0}};
    // Substream mode by the ".vob" name, plain program streams by ".mpg":
    // both readings of the same bytes.
    DemuxBuffer(data, size, "damage.vob", t, nullptr);
    DemuxBuffer(data, size, "damage.mpg", t, nullptr);
    return 0;
}
