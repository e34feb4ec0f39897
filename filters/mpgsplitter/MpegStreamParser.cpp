/*
 * Recognises the MPEG container of an input, samples it for streams and time stamps, and derives a
 * byte rate from them. Construction runs all of this: detection comes first because the scan
 * depends on the container type, and the scan feeds the first and last time stamps from which the
 * rate is measured. The scan and the search for a track's next time stamp both step through the
 * input by reading a unit and skipping it. When a growing input is complete, its tail is scanned
 * again to extend the time range. Access to the stream lists from outside goes through a lock.
 */
#include "MpegStreamParser.h"

#include <DebugTrace.h>

#include "mpegcore/StartCodes.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Opening scans 5 MB at the start and 128 KB at later points straight
// through: a read of the source is three calls to Wine's server, so the
// scan reads 64 KB at a time.
constexpr int kParserCacheSize = 65536;
constexpr LONGLONG kDetectionWindow = 65536;
constexpr LONGLONG kFirstScanSpan = 5242880;  // 5 MB at the start
constexpr LONGLONG kLaterScanSpan = 131072;   // 128 KB at each later point
constexpr LONGLONG kCompletionScanSpan = 512000;
constexpr int kScanPoints = 6;
constexpr LONGLONG kTFrcHeaderLength = 1660;
constexpr LONGLONG kStartCodeSearchLimit = 65536;

}  // namespace

MpegStreamParser::MpegStreamParser(IAsyncReader* reader, HRESULT& result)
    : MpegHeaderReader(reader, result, kParserCacheSize, false)
{
    if (SUCCEEDED(result))
        result = Open();
}

MpegStreamParser::~MpegStreamParser()
{
    programs.RemoveAll();
    for (auto& list : streams)
        list.RemoveAll();
    pidToPesId.RemoveAll();
}

// --- detection --------------------------------------------------------------

bool MpegStreamParser::DetectTransportStream()
{
    Seek(0);
    if (ReadBits(32, true) == 0x54467263)
        Seek(kTFrcHeaderLength);  // "TFrc" recorder header
    TransportPacketHeader h;
    // Four headers in a row are required, each looked for from the place the previous one
    // predicts, so that a chance sync byte does not decide the type.
    for (int count = 0; ReadTransportPacketHeader(h, true);) {
        Seek(h.nextPacketPos);
        if (++count == 4)
            return true;
    }
    return false;
}

bool MpegStreamParser::DetectPvaStream()
{
    Seek(0);
    PvaHeader h;
    for (int count = 0; ReadPvaHeader(h, true);) {
        // ReadPvaHeader ends at the first payload byte, so adding the payload length leads to the
        // next packet.
        Seek(GetPosition() + h.length);
        if (++count == 4)
            return true;
    }
    return false;
}

bool MpegStreamParser::DetectProgramOrPesStream()
{
    Seek(0);
    // One readable pack header settles a program stream, whereas a PES header counts only if its
    // payload begins with 00 00 01. The search gives up once at least four start codes have failed
    // and 64 KB are passed; either condition alone lets it go on.
    for (int count = 0;;) {
        BYTE code = 0;
        if (!NextStartCode(code, kStartCodeSearchLimit))
            return false;
        if (code == mpegcore::kPackHeaderCode) {
            PackHeader pack;
            if (ReadPackHeader(pack)) {
                containerType = MpegContainerType::ProgramStream;
                // The coded rate in bits is kept as bytes, so 10080000 bit/s becomes 1260000. It
                // is provisional: MeasureByteRate later weighs it against the time stamps.
                byteRate = static_cast<LONG>(pack.bitRate >> 3);
                return true;
            }
        } else if ((code >= mpegcore::kAudioStreamId && code <= 0xEF) || code == mpegcore::kPrivateStream1Id) {
            PesHeader pes;
            if (ReadPesHeader(pes, code) && ReadBits(24, true) == 1) {
                containerType = MpegContainerType::PesStream;
                return true;
            }
        }
        if (++count >= 4 && GetPosition() >= kDetectionWindow)
            return false;
    }
}

