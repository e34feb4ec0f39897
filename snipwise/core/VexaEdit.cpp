/*
 * Cuts intervals out of MPEG program streams and writes them one after another into destination
 * files. Sources, destinations and intervals are registered first; cutToPieces may then derive a
 * second list whose pieces are limited in size, and generation walks one list or the other. For
 * each interval the source is analysed, its start is sought, and packs are copied up to its end.
 * Two clock offsets and a join record pass from one interval to the next of the same destination,
 * so the list order is the output order. Both lists own their elements.
 */
#include "snipwise/MpegEditor.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/MpegProbe.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"
#include "snipwise/TimeCode.h"
#include "CutState.h"
#include "DebugTrace.h"

#include <math.h>
#include <memory>

using qorv::CutListElement;

using qorv::TimeCode;

namespace {

// Milliseconds of three frames: a start or end this close to a picture
// counts as that picture.
int threeFrames(double rate)
{
    // At 25 frames per second this is 120 ms; with no rate known there is no tolerance at all.
    return rate > 0 ? (int)floor(3000.0 / rate) : 0;
}

// The target lies three frames early, and the signed subtraction keeps it from going below 0. At
// 25 frames per second 1,000 ms become 880 ms, or 79,200 ticks. Anything within the first 120 ms
// gives 0, which processCutList treats as a cut from the very beginning.
unsigned __int64 ticksBefore(unsigned ms, double rate)
{
    const __int64 t = (__int64)ms - threeFrames(rate);
    return t > 0 ? (unsigned __int64)t * 90u : 0;
}

// Works on a copy because calculateMS writes to its object, and the interval's own time code must
// not change here.
unsigned msOf(const TimeCode* tc, double rate)
{
    TimeCode copy;
    copy.copy(tc);
    copy.calculateMS(rate);
    return copy.getMS();
}

// Fills both forms, milliseconds and fields, so the result can go straight into add or a new
// interval.
TimeCode fromMs(unsigned ms, double rate)
{
    TimeCode tc;
    tc.setMS(ms);
    tc.calculateFromMS(rate);
    return tc;
}

}  // namespace

VexaEdit::VexaEdit() {}

VexaEdit::~VexaEdit()
{
    clear(m_cutList);
    clear(m_splitList);
}

void VexaEdit::clear(std::vector<CutListElement*>& list)
{
    for (CutListElement* e : list)
        delete e;
    list.clear();
}

int VexaEdit::analyseSource(int id)
{
    DbgLog((LOG_TRACE, 1, "VexaEdit: analyse Source"));
    return MpegEditor::analyseSource(id);
}

// Returns the index of the new source, which the intervals use as their source id, or -1.
// m_sourceType is one value for the whole editor, so the last path probed decides it.
int VexaEdit::addSource(const char* path)
{
    if (!path || !qorvIsMpegFile(path)) {
        DbgLog((LOG_ERROR, 1, "no mpeg file: %s", path ? path : "(null)"));
        return -1;
    }
    if (qorvIsMpegProgram(path)) {
        DbgLog((LOG_TRACE, 1, "mpeg program stream: %s", path));
        m_sourceType = SOURCE_PROGRAM;
    } else {
        m_sourceType = SOURCE_VIDEO_ES;
    }
    // Owned here until the list holds it, so that a list that cannot grow
    // closes the file again.
    std::unique_ptr<hugefile> file(new hugefile);
    if (numSources() >= MaxFiles || !file->open(path, hugefile::ModeRead)) {
        DbgLog((LOG_ERROR, 1, "addSource: cannot add %s", path));
        return -1;
    }
    m_sources.push_back(File{file.get(), path, 0.0, 0});
    file.release();
    return numSources() - 1;
}

int VexaEdit::addDestination(const char* path)
{
    if (!path)
        return -1;
    std::unique_ptr<hugefile> file(new hugefile);
    // Creating and read-write access are two open modes, so the file is closed in between; if the
    // creation failed, the second open is not tried.
    bool ok = numDestinations() < MaxFiles && file->open(path, hugefile::ModeCreate);
    file->close();
    ok = ok && file->open(path, hugefile::ModeReadWrite);
    if (!ok) {
        DbgLog((LOG_ERROR, 1, "addDestination: cannot add %s", path));
        return -1;
    }
    file->setWriteBehind(true);  // flushed at the end of every generation
    m_destinations.push_back(File{file.get(), path, 0.0, 0});
    file.release();
    return numDestinations() - 1;
}

