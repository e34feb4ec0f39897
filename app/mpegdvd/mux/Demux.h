// The program-stream demultiplexer: walks an MPEG-2 program stream pack by
// pack, following the lengths in the pack, system and PES headers (it never
// assumes 2048-byte packs), and copies the payload of the selected PES
// packets to files or callbacks. It can write a header log ("PACK:",
// "SYSH:", "PSTD:", "PESH:" lines). MPEG-1 system streams are refused.
#pragma once

#include "DvdCallbacks.h"
#include "DvdTypes.h"

#include <ostream>
#include <vector>

namespace qorv {

class FileWriter;
class IFileStream;
class ReadAheadBuffer;

// One output: the PES stream id to take and, for private stream 1 (0xBD),
// the sub-stream kind and number (pes::SubstreamClass, e.g. 4 AC-3 and
// number 0 for sub-stream 0x80). The caller owns the writer and closes it.
struct DemuxOutput {
    int streamId = 0;
    int substreamKind = 0;
    int substreamNumber = 0;
    FileWriter* writer = nullptr;
    void (*data)(const u8* data, int length) = nullptr;

    DemuxOutput() = default;
    DemuxOutput(int streamId, FileWriter* writer, int kind = 0, int number = 0)
        : streamId(streamId), substreamKind(kind), substreamNumber(number), writer(writer)
    {}
};

typedef void (*DemuxPackFn)(void* context, u32 position);
typedef int (*DemuxProgressFn)(int percent, int total);

enum DemuxResult : int {
    DEMUX_OK = 0,          // the input was consumed, or the progress function stopped it
    DEMUX_MPEG1 = 1,       // an MPEG-1 pack header was met
    DEMUX_WRITE_ERROR = 2  // an output did not take every byte
};

// input gives the size and read position for progress and the pack
// callback; buffer is the read-ahead buffer over it. Every pointer may be
// null. audioKind is set to 2 at the start, then 3 for every AC-3 packet
// and 1 for every LPCM packet parsed. The error message goes to errorLog.
int demuxProgramStream(IFileStream& input, ReadAheadBuffer& buffer, const std::vector<DemuxOutput*>& outputs,
                       std::ostream* log, DemuxPackFn packFn, void* context, s64* position, int* audioKind,
                       DemuxProgressFn progress, DvdLogFn errorLog);

}  // namespace qorv