HRESULT MpegStreamParser::Open()
{
    containerType = MpegContainerType::None;
    if (DetectTransportStream())
        containerType = MpegContainerType::TransportStream;
    else if (DetectPvaStream())
        containerType = MpegContainerType::PvaStream;
    else
        DetectProgramOrPesStream();
    Seek(0);
    if (containerType == MpegContainerType::None) {
        DbgLog((LOG_ERROR, 1, "MpegStreamParser: no MPEG container recognised in %I64d bytes", GetLength()));
        return E_FAIL;
    }
    DbgLog((LOG_TRACE, 1, "MpegStreamParser: container %d, %I64d bytes%s", static_cast<int>(containerType), GetLength(),
            IsStreaming() ? " (growing)" : ""));

    firstTimestamp = firstTimestampPos = kUnsetTimestamp;
    lastTimestamp = lastTimestampPos = 0;

    if (IsStreaming()) {
        // Waits for data ahead in at most 30 attempts; the scan then goes on with whatever has
        // arrived.
        for (int i = 0; i < 30 && HasMoreData(102400, 100) != S_OK; ++i) {
        }
    }
    if (IsStreaming() || IsRandomAccess()) {
        // Sample the input at six points: the first 5 MB, then 128 KB at
        // each fifth of the length, the last range ending at the end.
        LONGLONG points[kScanPoints];
        // For 100000000 bytes the points are 0, 20000000 and so on up to 100000000, the last of
        // which is then pulled back to 99868928.
        for (int i = 0; i < kScanPoints; ++i)
            points[i] = GetLength() * i / (kScanPoints - 1);
        LONGLONG lastStop = 0;
        for (LONGLONG start : points) {
            if (start > GetLength() - kLaterScanSpan)
                start = GetLength() - kLaterScanSpan;
            // This clamp has to follow the one above, which makes start negative for inputs
            // shorter than 128 KB. It also keeps ranges from overlapping: in an input of 1000000
            // bytes the first range covers everything, and the later ones start behind the end and
            // scan nothing.
            if (start < lastStop)
                start = lastStop;
            const LONGLONG stop = start + (lastStop == 0 ? kFirstScanSpan : kLaterScanSpan);
            lastStop = stop;
            const HRESULT hr = ScanStreams(start, stop);
            if (FAILED(hr))
                return hr;
        }
    } else {
        const HRESULT hr = ScanStreams(0, kLaterScanSpan);
        if (FAILED(hr))
            return hr;
    }

    // Both differences must be positive, because the byte rate is their quotient.
    if (lastTimestampPos - firstTimestampPos <= 0 || lastTimestamp - firstTimestamp <= 0) {
        DbgLog((LOG_ERROR, 1, "MpegStreamParser: fewer than two increasing time stamps"));
        return E_FAIL;
    }
    MeasureByteRate();
    DbgLog((LOG_TRACE, 1, "MpegStreamParser: time stamps %I64d .. %I64d, %ld bytes/s", firstTimestamp, lastTimestamp,
            byteRate));

    // The empty entry that stands for "no sub-picture" on the sub-picture pin.
    if (!streams[static_cast<int>(MpegStreamKind::Video)].IsEmpty() ||
        !streams[static_cast<int>(MpegStreamKind::Subpicture)].IsEmpty()) {
        MpegStreamEntry none;
        none.mt.SetType(&MEDIATYPE_Video);
        none.mt.SetSubtype(&MEDIASUBTYPE_DVD_SUBPICTURE);
        none.mt.SetFormatType(&FORMAT_None);
        // Cleared first so that the test below speaks for this AddStream call alone.
        m_allocationFailed = false;
        AddStream(MpegStreamKind::Subpicture, none);
        if (m_allocationFailed)
            return E_OUTOFMEMORY;
    }
    Seek(0);
    return S_OK;
}

// Bytes between the two stamps, scaled to one second of 100 ns units: 1000000 bytes over 20000000
// units give 500000 bytes/s. Without a positive distance in both, the old rate stays.
void MpegStreamParser::MeasureByteRate()
{
    const LONGLONG bytes = lastTimestampPos - firstTimestampPos;
    const LONGLONG time = lastTimestamp - firstTimestamp;
    if (bytes <= 0 || time <= 0)
        return;
    LONGLONG measured;
    // The product with 10000000 fits 64 bits only below about 922 GB; larger distances are
    // computed in floating point.
    if (bytes < 0x7FFFFFFFFFFFFFFFLL / 10000000)
        measured = 10000000 * bytes / time;
    else
        measured = static_cast<LONGLONG>(10000000.0 * static_cast<double>(bytes) / static_cast<double>(time));
    // Stamps of a damaged input can lie a tick apart over many bytes; kept
    // to 32 bits such a rate would turn negative and so would the duration.
    if (measured > LONG_MAX)
        return;
    byteRate = ChooseByteRate(byteRate, static_cast<LONG>(measured));
}