int VexaEdit::addInterval(int sourceId, const TimeCode* start, const TimeCode* end, int destinationId)
{
    // The destination id is checked only against MaxFiles, so an interval may be added before its
    // destination. processCutList rejects it if there is still none by then.
    if (sourceId < 0 || sourceId >= numSources() || destinationId < 0 || destinationId >= MaxFiles || !start || !end)
        return -1;
    CutListElement* e = new CutListElement(sourceId, start, end, destinationId);
    e->getStart()->calculateMS(m_frameRate);
    e->getEnd()->calculateMS(m_frameRate);
    m_cutList.push_back(e);
    DbgLog((LOG_TRACE, 1, "Adding Interval %dms..%dms to ID %d", (int)e->getStart()->getMS(), (int)e->getEnd()->getMS(),
            destinationId));
    return numIntervals() - 1;
}

int VexaEdit::addIntervalFrames(int sourceId, int startFrame, int endFrame, int destinationId)
{
    // Until a frame rate is known, 25 per second stands in for it: frame 100 lies at 4,000 ms.
    const double rate = m_frameRate > 0 ? m_frameRate : 25.0;
    TimeCode start = fromMs((unsigned)(startFrame / rate * 1000.0), m_frameRate);
    TimeCode end = fromMs((unsigned)(endFrame / rate * 1000.0), m_frameRate);
    return addInterval(sourceId, &start, &end, destinationId);
}

// The order matters because generation writes the intervals as they stand in the list. Indexes out
// of range are ignored.
void VexaEdit::swapIntervals(int i, int j)
{
    if (i >= 0 && j >= 0 && i < numIntervals() && j < numIntervals() && i != j)
        std::swap(m_cutList[i], m_cutList[j]);
}

void VexaEdit::removeInterval(int i)
{
    if (i >= 0 && i < numIntervals()) {
        delete m_cutList[i];
        m_cutList.erase(m_cutList.begin() + i);
    }
}

int VexaEdit::intervalStartMS(int i)
{
    if (i < 0 || i >= numIntervals() || !m_cutList[i]->getStart())
        return 0;
    // Worked out afresh, so that a frame rate set after the interval was added counts.
    m_cutList[i]->getStart()->calculateMS(m_frameRate);
    return (int)m_cutList[i]->getStart()->getMS();
}

int VexaEdit::getSourceIDFromInterval(int i)
{
    return i >= 0 && i < numIntervals() ? m_cutList[i]->getSourceId() : -1;
}

// While there is a split list the index refers to that list, not to the intervals as added. The
// times are those processCutList stored during generation, in milliseconds from the source's first
// video DTS.
bool VexaEdit::getIntervalTimesAfterCut(int i, int* startMs, int* endMs)
{
    const std::vector<CutListElement*>& list = m_splitList.empty() ? m_cutList : m_splitList;
    if (i < 0 || i >= (int)list.size())
        return false;
    if (startMs)
        *startMs = list[i]->getStartAfterCut();
    if (endMs)
        *endMs = list[i]->getEndAfterCut();
    return true;
}

// Returns 0 on success and 1 for a bad index. The time codes handed out still belong to the
// interval, so they are gone once it is removed or the list is cleared.
int VexaEdit::getInterval(int i, int* sourceId, TimeCode** start, TimeCode** end, int* destinationId)
{
    if (i < 0 || i >= numIntervals())
        return 1;
    const CutListElement* e = m_cutList[i];
    if (sourceId)
        *sourceId = e->getSourceId();
    if (start)
        *start = e->getStart();
    if (end)
        *end = e->getEnd();
    if (destinationId)
        *destinationId = e->getDestinationId();
    return 0;
}

void VexaEdit::deleteCutList()
{
    clear(m_cutList);
}

const CutListElement* VexaEdit::splitInterval(int i) const
{
    return i >= 0 && i < numSplitIntervals() ? m_splitList[i] : nullptr;
}

// ---- splitting ---------------------------------------------------------------

__int64 VexaEdit::pieceDuration(__int64 audioSeconds, int pieceSize, __int64 bytes)
{
    const __int64 kilobytes = bytes / 1000;
    // Seconds times bytes over kilobytes gives milliseconds, so pieceSize is in bytes. 3,600
    // seconds in 1,800,000,000 bytes with pieces of 600,000,000 give 1,200,000 ms, less the fixed
    // 1,200. The result can be negative for small pieces, which the caller must refuse.
    return kilobytes > 0 ? (__int64)floor((double)audioSeconds * pieceSize / (double)kilobytes - 1200.0) : 0;
}

