// Which elementary stream a PES payload belongs to, the probing of streams
// met for the first time, and the transport program table.
#include "MpegStreamParser.h"

#include <DebugTrace.h>

namespace {

// Bounds both the local PID list of a map section and the copy into MpegProgram::pids, which must
// have at least this many slots.
constexpr int kMaxProgramPids = 16;
// A section is at most 4095 bytes, so a PAT lists at most 1021 programs.
constexpr int kMaxAssociations = (4095 - 9) / 4;

using SubpictureReader = bool (MpegHeaderReader::*)(SubpictureHeader&, CMediaType*);

// The sub-picture form of a private-stream-1 sub-stream id, if it is one.
SubpictureReader SubpictureReaderFor(BYTE subId)
{
    // The three ranges do not overlap, so their order is free. The caller must first rule out raw
    // audio sync words, whose first byte can fall in them.
    if (subId >= 0x20 && subId <= 0x3F)
        return &MpegHeaderReader::ReadDvdSubpictureHeader;
    if (subId >= 0x70 && subId <= 0x7F)
        return &MpegHeaderReader::ReadSvcdSubpictureHeader;
    if (subId <= 0x0F)
        return &MpegHeaderReader::ReadCvdSubpictureHeader;
    return nullptr;
}

}  // namespace

bool MpegStreamParser::IsKnown(MpegStreamKind kind, DWORD track) const
{
    const CAtlList<MpegStreamEntry>& list = streams[static_cast<int>(kind)];
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (StreamTrackId(list.GetNext(pos)) == track)
            return true;
    return false;
}

bool MpegStreamParser::IsKnownAnywhere(DWORD track) const
{
    for (int k = 0; k < kMpegStreamKindCount; ++k)
        if (IsKnown(static_cast<MpegStreamKind>(k), track))
            return true;
    return false;
}

// Lists a stream once and keeps each list in ascending track order. Being listed already is a
// quiet success; a failed copy sets m_allocationFailed instead of returning an error.
void MpegStreamParser::AddStream(MpegStreamKind kind, const MpegStreamEntry& entry)
{
    const DWORD track = StreamTrackId(entry);
    if (IsKnown(kind, track))
        return;
    // With a PID the track may stand in one list only: a PID already listed as audio is not added
    // as video when a later payload happens to pass a video probe.
    if (entry.pid && IsKnownAnywhere(track))
        return;

    CAtlList<MpegStreamEntry>& list = streams[static_cast<int>(kind)];
    POSITION before = list.GetHeadPosition();
    // Stops at the first entry with a larger track. Adding 0x30 to 0x20, 0x40 stops at 0x40 and
    // inserts before it; running off the end appends.
    while (before && StreamTrackId(list.GetAt(before)) <= track)
        list.GetNext(before);

    // Covers only the change to the list. The searches above run outside the lock and so rely on a
    // single thread adding streams.
    CComCritSecLock<CComAutoCriticalSection> lock(streamLock);
    const POSITION added = before ? list.InsertBefore(before, entry) : list.AddTail(entry);
    // A media type whose format block could not be copied is no entry.
    if (!added || list.GetAt(added).mt.FormatLength() != entry.mt.FormatLength()) {
        if (added)
            list.RemoveAt(added);
        m_allocationFailed = true;
        return;
    }
    DbgLog((LOG_TRACE, 2, "MpegStreamParser: stream %04lx of kind %d (pid %04x, id %02x, sub %02x)", track,
            static_cast<int>(kind), entry.pid, entry.pesId, entry.subId));
}