// Prefers the measured rate unless it exceeds the current one by at least a tenth and by at least
// 51200 bytes/s. Against 1000000, a measured 1200000 is rejected; against 100000, a measured
// 140000 is taken because the difference is only 40000.
LONG ChooseByteRate(LONG current, LONG measured)
{
    if (current == 0)
        return measured;
    const LONGLONG difference = static_cast<LONGLONG>(measured) - current;
    if (static_cast<double>(measured) / current < 1.1 || std::llabs(difference) < 51200)
        return measured;
    return current;
}

// --- scanning ---------------------------------------------------------------

void MpegStreamParser::NoteTimestamp(REFERENCE_TIME pts, LONGLONG position)
{
    if (firstTimestamp == kUnsetTimestamp) {
        firstTimestamp = pts;
        firstTimestampPos = position;
    }
    // The first stamp met stays the origin even if smaller ones follow, while the last is the
    // largest seen: 50, 40, 90, 70 leave 50 and 90.
    if (firstTimestamp < pts && lastTimestamp < pts) {
        lastTimestamp = pts;
        lastTimestampPos = position;
    }
}

HRESULT MpegStreamParser::ScanStreams(LONGLONG start, LONGLONG stop)
{
    Seek(start);
    if (stop > GetLength())
        stop = GetLength();
    m_allocationFailed = false;

    // The stop position limits where a unit may begin, not where it ends.
    while (GetPosition() < stop && containerType != MpegContainerType::None) {
        const LONGLONG before = GetPosition();
        MpegUnit unit;
        ReadUnit(unit);
        if (unit.kind == MpegUnit::Kind::Scrambled)
            return Scrambled();
        if (unit.ptsPresent)
            NoteTimestamp(unit.pts, unit.headerEnd);
        SkipUnit(unit);
        // A reader that no longer delivers data cannot move the scan on.
        if (GetPosition() <= before)
            break;
    }
    // ReadUnit and SkipUnit give no result here, so a failed allocation shows only in the flag
    // cleared before the loop.
    return m_allocationFailed ? E_OUTOFMEMORY : S_OK;
}

HRESULT MpegStreamParser::Scrambled()
{
    DbgLog((LOG_ERROR, 1, "MpegStreamParser: scrambled PES packet before %I64d", GetPosition()));
    return E_FAIL;
}

void MpegStreamParser::OnInputComplete()
{
    // The scan moves the reader and resets the allocation flag, so both are saved here and put
    // back afterwards. The first time stamp is kept, and the last can only grow.
    const ReadState state = SaveState();
    const bool allocationFailed = m_allocationFailed;
    if (SUCCEEDED(ScanStreams(GetLength() - kCompletionScanSpan, GetLength())))
        MeasureByteRate();
    m_allocationFailed = allocationFailed;
    RestoreState(state);
}

// Returns the track's next time stamp relative to the first one of the input, or -1 if none is
// found. SeekDemux relies on the reader being left at the start of the packet that carries the
// stamp, since it takes GetPosition as the place to seek to.
LONGLONG MpegStreamParser::FindNextTimestamp(DWORD track)
{
    LONGLONG result = -1;
    LONGLONG packetPos = -1;
    while (GetLength() - GetPosition() > 0 && containerType != MpegContainerType::None) {
        const LONGLONG before = GetPosition();
        MpegUnit unit;
        ReadUnit(unit);
        if (unit.start >= 0)
            packetPos = unit.start;
        if (unit.kind == MpegUnit::Kind::Payload && unit.ptsPresent && unit.track == track) {
            result = unit.pts;
            break;
        }
        SkipUnit(unit);
        if (GetPosition() <= before)
            break;
    }
    if (packetPos >= 0)
        Seek(packetPos);
    if (result >= 0)
        result -= firstTimestamp;
    return result;
}

// --- stream lists -------------------------------------------------------------

size_t MpegStreamParser::GetStreamCount(MpegStreamKind kind)
{
    CComCritSecLock<CComAutoCriticalSection> lock(streamLock);
    return streams[static_cast<int>(kind)].GetCount();
}

// Copies the entry under the lock, so the caller keeps no reference into the list. An index past
// the end gives false and leaves entry unchanged, which lets callers loop without asking for the
// count.
bool MpegStreamParser::GetStream(MpegStreamKind kind, size_t index, MpegStreamEntry& entry)
{
    CComCritSecLock<CComAutoCriticalSection> lock(streamLock);
    const CAtlList<MpegStreamEntry>& list = streams[static_cast<int>(kind)];
    const POSITION pos = list.FindIndex(index);
    if (!pos)
        return false;
    entry = list.GetAt(pos);
    return true;
}