// Pieces are numbered from 1, and the number is also the destination id they are written to; the
// last one is returned, or -1 on failure. Source 0 alone sets the time per piece, even for
// intervals from other sources.
int VexaEdit::cutToPieces(int pieceSize, int unused, int keepWhole)
{
    (void)unused;
    DbgLog((LOG_TRACE, 1, "prepare for split"));
    hugefile* file = sourceFile(0);
    if (!file || !file->isOpen() || m_cutList.empty()) {
        DbgLog((LOG_ERROR, 1, "Error creating splitting intervals: no source"));
        return -1;
    }
    __int64 duration;
    {
        // The braces end the lock and the stream before the list is built. The file is shared with
        // later generation, so it is rewound after the analysis too.
        qorv::StreamState::Lock lock;
        file->seek(0);
        qorv::SystemStream stream(file);
        stream.analyse();
        file->seek(0);
        duration = stream.audioDuration()->getMS() / 1000;
    }
    const __int64 msPerPart = pieceDuration(duration, pieceSize, file->size());
    if (msPerPart <= 0) {
        DbgLog((LOG_ERROR, 1, "Error creating splitting intervals: timeperpart error"));
        return -1;
    }
    DbgLog((LOG_TRACE, 1, "msperpart=%d", (int)msPerPart));
    DbgLog((LOG_TRACE, 1, "cutlist size=%d", numIntervals()));
    std::vector<CutListElement*> pieces;
    const double rate = m_frameRate;
    int k = 1;
    // r is where the current piece goes on and q where it is full, both in source milliseconds.
    // With 60,000 ms per piece, intervals 0..90,000 and 200,000..250,000 give 0..60,000 as piece
    // 1, then 60,000..90,000 and 200,000..230,000 as piece 2, and 230,000..250,000 as piece 3.
    __int64 r = 0, q = 0;
    for (size_t i = 0; i < m_cutList.size(); ++i) {
        const CutListElement* e = m_cutList[i];
        const __int64 start = msOf(e->getStart(), rate);
        const __int64 end = msOf(e->getEnd(), rate);
        if (i == 0) {
            r = start;
            q = r + msPerPart;
        } else {
            // A piece goes on over the interval boundary with the time it has left.
            const __int64 left = q - r;
            r = start;
            q = r + left;
        }
        // An interval that ends exactly at q is left to the code after the loop; with >= an empty
        // piece would follow it.
        while (end > q) {
            TimeCode a = fromMs((unsigned)r, rate), b = fromMs((unsigned)q, rate);
            pieces.push_back(new CutListElement(e->getSourceId(), &a, &b, k));
            r = q;
            q += msPerPart;
            ++k;
        }
        TimeCode a = fromMs((unsigned)r, rate), b = fromMs((unsigned)end, rate);
        pieces.push_back(new CutListElement(e->getSourceId(), &a, &b, k));
        r = end;
        // Without this step the next interval would inherit 0 ms and open with an empty piece.
        // After the last interval it is skipped, so that k does not count a piece that has no
        // content.
        if (q == end && i + 1 < m_cutList.size()) {
            // The piece is full exactly at the interval's end.
            q = end + msPerPart;
            ++k;
            r = end;
        }
    }
    DbgLog((LOG_TRACE, 1, "newcut size=%d", (int)pieces.size()));
    clear(m_splitList);
    // The whole intervals come first, with their own destination ids, and the pieces follow. They
    // are copied because each list deletes its own elements.
    if (keepWhole)
        for (const CutListElement* e : m_cutList)
            m_splitList.push_back(new CutListElement(*e));
    m_splitList.insert(m_splitList.end(), pieces.begin(), pieces.end());
    DbgLog((LOG_TRACE, 1, "splitList size=%d", numSplitIntervals()));
    return k;
}

// ---- generation ---------------------------------------------------------------

int VexaEdit::generateDestination(qorv::ProgressCallback callback, int split)
{
    return processCutList(callback, split);
}