// Returns the track number of the payload at the current position and, on the first meeting,
// probes it and lists the stream. The number comes back even if no probe accepts the payload. The
// reading position is not restored after the last probe, so the caller must not count on it.
DWORD MpegStreamParser::IdentifyStream(WORD pid, BYTE pesId, int length)
{
    if (pid) {
        // A transport packet that starts a PES packet supplies the stream id, which is remembered
        // for the PID; one that comes with id 0 gets the remembered id. With none stored the id
        // stays 0 and the payload ends in the last branch, unprobed.
        if (pesId) {
            if (!pidToPesId.SetAt(pid, pesId))
                m_allocationFailed = true;
        } else {
            pidToPesId.Lookup(pid, pesId);
        }
    }

    MpegStreamEntry candidate;
    candidate.pid = pid;
    candidate.pesId = pesId;
    const LONGLONG p = GetPosition();
    MpegStreamKind kind;
    bool recognised = false;

    if (pesId >= 0xE0 && pesId <= 0xEF) {
        const DWORD track = StreamTrackId(candidate);
        if (IsKnown(MpegStreamKind::Video, track))
            return track;
        SequenceHeader sequence;
        recognised = ReadSequenceHeader(sequence, length, &candidate.mt);
        // The first probe has consumed bits; the second must start from the same payload byte.
        Seek(p);
        if (!recognised) {
            // Asked again because the probe's reads may have run a nested scan, which can have
            // listed this track in the meantime. The audio branch does the same.
            if (IsKnown(MpegStreamKind::Video, track))
                return track;
            AvcHeader avc;
            recognised = ReadAvcHeader(avc, length, &candidate.mt);
        }
        kind = MpegStreamKind::Video;
    } else if (pesId >= 0xC0 && pesId <= 0xDF) {
        const DWORD track = StreamTrackId(candidate);
        if (IsKnown(MpegStreamKind::Audio, track))
            return track;
        MpegAudioHeader mpa;
        recognised = ReadMpegAudioHeader(mpa, length, false, &candidate.mt);
        Seek(p);
        if (!recognised) {
            if (IsKnown(MpegStreamKind::Audio, track))
                return track;
            AacHeader aac;
            recognised = ReadAacHeader(aac, length, &candidate.mt);
        }
        // The kind is the same whichever probe succeeded; the media type filled into the candidate
        // tells the formats apart.
        kind = MpegStreamKind::Audio;
    } else if (pesId == 0xBD && pid != 0) {
        const DWORD track = StreamTrackId(candidate);
        if (IsKnown(MpegStreamKind::Audio, track))
            return track;
        Ac3Header ac3;
        recognised = ReadAc3Header(ac3, length, &candidate.mt);
        Seek(p);
        if (!recognised) {
            DtsHeader dts;
            recognised = ReadDtsHeader(dts, length, &candidate.mt);
        }
        kind = MpegStreamKind::Audio;
    } else if (pesId == 0xBD) {
        const DWORD track = IdentifyPrivateStream(candidate, length, kind, recognised);
        if (!recognised)
            return track;
    } else {
        // Other stream ids get a track number but are neither probed nor listed.
        return StreamTrackId(candidate);
    }

    if (recognised)
        AddStream(kind, candidate);
    return StreamTrackId(candidate);
}

