#include "SplitterFuzz.h"

#include "../MemoryAsyncReader.h"

#include <MpegStreamParser.h>

#include <vector>

namespace {

// The payload of one packet, read as the filter reads it for delivery.
void ReadPayload(MpegStreamParser& parser, LONGLONG length)
{
    const LONGLONG left = parser.GetLength() - parser.GetPosition();
    if (length > left)
        length = left;
    if (length <= 0 || length > (1 << 20))
        return;
    std::vector<BYTE> payload(static_cast<size_t>(length));
    parser.ReadBytes(payload.data(), length);
}

// One unit of demultiplexing; false when nothing could be read here.
bool DemuxUnit(MpegStreamParser& parser)
{
    BYTE code = 0;
    PesHeader pes = {};
    switch (parser.GetContainerType()) {
    case MpegContainerType::ProgramStream:
    case MpegContainerType::PesStream: {
        if (!parser.NextStartCode(code, 65536))
            return false;
        if (code == 0xBA) {
            PackHeader pack;
            return parser.ReadPackHeader(pack);
        }
        if (code == 0xBB) {
            SystemHeader system;
            return parser.ReadSystemHeader(system);
        }
        if (code < 0xBD || code >= 0xF0)
            return true;
        if (!parser.ReadPesHeader(pes, code) || pes.length == 0)
            return false;
        const LONGLONG pos = parser.GetPosition();
        parser.IdentifyStream(0, code, pes.length);
        ReadPayload(parser, pos + pes.length - parser.GetPosition());
        parser.Seek(pos + pes.length);
        return true;
    }
    case MpegContainerType::TransportStream: {
        TransportPacketHeader header;
        if (!parser.ReadTransportPacketHeader(header, true))
            return false;
        const LONGLONG pos = parser.GetPosition();
        if (header.payload) {
            if (header.payloadUnitStart) {
                parser.ParseProgramTables(header);
                parser.Seek(pos);
                if (parser.NextStartCode(code, 4) && parser.ReadPesHeader(pes, code))
                    parser.IdentifyStream(header.pid, code,
                                          header.payloadBytes - static_cast<int>(parser.GetPosition() - pos));
            }
            ReadPayload(parser, header.payloadBytes - (parser.GetPosition() - pos));
        }
        parser.Seek(header.nextPacketPos);
        return true;
    }
    case MpegContainerType::PvaStream: {
        PvaHeader header;
        if (!parser.ReadPvaHeader(header, true))
            return false;
        const LONGLONG pos = parser.GetPosition();
        ReadPayload(parser, header.length);
        parser.Seek(pos + header.length);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void DriveSplitter(const std::uint8_t* data, std::size_t size)
{
    MemoryAsyncReader source(std::vector<BYTE>(data, data + size));
    HRESULT hr = E_FAIL;
    MpegStreamParser parser(&source, hr);
    if (hr != S_OK)
        return;
    // Output pins: every stream of every kind.
    std::vector<DWORD> tracks;
    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        MpegStreamEntry entry;
        for (size_t i = 0; parser.GetStream(static_cast<MpegStreamKind>(k), i, entry); ++i)
            tracks.push_back(StreamTrackId(entry));
    }
    // A seek: from the middle, each track's next time stamp.
    for (DWORD track : tracks) {
        parser.Seek(parser.GetLength() / 2);
        parser.FindNextTimestamp(track);
    }
    // Demultiplexing from the start; damaged input must not hold the walk
    // at one place (the filter moves on by a byte as well).
    parser.SetCacheSize(256 * 1024);
    parser.Seek(0);
    for (int units = 0; units < 20000 && parser.HasMoreData(1, 0) == S_OK; ++units) {
        const LONGLONG before = parser.GetPosition();
        if (!DemuxUnit(parser) && parser.GetPosition() == before)
            parser.Seek(before + 1);
    }
}

void DriveHeaderReaders(const std::uint8_t* data, std::size_t size)
{
    MemoryAsyncReader source(std::vector<BYTE>(data, data + size));
    HRESULT hr = E_FAIL;
    MpegHeaderReader reader(&source, hr, 2048, false);
    if (hr != S_OK)
        return;
    const int limit = static_cast<int>(size);
    CMediaType mt;
    SequenceHeader sequence;
    AvcHeader avc;
    MpegAudioHeader mpegAudio;
    Ac3Header ac3;
    DtsHeader dts;
    AacHeader aac;
    LpcmHeader lpcm;
    SubpictureHeader sub;
    reader.ReadSequenceHeader(sequence, limit, &mt);
    reader.Seek(0);
    reader.ReadAvcHeader(avc, limit, &mt);
    reader.Seek(0);
    reader.ReadMpegAudioHeader(mpegAudio, limit, true, &mt);
    reader.Seek(0);
    reader.ReadAc3Header(ac3, limit, &mt);
    reader.Seek(0);
    reader.ReadDtsHeader(dts, limit, &mt);
    reader.Seek(0);
    reader.ReadAacHeader(aac, limit, &mt);
    reader.Seek(0);
    reader.ReadLpcmHeader(lpcm, &mt);
    reader.Seek(0);
    reader.ReadDvdSubpictureHeader(sub, &mt);
}
