// The splitter's parser of its input: detects the container (MPEG-1 system
// or MPEG-2 program stream, transport stream, bare PES stream or PVA),
// samples the input for its elementary streams, measures the time-stamp
// range and byte rate, maps every PES payload to its track and keeps the
// transport program table.
//
// Threads: one thread at a time drives the parser (the one that builds the
// output pins, then the parsing thread). Other threads may read the stream
// lists through GetStreamCount/GetStream, or walk them with Streams() while
// holding StreamLock(); the parsing thread takes that lock whenever it adds
// an entry. The program table has its own lock.
#pragma once

#include "MpegHeaderReader.h"
#include "SplitterMediaType.h"

#include <atlbase.h>
#include <atlcoll.h>

enum class MpegContainerType : LONG {
    None = 0,
    ProgramStream = 1,  // a pack header was found
    TransportStream = 2,
    PesStream = 3,      // PES packets without pack headers; parsed like ProgramStream
    PvaStream = 4,
};

enum class MpegStreamKind : int { Video = 0, Audio = 1, Subpicture = 2 };
constexpr int kMpegStreamKindCount = 3;

struct MpegStreamEntry {
    CMediaType mt;   // built by the header reader that recognised the stream
    WORD pid = 0;    // transport PID, PVA stream number, keyed private-stream id, or 0
    BYTE pesId = 0;  // PES stream id, or 0
    BYTE subId = 0;  // sub-stream id inside private stream 1, or 0
};

// The track number that keys output pins and routes packets.
inline DWORD StreamTrackId(const MpegStreamEntry& e) {
    return e.pid ? e.pid : static_cast<DWORD>((e.pesId << 8) | e.subId);
}

struct MpegProgram {
    WORD number = 0;     // program_number from the association section
    WORD pids[16] = {};  // elementary PIDs in map-section order; unused ones 0
};

// The byte rate to keep when a rate has been measured from time stamps: the
// measured one, unless a pack-header rate is known and the measured one is
// 10 % or more above it and differs by 51200 bytes/s or more.
LONG ChooseByteRate(LONG current, LONG measured);

class MpegStreamParser : public MpegHeaderReader {
public:
    // Builds the reader (2048-byte cache) and, when that worked, runs Open.
    MpegStreamParser(IAsyncReader* reader, HRESULT& result);
    ~MpegStreamParser() override;

    // Detection, scan and byte rate. S_OK; E_FAIL when no container is
    // recognised or fewer than two increasing time stamps were found;
    // E_FAIL for scrambled input; E_OUTOFMEMORY.
    HRESULT Open();
    // Walks [start, stop) for streams and time stamps. S_OK, E_FAIL at a
    // scrambled MPEG-2 PES packet, E_OUTOFMEMORY.
    HRESULT ScanStreams(LONGLONG start, LONGLONG stop);
    // A growing input became complete: the last 500 KB are scanned and the
    // byte rate measured again; the read state is restored exactly.
    void OnInputComplete() override;
    // The PTS of the next PES packet of `track`, relative to the first time
    // stamp, or -1. The reader is left at the start of the packet that
    // carried the stamp (program, PES and transport streams).
    LONGLONG FindNextTimestamp(DWORD track);

    // Stream identification (see StreamIdentification.cpp).
    DWORD IdentifyStream(WORD pid, BYTE pesId, int length);
    void ParseProgramTables(const TransportPacketHeader& header);
    // The first program whose PIDs contain pid, or null. The pointer is
    // valid only while the caller holds ProgramLock().
    const MpegProgram* FindProgramOfPid(WORD pid);
    // The same as a copy; false when no program lists pid.
    bool FindProgramOfPid(WORD pid, MpegProgram& program);

    MpegContainerType GetContainerType() const { return containerType; }
    REFERENCE_TIME GetFirstTimestamp() const { return firstTimestamp; }
    REFERENCE_TIME GetLastTimestamp() const { return lastTimestamp; }
    LONG GetByteRate() const { return byteRate; }

    size_t GetStreamCount(MpegStreamKind kind);
    // Copies entry `index` of a list; false when there is none.
    bool GetStream(MpegStreamKind kind, size_t index, MpegStreamEntry& entry);
    // Direct access; hold StreamLock() while walking from another thread.
    const CAtlList<MpegStreamEntry>& Streams(MpegStreamKind kind) const { return streams[static_cast<int>(kind)]; }
    CComAutoCriticalSection& StreamLock() { return streamLock; }
    CComAutoCriticalSection& ProgramLock() { return programLock; }

    // Calls f(pmtPid, program) for every program under the program lock.
    template <typename F>
    void ForEachProgram(F f) {
        CComCritSecLock<CComAutoCriticalSection> lock(programLock);
        for (POSITION pos = programs.GetStartPosition(); pos;) {
            const auto* pair = programs.GetNext(pos);
            f(pair->m_key, pair->m_value);
        }
    }

private:
    static constexpr LONGLONG kUnsetTimestamp = 0x7FFFFFFFFFFFFFFFLL;

    bool DetectTransportStream();
    bool DetectPvaStream();
    bool DetectProgramOrPesStream();
    void NoteTimestamp(REFERENCE_TIME pts);
    HRESULT Scrambled();
    void MeasureByteRate();

    bool IsKnown(MpegStreamKind kind, DWORD track) const;
    bool IsKnownAnywhere(DWORD track) const;
    // Inserts in track order unless the track (or a keyed id) is listed.
    void AddStream(MpegStreamKind kind, const MpegStreamEntry& entry);
    DWORD IdentifyPrivateStream(MpegStreamEntry& candidate, int length, MpegStreamKind& kind, bool& recognised);

    CAtlMap<WORD, BYTE> pidToPesId;
    CComAutoCriticalSection programLock;
    MpegContainerType containerType = MpegContainerType::None;
    REFERENCE_TIME firstTimestamp = kUnsetTimestamp;
    REFERENCE_TIME lastTimestamp = 0;
    LONGLONG firstTimestampPos = kUnsetTimestamp;
    LONGLONG lastTimestampPos = 0;
    LONG byteRate = 0;
    CAtlList<MpegStreamEntry> streams[kMpegStreamKindCount];
    CAtlMap<WORD, MpegProgram> programs;
    CComAutoCriticalSection streamLock;
};