// A failed interval is skipped and the rest still run; the first error is what comes back, or 0.
// Intervals for one destination must stand together in the list, since a change of destination
// ends the file with a program end code.
int VexaEdit::processCutList(qorv::ProgressCallback callback, int split)
{
    qorv::StreamState::Lock lock;
    DbgLog((LOG_TRACE, 1, "demuxCutVideo"));
    // Asking for split output without a split list falls back to the plain cut list.
    const bool useSplit = split && !m_splitList.empty();
    DbgLog((LOG_TRACE, 1, useSplit ? "split output" : "without split"));
    const std::vector<CutListElement*>& list = useSplit ? m_splitList : m_cutList;
    DbgLog((LOG_TRACE, 1, "cutlist size: %d", (int)list.size()));
    DbgLog((LOG_TRACE, 1, "original list size: %d", numIntervals()));
    static const unsigned char endCode[4] = {0, 0, 1, mpegcore::kProgramEndCode};
    int result = 0;
    m_writeError = 0;
    auto fail = [&result](int code) {
        if (result == 0)
            result = code;
    };
    int current = -1;
    bool first = true;
    SystemTimeCode ptsOffset, scrOffset;
    // What each interval hands the next of its destination.
    qorv::CutJoin join;
    // Packs taken back from a tail that no interval has written again yet
    // go out where they were.
    auto writeHeld = [&join](hugefile* out) {
        join.held.write(out, nullptr, true, &join.scrFloor, &join.haveScrFloor);
    };
    const int total = (int)list.size();
    for (int n = 0; n < total; ++n) {
        CutListElement* e = list[n];
        DbgLog((LOG_TRACE, 1, "process cutlist"));
        const int sid = e->getSourceId();
        hugefile* source = sourceFile(sid);
        hugefile* destination = destinationFile(e->getDestinationId());
        if (!source || !destination || !e->getStart() || !e->getEnd()) {
            DbgLog((LOG_ERROR, 1, "Editor: interval %d names no source or destination", n + 1));
            fail(-1);
            continue;
        }
        // Sources are analysed on first use; the rate is needed below to turn time codes into
        // ticks.
        if (sourceFrameRate(sid) <= 0) {
            const int analysed = analyseSource(sid);
            if (analysed < 0) {
                fail(analysed);
                continue;
            }
        }
        const double rate = sourceFrameRate(sid);
        TimeCode start, end;
        start.copy(e->getStart());
        end.copy(e->getEnd());
        if (e->getDestinationId() != current) {
            if (current >= 0) {
                // Held packs belong to the file being left, so they must go out before its end
                // code and before join is replaced.
                writeHeld(destinationFile(current));
                destinationFile(current)->write(endCode, 4);
            }
            current = e->getDestinationId();
            first = true;
            // A fresh join keeps packs and clock floors of one destination out of the next.
            join = qorv::CutJoin();
        }
        if (callback)
            callback(1, n + 1, total, 0);
        start.calculateMS(rate);
        // Taken before the shift below is added, so 0 still means the beginning of the source
        // whatever its first stamp is.
        SystemTimeCode startTarget = SystemTimeCode::fromTicks(ticksBefore(start.getMS(), rate));
        source->seek(0);
        qorv::SystemStream stream(source);
        const int analysed = stream.analyse();
        if (analysed != 0) {
            DbgLog((LOG_ERROR, 1, "Editor: analyse error %d", analysed));
            fail(analysed);
            continue;
        }
        stream.isDVD();
        stream.reset();
        if (first) {
            DbgLog((LOG_TRACE, 1, "Editor: First Entry"));
            // A cut further in starts its offsets from the stream's first DTS and SCR; a cut from
            // the beginning starts them at 0.
            if (startTarget.ticks() > 0) {
                ptsOffset = *stream.firstVideoDTS();
                scrOffset = *stream.firstSCR();
            } else {
                ptsOffset = SystemTimeCode();
                scrOffset = SystemTimeCode();
            }
            DbgLog((LOG_TRACE, 1, "TimeOffsetPTS: %d", (int)ptsOffset.getMS()));
            DbgLog((LOG_TRACE, 1, "TimeOffsetSCR: %d", (int)scrOffset.getMS()));
            DbgLog((LOG_TRACE, 1, "Editor: Copy SystemHeader"));
            if (stream.copySystemHeader(destination, &ptsOffset, &scrOffset, true) != 0)
                stream.reset();  // a stream without one is cut all the same
        }
        SystemTimeCode firstDTS = *stream.firstVideoDTS();
        DbgLog((LOG_TRACE, 1, "analyse done"));
        // Interval times count from 0 but the stream's stamps begin at its first PTS, so that PTS
        // is added. With a first PTS of 1,000 ms, an end at 10 seconds becomes 11,000 ms, and at
        // 25 frames per second the end target is 10,880 ms.
        TimeCode shift = fromMs(stream.firstVideoPTS()->getMS(), rate);
        start.add(&shift, rate);
        end.add(&shift, rate);
        DbgLog((LOG_TRACE, 1, "Editor: Start Time > 0 .. search Start"));
        if (stream.gotoTimeCode(destination, &startTarget, &firstDTS, &ptsOffset, &scrOffset, first ? 2 : 0,
                                callback) != 0) {
            DbgLog((LOG_ERROR, 1, "Editor: start of interval %d not found", n + 1));
            fail(qorv::SW_ERR_EOF);
            continue;
        }
        // Order matters: packs still held from an earlier join go out before the new tail replaces
        // them. Setting tailStart to -1 keeps the same tail from being taken twice.
        if (!first && join.tailStart >= 0) {
            // The tail of the interval before is written again among this
            // interval's packs.
            writeHeld(destination);
            join.held.take(join.tail, destination, join.tailStart);
            join.tailStart = -1;
        }
        // The stream works on this join by pointer; it is declared outside the loop so that it
        // outlives each stream.
        stream.setJoin(&join);
        SystemTimeCode cutAt;
        if (stream.copyNextPackWithIFrame(destination, &ptsOffset, &scrOffset, &cutAt, first) ==
            qorv::SW_ERR_NO_GROUP_START) {
            // The tail taken back above would be lost if this interval gave up without writing it
            // out again.
            writeHeld(destination);
            fail(qorv::SW_ERR_NO_GROUP_START);
            continue;
        }
        // Tick values are unsigned, so a cut at or before the first DTS is set to 0 rather than
        // subtracted.
        const int startAfter = cutAt.ticks() > firstDTS.ticks() ? (int)((cutAt.ticks() - firstDTS.ticks()) / 90) : 0;
        // Cleared only once an interval has really begun, so after a failed start the next one is
        // still handled as the first of its destination.
        first = false;
        end.calculateMS(rate);
        SystemTimeCode endTarget = SystemTimeCode::fromTicks(ticksBefore(end.getMS(), rate));
        DbgLog((LOG_TRACE, 1, "Editor: Begin Copy."));
        DbgLog((LOG_TRACE, 1, "copying"));
        SystemTimeCode outAt;
        stream.copyToTimeCode(destination, &endTarget, &ptsOffset, &scrOffset, &outAt, callback);
        const int endAfter = outAt.ticks() > firstDTS.ticks() ? (int)((outAt.ticks() - firstDTS.ticks()) / 90) : 0;
        e->setTimesAfterCut(startAfter, endAfter);
        // The next interval decodes one frame after the last picture of this
        // one (3,600 ticks at 25 frames per second).
        const SystemTimeCode step(rate > 0 ? (unsigned)(90000.0 / rate + 0.5) : 3600u, 0);
        // Both clocks move on by the same step, which keeps the distance between them. At 29.97
        // frames per second the step rounds to 3,003 ticks.
        ptsOffset.add(&step);
        scrOffset.add(&step);
        DbgLog((LOG_TRACE, 1, "New TimeOffset PTS: %d SCR: %d", (int)ptsOffset.getMS(), (int)scrOffset.getMS()));
    }
    // The loop closes a destination only when another follows, so the last one gets its held packs
    // and end code here.
    if (current >= 0) {
        writeHeld(destinationFile(current));
        destinationFile(current)->write(endCode, 4);
    }
    // What was gathered goes out now, so that others can open the
    // destinations; a write the system refused fails the generation.
    for (int d = 0; d < numDestinations(); ++d) {
        hugefile* f = destinationFile(d);
        // Writes are gathered, so a refusal may show only at the flush; that is why flush runs
        // before writeFailed is asked. Every destination is checked, even after one has failed.
        if (f && (!f->flush() || f->writeFailed())) {
            DbgLog((LOG_ERROR, 1, "Editor: writing %s failed", destinationName(d)));
            fail(qorv::SW_ERR_WRITE);
            // What it holds is no cut: it goes, and its reason stays.
            if (!m_writeError)
                m_writeError = f->writeError();
            // The file has to be closed first, because Windows does not normally delete a file
            // that is still open.
            f->close();
            DeleteFileA(destinationName(d));
        }
    }
    DbgLog((LOG_TRACE, 1, "cleaning up"));
    return result;
}