// Private stream 1 of program and PES streams: the sub-stream form comes
// from the first payload bytes. Returns the candidate's track number;
// `recognised` tells whether a probe accepted the payload and the candidate
// is to be added to the list of `kind`.
DWORD MpegStreamParser::IdentifyPrivateStream(MpegStreamEntry& candidate, int length, MpegStreamKind& kind,
                                              bool& recognised)
{
    // These defaults serve the early returns: a known track or an unmatched payload leaves
    // recognised false, and IdentifyStream then returns the track without adding anything.
    recognised = false;
    kind = MpegStreamKind::Audio;
    AlignToByte();
    // All three are peeks at the same position, so they overlap: a payload starting 0B 77 gives b
    // = 0x0B and w = 0x0B77. The order of the tests below depends on this.
    const BYTE b = static_cast<BYTE>(ReadBits(8, true));
    const WORD w = static_cast<WORD>(ReadBits(16, true));
    const DWORD d = static_cast<DWORD>(ReadBits(32, true));

    // Keeps length equal to the bytes left, which the probes take as their limit.
    auto consume = [&](int n) {
        SkipBytes(n);
        length -= n;
    };
    // Reads the four-byte form FF xx yy yy and keys the candidate by it.
    auto keyFromPrefix = [&]() {
        candidate.subId = b;
        ReadBits(8);
        const WORD second = static_cast<WORD>(ReadBits(8));
        const WORD word = static_cast<WORD>(ReadBits(16));
        // For FF A0 01 23, subId is 0xFF, second is 0xA0 and word is 0x0123, which gives pid
        // 0xA123. The nonzero pid also brings in AddStream's check across all lists.
        candidate.pid = static_cast<WORD>((second << 8) | word);
        length -= 4;
    };
    auto known = [&](MpegStreamKind k) { return IsKnown(k, StreamTrackId(candidate)); };

    if (b >= 0x80 && b <= 0x87) {
        candidate.subId = b;
        // Drops the sub-stream id and the three bytes after it, so that the probe starts at the
        // audio data.
        consume(4);
        if (known(MpegStreamKind::Audio))
            return StreamTrackId(candidate);
        Ac3Header ac3;
        recognised = ReadAc3Header(ac3, length, &candidate.mt);
    } else if (w == 0x0B77) {
        // Nothing names the sub-stream, so it shares the key of sub-stream 0x80, and nothing is
        // consumed since the sync word belongs to the frame.
        candidate.subId = 0x80;
        if (known(MpegStreamKind::Audio))
            return StreamTrackId(candidate);
        Ac3Header ac3;
        recognised = ReadAc3Header(ac3, length, &candidate.mt);
    } else if (b >= 0x88 && b <= 0x8F) {
        candidate.subId = b;
        consume(4);
        if (known(MpegStreamKind::Audio))
            return StreamTrackId(candidate);
        DtsHeader dts;
        recognised = ReadDtsHeader(dts, length, &candidate.mt);
    } else if (d == 0x7FFE8001) {
        candidate.subId = 0x88;
        if (known(MpegStreamKind::Audio))
            return StreamTrackId(candidate);
        DtsHeader dts;
        recognised = ReadDtsHeader(dts, length, &candidate.mt);
    } else if (b >= 0xA0 && b <= 0xA7) {
        // The header is probed before the list is asked.
        candidate.subId = b;
        consume(4);
        LpcmHeader lpcm;
        recognised = ReadLpcmHeader(lpcm, &candidate.mt);
        // Clearing the flag makes IdentifyStream return the track without adding it a second time.
        if (recognised && known(MpegStreamKind::Audio))
            recognised = false;
    } else if (const SubpictureReader reader = SubpictureReaderFor(b)) {
        candidate.subId = b;
        // Only the id byte goes; the sub-picture readers start right behind it.
        consume(1);
        kind = MpegStreamKind::Subpicture;
        if (known(kind))
            return StreamTrackId(candidate);
        SubpictureHeader sp;
        recognised = (this->*reader)(sp, &candidate.mt);
    } else if (w == 0xFFA0 || w == 0xFFA1) {
        keyFromPrefix();
        if (known(MpegStreamKind::Audio))
            return StreamTrackId(candidate);
        SsAudioHeader ss;
        recognised = ReadSsAudioHeader(ss, &candidate.mt);
    } else if (w == 0xFF90) {
        keyFromPrefix();
        // The two bytes behind the prefix decide between AC-3 and subtitles. With other values the
        // stream stays unlisted, though its track number still comes from the prefix.
        const WORD next = static_cast<WORD>(ReadBits(16, true));
        if (next == 0x0B77) {
            if (known(MpegStreamKind::Audio))
                return StreamTrackId(candidate);
            Ac3Header ac3;
            recognised = ReadAc3Header(ac3, length, &candidate.mt);
        } else if (next == 0x0000) {
            kind = MpegStreamKind::Subpicture;
            if (known(kind))
                return StreamTrackId(candidate);
            SubpictureHeader sp;
            recognised = ReadFf90SubtitleHeader(sp, &candidate.mt);
        }
    }
    return StreamTrackId(candidate);
}

// --- program tables -------------------------------------------------------------

