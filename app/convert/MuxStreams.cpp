/*
 * Turns one job's video and audio files into program-stream parts on numbered media. MuxStreams
 * picks format and rate, estimates the output size, derives part sizes from the room left on the
 * current medium and runs mplexFilesEx on the calling thread. Once that succeeds, it books the
 * parts by their real sizes, since the planned ones are just limits. The progress procedure has no
 * context argument, so the sink and the cancel flag reach it through globals, which allow one run
 * at a time.
 */
#include "MuxStreams.h"

#include <windows.h>

#include "DebugTrace.h"
#include "FileHelpers.h"
#include "MplexFrontEnd.h"
#include "PS_Stream.h"
#include "ProcessUtilities.h"

namespace {

// Set just around the mplexFilesEx call; MuxStreamsRunning reads it as its running state.
iMuxStreamsSink* g_muxingSink = nullptr;
// Stays set until the next run clears it. MuxStreams needs it afterwards, because mplexFilesEx
// returns 0 for a stopped run as well as for a finished one.
bool g_cancelled = false;

// Keeps the window alive while the multiplexer runs on this thread, and
// stops it at the next sector once the user cancels.
int WINAPI MuxProgressCallback(int done, int total)
{
    if (!g_muxingSink)
        return 0;
    // Called for every sector: the bar moves and the window is served a few
    // times a second; the stop (a flag) is looked at every time.
    static ProgressPace pace;
    if (pace.Due(done, total)) {
        // Multiplexing takes the first three quarters of the bar: 50 of 100 reports 0.375. The
        // estimate may be passed, so 110 reports 0.825.
        g_muxingSink->Progress(total ? done / static_cast<double>(total) * 0.75 : done);
        PumpMessages(false);
    }
    if (g_muxingSink->Cancelled())
        g_cancelled = true;
    return g_cancelled ? 1 : 0;
}

// Gives 0 for an empty name or a size that cannot be read, so callers can add sizes without a
// check.
int64_t SizeOf(const std::string& path)
{
    LONGLONG size = 0;
    return path.empty() || GetFileSize64(path.c_str(), &size) < 0 ? 0 : size;
}

bool Exists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool MuxStreamsRunning()
{
    return g_muxingSink != nullptr;
}

bool MuxFormatFor(const MuxStreamsJob& job, int* mplexFormat, unsigned* muxRate)
{
    const bool standard = job.videoBitrate == job.standardVideoBitrate;
    // Bits per second plus a tenth, turned into bytes: 2,000,000 video and 224,000 audio give
    // about 305,800. The sum is made in double, so two large int rates cannot overflow.
    const unsigned custom = static_cast<unsigned>((static_cast<double>(job.videoBitrate) + job.audioBitrate) * 1.1 / 8);
    switch (job.outputFormat) {
    case kMuxOutputDvd:
        *mplexFormat = 8, *muxRate = 1260000;
        return true;
    case kMuxOutputSvcd:
        *mplexFormat = 5, *muxRate = standard ? 348600 : custom;
        return true;
    case kMuxOutputVcd:
        *mplexFormat = 2, *muxRate = standard ? 176400 : custom;
        return true;
    }
    return false;
}

std::vector<int> SplitSizesFor(int64_t expected, int64_t mediaSize, MuxMediaAccount account)
{
    std::vector<int> sizes;
    // MuxStreams falls back to the same size when it books the parts; the two must stay equal, or
    // the plan and the account disagree about when a medium is full.
    if (mediaSize <= 0)
        mediaSize = 2146435071;
    // The account is a copy: the plan moves it on here, and the caller's own changes only with
    // real sizes.
    int64_t used = account.bytesOnMedium;
    if (used > mediaSize) {
        DbgLog((LOG_TRACE, 0, "Ressetting totalBytes"));
        used = 0;
    }
    // Each part may take the whole room left on its medium, the last one too:
    // the expected size is an estimate, and a part cut to it would leave the
    // rest of an output larger than foreseen to a part of its own.
    int64_t remaining = expected;
    // With 1500 MiB expected, 700 MiB media and 300 MiB used, the rooms are 400, 700 and 700 MiB,
    // so the list is 409600, 716800, 716800 KiB, although the last part is expected to need just
    // 400 MiB.
    while (remaining > 0) {
        int64_t room = mediaSize - used;
        int64_t part = room < remaining ? room : remaining;
        int64_t kib = room / 1024;
        // Less than 1 KiB of room would round to 0, which the multiplexer takes as no limit, so
        // the part gets the size of a whole medium.
        if (kib == 0)
            kib = mediaSize / 1024;
        sizes.push_back(static_cast<int>(kib));
        DbgLog((LOG_TRACE, 0, "Split Size %I64d (=%I64d) CD %I64d total %I64d avsize %I64d", kib, part, mediaSize, used,
                remaining));
        remaining -= part;
        used += part;
        if (used >= mediaSize) {
            DbgLog((LOG_TRACE, 0, "totalBytes > CD"));
            used = 0;
        }
    }
    return sizes;
}

int MuxStreams(const MuxStreamsJob& job, MuxMediaAccount& media, std::vector<MuxStreamsPart>& parts,
               iMuxStreamsSink* sink)
{
    int format = 0;
    unsigned rate = 0;
    // A format that is not multiplexed is no error: the result is 0 and no part is added.
    if (!MuxFormatFor(job, &format, &rate))
        return 0;
    DbgLog((LOG_TRACE, 0, "MuxStreams"));
    if (mplexVersion() < 4)
        DbgLog((LOG_ERROR, 0, "Wrong multiplex lib"));
    DbgLog((LOG_TRACE, 0, "Video File %s", job.video.c_str()));
    DbgLog((LOG_TRACE, 0, "Audio File %s", job.audio.c_str()));
    DbgLog((LOG_TRACE, 0, "Multiplex File %s", job.output.c_str()));
    if (!Exists(job.video)) {
        if (sink)
            sink->Error(kMsgMultiplex, "No Video File");
        return -1;
    }
    const bool audio = Exists(job.audio);
    if (!audio && sink)
        sink->Warning(kMsgMultiplex, "No Audio File");
    DbgLog((LOG_TRACE, 0, "AV Offset%d", job.audioVideoOffsetMs));

    // The tenth on top stands for what multiplexing adds to the streams.
    int64_t expected = static_cast<int64_t>((SizeOf(job.video) + (audio ? SizeOf(job.audio) : 0)) * 1.1);
    std::vector<int> split = SplitSizesFor(expected, job.mediaSize, media);
    std::vector<std::string> names;
    g_muxingSink = sink;
    g_cancelled = false;
    // The output is a file name, not the multiplexer's pattern: a '%' of a
    // title stays a '%' of the name.
    const std::string pattern = mux::PartPatternOf(job.output);
    int rc = mplexFilesEx(pattern.c_str(), job.video.c_str(), audio ? job.audio.c_str() : nullptr, format, rate,
                          job.audioVideoOffsetMs, MuxProgressCallback, split, &names);
    g_muxingSink = nullptr;
    // Returns before the accounting and the temp file deletion, so media, parts and the input
    // files are left as they were.
    if (rc == 0 && g_cancelled) {
        // A cancelled job keeps no part: a partial disc image is no result.
        for (const std::string& n : names)
            DeleteFileA(n.c_str());
        DbgLog((LOG_TRACE, 0, "multiplexing MPEG cancelled"));
        return kMuxStreamsCancelled;
    }
    if (rc != 0) {
        DbgLog((LOG_TRACE, 0, "multiplexing MPEG ERROR %d", rc));
        if (sink) {
            switch (rc) {
            case 1:
                sink->Error(kMsgVideoConversion, nullptr);
                break;
            case 2:
                sink->Error(kMsgAudioConversion, nullptr);
                break;
            case 3:
                sink->Error(kMsgMultiplex, "Could not open output file");
                break;
            case 4:
                sink->Error(kMsgMultiplex, "Incorrect Video File");
                break;
            case 5:
                sink->Error(kMsgMultiplex, "Incorrect Audio File");
                break;
            default:
                sink->Error(kMsgMultiplex, "Unspecified Multiplex Error");
                break;
            }
        }
        return rc;
    }
    DbgLog((LOG_TRACE, 0, "multiplexing MPEG OK"));
    if (names.empty())
        names.push_back(job.output);
    const int64_t mediaSize = job.mediaSize > 0 ? job.mediaSize : 2146435071;
    for (const std::string& n : names) {
        DbgLog((LOG_TRACE, 0, "Split Name %s", n.c_str()));
        int64_t size = SizeOf(n);
        // A part is never divided here: with 400 MiB booked on a 700 MiB medium, one of 350 MiB
        // moves whole to the next medium and starts its count at 350. A part that fills the medium
        // exactly still stays on it.
        if (media.bytesOnMedium + size > mediaSize) {
            ++media.medium;
            media.bytesOnMedium = size;
        } else {
            media.bytesOnMedium += size;
        }
        parts.push_back({n, media.medium});
    }
    if (job.deleteTempFiles) {
        DbgLog((LOG_TRACE, 0, "Deleting Temp Files"));
        const struct {
            const std::string& file;
            const char* kind;
            const char* missing;
        } temps[] = {{job.video, "video", "No Video Temp File!"}, {job.audio, "audio", "No Audio Temp File!"}};
        // Reached only after a successful run. A file that cannot be deleted is logged and does
        // not change the result.
        for (const auto& t : temps) {
            if (!Exists(t.file)) {
                if (sink)
                    sink->Warning(kMsgMultiplex, t.missing);
            } else if (!DeleteFileA(t.file.c_str())) {
                DbgLog((LOG_ERROR, 0, "Could not delete %s file %s %d", t.kind, t.file.c_str(),
                        static_cast<int>(GetLastError())));
            }
        }
    }
    return 0;
}
