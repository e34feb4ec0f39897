// Demultiplexing over the walk: the loop of the parsing thread and the
// placing of the reader for a seek by time stamps.
#include "MpegStreamParser.h"

#include <climits>

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
// A growing input is demultiplexed while this much lies ahead.
constexpr LONGLONG kReadAhead = 512000;
// Where a growing input is joined: this far before its current end.
constexpr LONGLONG kStreamingTail = 102400;
// Time-stamp probes per stream when seeking.
constexpr int kSeekProbes = 10;
// The cache while demultiplexing, and the one the parser was opened with.
constexpr int kDemuxCacheSize = 1048576;
constexpr int kParseCacheSize = 65536;

}  // namespace

void MpegStreamParser::BeginDemux()
{
    demuxOffset = 0;
    // Demultiplexing reads the input straight through: a large cache saves
    // most of the reader's calls (each a round trip through the source, and
    // through Wine's File Source three calls to its server).
    if (!SetCacheSize(kDemuxCacheSize))
        SetCacheSize(kParseCacheSize);
}

void MpegStreamParser::Demultiplex(MpegDemuxSink& sink)
{
    const REFERENCE_TIME offset = demuxOffset ? demuxOffset : GetFirstTimestamp();
    while (!sink.DemuxStopRequested()) {
        const LONGLONG before = GetPosition();
        HRESULT hr = HasMoreData(kReadAhead, 1);
        if (hr == S_OK) {
            hr = DemuxUnit(sink, offset);
            if (hr == S_FALSE) {
                // Damaged input must not hold the loop at one place.
                if (GetPosition() == before)
                    Seek(before + 1);
                Sleep(1);
            }
        }
        if (FAILED(hr))
            break;
    }
}

HRESULT MpegStreamParser::DemuxUnit(MpegDemuxSink& sink, REFERENCE_TIME offset)
{
    MpegUnit unit;
    ReadUnit(unit);
    switch (unit.kind) {
    case MpegUnit::Kind::Unreadable:
        return S_FALSE;
    case MpegUnit::Kind::Scrambled:
        return E_FAIL;
    case MpegUnit::Kind::Payload:
        if (sink.WantsTrack(unit.track))
            sink.DeliverPayload(unit.track, unit.payloadLength, unit.ptsPresent, unit.pts - offset);
        break;
    case MpegUnit::Kind::Header:
    case MpegUnit::Kind::Skipped:
        break;
    }
    SkipUnit(unit);
    return S_OK;
}

bool MpegStreamParser::MasterStream(MpegStreamEntry& entry)
{
    for (int k = 0; k < kMpegStreamKindCount; ++k)
        if (GetStream(static_cast<MpegStreamKind>(k), 0, entry))
            return true;
    return false;
}

void MpegStreamParser::SeekDemux(REFERENCE_TIME t, REFERENCE_TIME duration, const CAtlArray<DWORD>& tracks)
{
    MpegStreamEntry master;
    if (!MasterStream(master))
        return;
    const DWORD masterTrack = StreamTrackId(master);

    if (IsStreaming()) {
        const LONGLONG from = GetLength() - kStreamingTail;
        Seek(from > 0 ? from : 0);
        demuxOffset = GetFirstTimestamp() + FindNextTimestamp(masterTrack);
        return;
    }
    const REFERENCE_TIME total = duration;
    if (t <= kSecond || total <= 0) {
        Seek(0);
        return;
    }

    const LONGLONG len = GetLength();
    const LONGLONG target = static_cast<LONGLONG>(static_cast<double>(t) / total * len);
    const REFERENCE_TIME hi = t - kSecond;
    const REFERENCE_TIME lo = t - kSecond * 3 / 2;
    LONGLONG best = LLONG_MAX;

    if (demuxOffset == 0) {
        // Each track is probed by its own time stamps; the earliest position
        // that one of them finds in its window wins.
        for (size_t i = 0; i < tracks.GetCount(); ++i) {
            Seek(target);
            REFERENCE_TIME prev = LLONG_MIN;
            for (int probe = 0; probe < kSeekProbes; ++probe) {
                const REFERENCE_TIME ts = FindNextTimestamp(tracks[i]);
                if (ts < 0)
                    break;
                REFERENCE_TIME dt = ts - hi;
                if (dt > 0 && dt == prev)
                    dt = kSecond;
                if ((lo <= ts && ts <= hi) || (prev > 0 && dt < 0)) {
                    if (GetPosition() < best)
                        best = GetPosition();
                    break;
                }
                Seek(GetPosition() - static_cast<LONGLONG>(static_cast<double>(dt) / total * len));
                prev = dt;
            }
        }
    }
    if (best != LLONG_MAX) {
        Seek(best);
        return;
    }

    // No stream reached its window: go by bytes, and let the first time
    // stamp found there stand for one second before t.
    const REFERENCE_TIME before = t - kSecond;
    const LONGLONG q = static_cast<LONGLONG>(static_cast<double>(before) / total * len);
    Seek(q);
    demuxOffset = GetFirstTimestamp() + FindNextTimestamp(masterTrack) - before;
    Seek(q);
}
