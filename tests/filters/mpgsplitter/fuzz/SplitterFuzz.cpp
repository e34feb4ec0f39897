/*
 * Runs the splitter's parser and header readers over arbitrary bytes in memory and discards the
 * results, so only a fault or a hang counts as a failure. DriveSplitter lists the streams, looks
 * for a time stamp in each, then demultiplexes twice, calling BeginDemux, SeekDemux and
 * Demultiplex in that order. ReadingSink pulls the payloads from the same parser that is driving
 * it. DriveHeaderReaders skips the parser and tries the header readers one by one from byte 0.
 */
#include "SplitterFuzz.h"

#include "../MemoryAsyncReader.h"

#include <MpegStreamParser.h>

#include <vector>

namespace {

// Takes the payloads as the filter does, and ends a walk that runs long.
class ReadingSink : public MpegDemuxSink {
public:
    explicit ReadingSink(MpegStreamParser& parser) : parser_(parser) {}
    // Counts the queries, not the payloads, and stops at the 20001st; each run has a sink and thus
    // a count of its own.
    bool DemuxStopRequested() override { return ++units_ > 20000; }
    bool WantsTrack(DWORD) override { return true; }
    void DeliverPayload(DWORD, LONGLONG length, bool, REFERENCE_TIME) override
    {
        // The announced length comes from the data, so it is cut to what is left before anything
        // is allocated. What still exceeds 1 MiB is not read at all.
        const LONGLONG left = parser_.GetLength() - parser_.GetPosition();
        if (length > left)
            length = left;
        if (length <= 0 || length > (1 << 20))
            return;
        payload_.resize(static_cast<size_t>(length));
        parser_.ReadBytes(payload_.data(), length);
    }

private:
    MpegStreamParser& parser_;
    int units_ = 0;
    std::vector<BYTE> payload_;
};

}  // namespace

void DriveSplitter(const std::uint8_t* data, std::size_t size)
{
    MemoryAsyncReader source(std::vector<BYTE>(data, data + size));
    HRESULT hr = E_FAIL;
    MpegStreamParser parser(&source, hr);
    if (hr != S_OK)
        return;
    // Output pins: every stream of every kind; a seek probes video and audio.
    std::vector<DWORD> tracks;
    CAtlArray<DWORD> probed;
    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        MpegStreamEntry entry;
        for (size_t i = 0; parser.GetStream(static_cast<MpegStreamKind>(k), i, entry); ++i) {
            tracks.push_back(StreamTrackId(entry));
            if (k != static_cast<int>(MpegStreamKind::Subpicture))
                probed.Add(StreamTrackId(entry));
        }
    }
    for (DWORD track : tracks) {
        parser.Seek(parser.GetLength() / 2);
        parser.FindNextTimestamp(track);
    }
    const LONG rate = parser.GetByteRate();
    // Units of 100 ns: 1000000 bytes at 250000 per second give 40000000, or 4 s. Multiplying first
    // keeps the fraction of a second. Without a rate the duration is 0 and both runs seek to 0.
    const REFERENCE_TIME duration = rate > 0 ? 10000000LL * parser.GetLength() / rate : 0;
    // A run from a seek to the middle, then one from the start.
    parser.BeginDemux();
    parser.SeekDemux(duration / 2, duration, probed);
    ReadingSink fromMiddle(parser);
    parser.Demultiplex(fromMiddle);
    parser.BeginDemux();
    parser.SeekDemux(0, duration, probed);
    ReadingSink fromStart(parser);
    parser.Demultiplex(fromStart);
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