void MpegStreamParser::ParseProgramTables(const TransportPacketHeader& header)
{
    // The critical section is recursive, so a nested scan on this thread can enter again while it
    // is held.
    CComCritSecLock<CComAutoCriticalSection> lock(programLock);
    SectionHeader section;

    if (header.pid != 0) {
        // Program map section of a program the association table named.
        if (!programs.Lookup(header.pid))
            return;
        if (!ReadSectionHeader(section) || section.tableId != 2)
            return;
        // Filled locally and zeroed, so that the copy at the end also clears slots left from a
        // longer, older map.
        WORD pids[kMaxProgramPids] = {};
        ReadBits(3);
        ReadBits(13);  // PCR PID
        ReadBits(4);
        const int infoLength = static_cast<int>(ReadBits(12));
        // sectionLength counts from behind its own field: 9 bytes are the rest of the section
        // header (5) plus the PCR PID and info length (4), and the last 4 are the CRC. A length of
        // 23 without program info leaves 10 bytes, two entries of 5.
        int remaining = section.sectionLength - 9 - infoLength - 4;
        SkipBytes(infoLength);
        // An entry takes at least 5 bytes, so a shorter rest ends the list; entries beyond the
        // sixteenth are dropped.
        for (int n = 0; remaining >= 5 && n < kMaxProgramPids; ++n) {
            ReadBits(8);  // stream type
            ReadBits(3);
            pids[n] = static_cast<WORD>(ReadBits(13));
            ReadBits(4);
            const int esInfoLength = static_cast<int>(ReadBits(12));
            remaining -= esInfoLength + 5;
            SkipBytes(esInfoLength);
        }
        // Looked up again: the reads above may have run a nested scan.
        if (auto* entry = programs.Lookup(header.pid))
            for (int i = 0; i < kMaxProgramPids; ++i)
                entry->m_value.pids[i] = pids[i];
        return;
    }

    // Program association section.
    if (!ReadSectionHeader(section) || section.tableId != 0)
        return;
    // Takes off 5 remaining header bytes and 4 CRC bytes, then counts 4 bytes per program: a
    // length of 17 gives 2. A length below 9 gives zero or less, and the loop does not run.
    int count = (section.sectionLength - 9) / 4;
    if (count > kMaxAssociations)
        count = kMaxAssociations;
    WORD listed[kMaxAssociations];
    int listedCount = 0;
    for (int i = 0; i < count; ++i) {
        const WORD number = static_cast<WORD>(ReadBits(16));
        ReadBits(3);
        const WORD pmtPid = static_cast<WORD>(ReadBits(13));
        if (number == 0)
            continue;  // the network information PID
        if (auto* entry = programs.Lookup(pmtPid)) {
            // Only the number is updated, so the stream PIDs learnt from an earlier map section
            // survive a repeated association table.
            entry->m_value.number = number;
        } else {
            MpegProgram program;
            program.number = number;
            if (!programs.SetAt(pmtPid, program))
                m_allocationFailed = true;
        }
        // At most one number is stored per pass, so count, already capped, also bounds this array.
        listed[listedCount++] = number;
    }
    // Programs no longer listed go; a removal may rehash the map, so the
    // walk starts again after each one.
    for (bool removed = true; removed;) {
        removed = false;
        for (POSITION pos = programs.GetStartPosition(); pos && !removed;) {
            // GetNext moves pos on, so the position of the entry under test is kept for the
            // removal.
            const POSITION at = pos;
            const WORD number = programs.GetNext(pos)->m_value.number;
            bool kept = false;
            for (int i = 0; i < listedCount && !kept; ++i)
                kept = listed[i] == number;
            if (!kept) {
                programs.RemoveAtPos(at);
                removed = true;
            }
        }
    }
}

// The pointer leads into the map, and the lock taken here ends with the call. A caller must hold
// programLock itself for as long as it uses the result.
const MpegProgram* MpegStreamParser::FindProgramOfPid(WORD pid)
{
    CComCritSecLock<CComAutoCriticalSection> lock(programLock);
    for (POSITION pos = programs.GetStartPosition(); pos;) {
        const auto* pair = programs.GetNext(pos);
        for (WORD p : pair->m_value.pids)
            if (p == pid)
                return &pair->m_value;
    }
    return nullptr;
}

bool MpegStreamParser::FindProgramOfPid(WORD pid, MpegProgram& program)
{
    // Held across both the search and the copy, so the entry cannot be changed or removed in
    // between; the inner call locks again on the same thread, which the critical section allows.
    CComCritSecLock<CComAutoCriticalSection> lock(programLock);
    const MpegProgram* found = FindProgramOfPid(pid);
    if (!found)
        return false;
    program = *found;
    return true;
}
