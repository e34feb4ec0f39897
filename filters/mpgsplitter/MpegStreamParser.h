// The splitter's parser of its input: detects the container (MPEG-1 system
// or MPEG-2 program stream, transport stream, bare PES stream or PVA),
// samples the input for its elementary streams, measures the time-stamp
// range and byte rate, maps every PES payload to its track and keeps the
// transport program table. One walk over the container's units serves the
// scan, the search for time stamps, seeking and the demultiplexing loop,
// which hands each payload to a sink (the filter delivers it).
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
    PesStream = 3,  // PES packets without pack headers; parsed like ProgramStream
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
inline DWORD StreamTrackId(const MpegStreamEntry& e)
{
    return e.pid ? e.pid : static_cast<DWORD>((e.pesId << 8) | e.subId);
}

struct MpegProgram {
    WORD number = 0;     // program_number from the association section
    WORD pids[16] = {};  // elementary PIDs in map-section order; unused ones 0
};

// One unit of the container as the walk reads it: a pack or system header,
// a PES packet, a transport packet or a PVA packet.
struct MpegUnit {
    enum class Kind {
        Unreadable,  // nothing usable: no start code or sync found, a header
                     // that does not parse, a program-stream PES packet of
                     // length 0
        Header,      // a pack or system header, or a code that is no PES packet
        Payload,     // payload of `track`, payloadLength bytes from the reader on
        Skipped,     // a transport packet of no elementary PID, without payload
                     // or scrambled; a PVA packet of no stream of the input
        Scrambled,   // a scrambled MPEG-2 PES packet
    };
    Kind kind = Kind::Unreadable;
    LONGLONG start = -1;     // where the unit begins; -1 when nothing was found
    LONGLONG headerEnd = 0;  // just past the PES (PVA) header that carried the stamp
    LONGLONG next = -1;      // where the next unit begins; -1: on from the reader
    DWORD track = 0;
    LONGLONG payloadLength = 0;
    bool ptsPresent = false;
    REFERENCE_TIME pts = 0;  // 90 kHz ticks as read (not relative)
};

// What the demultiplexing loop asks of its user.
class MpegDemuxSink {
public:
    virtual ~MpegDemuxSink() = default;
    // True when the loop is to end (a stop or seek request).
    virtual bool DemuxStopRequested() = 0;
    // Whether payloads of the track are wanted.
    virtual bool WantsTrack(DWORD track) = 0;
    // The payload: `length` bytes at the parser's position; the time is
    // relative to the demultiplexing offset.
    virtual void DeliverPayload(DWORD track, LONGLONG length, bool hasPts, REFERENCE_TIME time) = 0;
};

// The byte rate to keep when a rate has been measured from time stamps: the
// measured one, unless a pack-header rate is known and the measured one is
// 10 % or more above it and differs by 51200 bytes/s or more.
LONG ChooseByteRate(LONG current, LONG measured);

class MpegStreamParser : public MpegHeaderReader {
public:
    // Builds the reader (64 KB cache) and, when that worked, runs Open.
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
    // carried the stamp.
    LONGLONG FindNextTimestamp(DWORD track);

    // Reads the unit at the reader's position (identifying its stream) and
    // leaves the reader at its payload; SkipUnit moves on to the next unit.
    void ReadUnit(MpegUnit& unit);
    void SkipUnit(const MpegUnit& unit)
    {
        if (unit.next >= 0)
            Seek(unit.next);
    }

    // Demultiplexing: BeginDemux before a run (the large cache, no offset),
    // SeekDemux to place the reader for time t (probing `tracks`, the
    // connected video and audio tracks), then Demultiplex until the sink
    // asks to stop.
    void BeginDemux();
    void SeekDemux(REFERENCE_TIME t, REFERENCE_TIME duration, const CAtlArray<DWORD>& tracks);
    void Demultiplex(MpegDemuxSink& sink);
    // One unit: S_OK after a unit was handled, S_FALSE when nothing could be
    // read, E_FAIL on scrambled data.
    HRESULT DemuxUnit(MpegDemuxSink& sink, REFERENCE_TIME offset);
    // The master stream: the first entry of the first non-empty list.
    bool MasterStream(MpegStreamEntry& entry);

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
    template <typename F> void ForEachProgram(F f)
    {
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
    void NoteTimestamp(REFERENCE_TIME pts, LONGLONG position);
    void ReadProgramStreamUnit(MpegUnit& unit);
    void ReadTransportUnit(MpegUnit& unit);
    void ReadPvaUnit(MpegUnit& unit);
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
    REFERENCE_TIME demuxOffset = 0;  // subtracted from every time stamp; 0: the first time stamp
    CAtlList<MpegStreamEntry> streams[kMpegStreamKindCount];
    CAtlMap<WORD, MpegProgram> programs;
    CComAutoCriticalSection streamLock;
};
