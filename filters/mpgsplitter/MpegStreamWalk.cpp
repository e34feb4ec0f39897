// The walk over the container's units that scanning, the search for time
// stamps, seeking and demultiplexing share, so that they agree on what a
// unit is, which track it belongs to and what is skipped.
#include "MpegStreamParser.h"

#include "mpegcore/StartCodes.h"

namespace {

constexpr LONGLONG kStartCodeSearch = 65536;

bool IsPesStreamId(BYTE code)
{
    return code >= mpegcore::kPrivateStream1Id && code < 0xF0;
}
// PIDs 0-15 carry tables, 8191 is the null packet.
bool IsElementaryPid(WORD pid)
{
    return pid >= 16 && pid <= 8190;
}

// Takes the stamp of a PES header that ends at `end` into the unit; false
// (the unit scrambled) for a scrambled MPEG-2 packet.
bool TakePesHeader(const PesHeader& pes, LONGLONG end, MpegUnit& unit)
{
    if (pes.syntaxType == 2 && pes.scrambling) {
        unit.kind = MpegUnit::Kind::Scrambled;
        return false;
    }
    unit.headerEnd = end;
    unit.ptsPresent = pes.ptsPresent != 0;
    unit.pts = pes.pts;
    return true;
}

}  // namespace

void MpegStreamParser::ReadUnit(MpegUnit& unit)
{
    unit = MpegUnit();
    switch (containerType) {
    case MpegContainerType::ProgramStream:
    case MpegContainerType::PesStream:
        ReadProgramStreamUnit(unit);
        break;
    case MpegContainerType::TransportStream:
        ReadTransportUnit(unit);
        break;
    case MpegContainerType::PvaStream:
        ReadPvaUnit(unit);
        break;
    case MpegContainerType::None:
        break;
    }
}

void MpegStreamParser::ReadProgramStreamUnit(MpegUnit& unit)
{
    BYTE code = 0;
    if (!NextStartCode(code, kStartCodeSearch))
        return;
    unit.start = GetPosition() - 4;
    if (code == mpegcore::kPackHeaderCode) {
        PackHeader pack;
        if (ReadPackHeader(pack))
            unit.kind = MpegUnit::Kind::Header;
        return;
    }
    if (code == mpegcore::kSystemHeaderCode) {
        SystemHeader system;
        if (ReadSystemHeader(system))
            unit.kind = MpegUnit::Kind::Header;
        return;
    }
    if (!IsPesStreamId(code)) {
        unit.kind = MpegUnit::Kind::Header;
        return;
    }
    PesHeader pes = {};
    if (!ReadPesHeader(pes, code) || !TakePesHeader(pes, GetPosition(), unit))
        return;
    unit.track = IdentifyStream(0, code, pes.length);
    // A program-stream packet without a length cannot be delimited; its
    // stamp still counts.
    if (!pes.length)
        return;
    unit.kind = MpegUnit::Kind::Payload;
    unit.next = unit.headerEnd + pes.length;
    unit.payloadLength = unit.next - GetPosition();
}

void MpegStreamParser::ReadTransportUnit(MpegUnit& unit)
{
    TransportPacketHeader h;
    if (!ReadTransportPacketHeader(h, true))
        return;
    unit.start = h.nextPacketPos - GetTransportPacketLength();
    unit.next = h.nextPacketPos;
    unit.kind = MpegUnit::Kind::Skipped;
    const LONGLONG p = GetPosition();
    if (!h.payload)
        return;
    if (h.payloadUnitStart) {
        ParseProgramTables(h);
        Seek(p);
    }
    if (!IsElementaryPid(h.pid) || h.scrambling)
        return;
    BYTE code = 0;
    PesHeader pes = {};
    if (h.payloadUnitStart && NextStartCode(code, 4) && ReadPesHeader(pes, code)) {
        if (!TakePesHeader(pes, GetPosition(), unit))
            return;
    } else {
        code = 0;
    }
    unit.track = IdentifyStream(h.pid, code, h.payloadBytes - static_cast<int>(GetPosition() - p));
    unit.kind = MpegUnit::Kind::Payload;
    unit.payloadLength = h.payloadBytes - (GetPosition() - p);
}

void MpegStreamParser::ReadPvaUnit(MpegUnit& unit)
{
    PvaHeader h;
    if (!ReadPvaHeader(h, true))
        return;
    const LONGLONG p = GetPosition();
    unit.start = h.position;
    unit.headerEnd = p;
    unit.ptsPresent = h.ptsPresent != 0;
    unit.pts = h.pts;
    if (h.length)
        unit.next = p + h.length;
    // Video (1) and audio (2) are the streams of a PVA input; stream number
    // 0 would land on the sub-picture pin's empty entry, track 0.
    if (h.streamId != 1 && h.streamId != 2) {
        unit.kind = MpegUnit::Kind::Skipped;
        return;
    }
    unit.track =
        IdentifyStream(h.streamId, h.streamId == 1 ? mpegcore::kVideoStreamId : mpegcore::kAudioStreamId, h.length);
    unit.kind = MpegUnit::Kind::Payload;
    unit.payloadLength = p + h.length - GetPosition();
}
