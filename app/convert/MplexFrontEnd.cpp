#include "MplexFrontEnd.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <mpegcore/StartCodes.h>

#include <mjpeg_types.h>
#include <format_codes.h>
#include <mjpeg_logging.h>
#include <interact.hpp>
#include <multiplexor.hpp>

#include "DebugTrace.h"
#include "FileHelpers.h"
#include "MuxCutPlan.h"
#include "MuxFatalError.h"
#include "MuxInputStream.h"
#include "PS_Stream.h"
#include "nUnfinishedOutputs.h"

namespace {

constexpr log_level_t kLevelDebug = 1, kLevelInfo = 2, kLevelWarn = 3, kLevelError = 4, kLevelFatal = 16;

// Process-wide, as the callers rely on: the sync offset and the two lists
// of the running call.
int g_syncOffsetMs = 0;
std::vector<int> g_splitList;
std::vector<std::string> g_outputNames;

std::mutex g_logLock;
std::string g_lastError;
// Set while the library deletes a reader it could not recognise.
bool g_readerDeleted = false;
// Set while input detection runs: its failure is a result, not a box.
bool g_quietFatal = false;

void DefaultErrorBox(const char* message)
{
    int answer =
        MessageBoxA(nullptr, message, "Mux Error", MB_ICONERROR | MB_OKCANCEL | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    if (answer == IDCANCEL && IsDebuggerPresent())
        DebugBreak();
}
MuxErrorBoxProc g_errorBox = DefaultErrorBox;

void MuxLogHandler(log_level_t level, const char message[])
{
    std::lock_guard<std::mutex> hold(g_logLock);
    char line[300];
    std::snprintf(line, sizeof line, "%s", message ? message : "");
    switch (level) {
    case kLevelDebug:
        DbgLog((LOG_CUSTOM1, 4, "MuxDbg:  %s", line));
        break;
    case kLevelInfo:
        DbgLog((LOG_TRACE, 0, "MuxInfo: %s", line));
        break;
    case kLevelWarn:
        DbgLog((LOG_TRACE, 0, "MuxWarn: %s", line));
        break;
    case kLevelError:
    case kLevelFatal: {
        DbgLog((LOG_ERROR, 0, "**MuxError: %s", line));
        g_lastError = message ? message : "";
        const char* tail = "unrecogniseable!";
        size_t n = g_lastError.size(), t = std::strlen(tail);
        if (n >= t && g_lastError.compare(n - t, t, tail) == 0)
            g_readerDeleted = true;
        break;
    }
    default:
        break;
    }
}

[[noreturn]] void RaiseFatal(const std::string& message)
{
    if (!g_quietFatal && g_errorBox)
        g_errorBox(message.c_str());
    throw MuxFatal();
}

// The library's log handler for the duration of one call.
struct LogHandlerScope {
    LogHandlerScope() : previous(mjpeg_log_set_handler(MuxLogHandler)) { g_lastError.clear(); }
    ~LogHandlerScope() { mjpeg_log_set_handler(previous); }
    mjpeg_log_handler_t previous;
};

// Progress over the sectors of both passes; a non-zero answer stops.
class ProgressClock : public MuxSectorClock {
public:
    ProgressClock(MuxProgressProc proc, double estimate) : proc_(proc), estimate_(estimate) {}
    void Tick() override
    {
        if (!proc_)
            return;
        int done = static_cast<int>(counter_ * 100.0 / estimate_);
        ++counter_;
        int answer;
        try {
            answer = proc_(done, 100);
        } catch (...) {
            DbgLog((LOG_ERROR, 0, "MuxError: Exception (progress)"));
            answer = 1;
        }
        if (answer != 0) {
            DbgLog((LOG_TRACE, 0, "MuxBreak (progress) %d", answer));
            throw MuxStop();
        }
    }

private:
    MuxProgressProc proc_;
    double estimate_;
    double counter_ = 0;
};

void CheckMpegAudioRate(const std::string& path);
void CheckVideoHasPicture(const std::string& path);

// What ending a part and beginning the next add to the parts the counting
// pass measured: the run-out of the audio to the part's last picture, the
// end codes, and the next part's leading packs.
constexpr uint64_t kCutReserveSectors = 16;
// How often the parts are written again around cuts the library passed over.
constexpr int kMaxCutReplans = 8;

struct JobSettings {
    unsigned dataRate = 0;
    int format = 0;
    const char* output = nullptr;
    int maxSegmentKiB = 0;
};

// One multiplexing of the inputs: readers, job and multiplexor, destroyed
// in that reverse order.
class MuxPass {
public:
    explicit MuxPass(const JobSettings& s)
    {
        job_.data_rate = s.dataRate;
        job_.mux_format = s.format;
        job_.VBR = true;
        job_.outfile_pattern = s.output;
        // The library's own limit only arms the split; the output decides.
        job_.max_segment_size = s.maxSegmentKiB > 0 ? 1 : 0;
        if (g_syncOffsetMs >= 0)
            job_.audio_offset = g_syncOffsetMs * 27000;
        else
            job_.video_offset = -g_syncOffsetMs * 27000;
    }
    ~MuxPass() { mux_.reset(); }
    // 0, or the result of an input that is not recognised.
    int AddInputs(const std::string& video, const std::string& audio, const std::vector<uint64_t>& cuts)
    {
        video_.reset(new mux::MuxInputStream(video, cuts));
        if (!audio.empty())
            audio_.reset(new mux::MuxInputStream(audio));
        if (!Detect(video_))
            return kMuxVideoUnrecognised;
        if (job_.streams.back()->kind == MPEG_VIDEO)
            CheckVideoHasPicture(video);
        if (audio_ && !Detect(audio_))
            return kMuxAudioUnrecognised;
        if (audio_ && job_.streams.back()->kind == MPEG_AUDIO)
            CheckMpegAudioRate(audio);
        return kMuxOk;
    }
    void Build(OutputStream& out) { mux_.reset(new Multiplexor(job_, out, nullptr)); }
    unsigned SectorSize() const { return mux_->sector_size; }
    int Mpeg() const { return mux_->mpeg; }
    void Run() { mux_->Multiplex(); }

private:
    bool Detect(std::unique_ptr<mux::MuxInputStream>& reader)
    {
        std::vector<IBitStream*> one{reader.get()};
        g_readerDeleted = false;
        g_quietFatal = true;
        try {
            job_.SetupInputStreams(one);
        } catch (const MuxFatal&) {
            g_quietFatal = false;
            // The library has deleted a reader it could not recognise.
            if (g_readerDeleted)
                reader.release();
            return false;
        }
        g_quietFatal = false;
        return true;
    }

    std::unique_ptr<mux::MuxInputStream> video_, audio_;
    MultiplexJob job_;
    std::unique_ptr<Multiplexor> mux_;
};

// The library divides by the sample rate of the first MPEG audio frame
// before it checks it: a reserved version or rate index would end the
// process, so such a stream is the library's fatal error before it sees it.
void CheckMpegAudioRate(const std::string& path)
{
    uint8_t h[4] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t n = f ? std::fread(h, 1, sizeof h, f) : 0;
    if (f)
        std::fclose(f);
    if (n < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return;
    int version = (h[1] >> 3) & 3, rate = (h[2] >> 2) & 3;
    if (version == 1 || rate == 3)
        MuxFatalError("Invalid frequency in MPEG Audio stream header.");
}

// The library reads through a null access unit when the video holds no
// whole picture (one that a later picture, sequence or GOP start code
// ends), so that is its fatal error too.
void CheckVideoHasPicture(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    mpegcore::StartCodeWindow window;
    int c;
    bool picture = false, whole = false;
    while (!whole && (c = std::fgetc(f)) != EOF) {
        if (!window.push(uint8_t(c)))
            continue;
        const uint8_t code = window.code();
        const bool ends = code == mpegcore::kPictureStartCode || code == mpegcore::kSequenceHeaderCode ||
                          code == mpegcore::kSequenceEndCode || code == mpegcore::kGroupStartCode;
        whole = picture && ends;
        picture = picture || code == mpegcore::kPictureStartCode;
    }
    std::fclose(f);
    if (!whole)
        MuxFatalError("No whole picture in the video stream %s.", path.c_str());
}

// Below 100 bytes an input is refused, with the reason in the trace.
bool InputLongEnough(const char* kind, const char* name)
{
    LONGLONG size = 0;
    GetFileSize64(name, &size);
    if (size >= 100)
        return true;
    if (size == 0)
        DbgLog((LOG_ERROR, 0, "MuxError: %s is 0 bytes: %s %I64d", kind, name, size));
    else if (size < 0)
        DbgLog((LOG_ERROR, 0, "MuxError: could not open %s: %s %I64d", kind, name, size));
    else
        DbgLog((LOG_ERROR, 0, "MuxError: %s too short: %s %I64d", kind, name, size));
    return false;
}

namespace {

// The parts of one run stand in the journal of unfinished outputs (each
// part as it is opened) until the run returns: a kill on the way leaves
// them to be removed at the next start.
class PartsJournal {
public:
    explicit PartsJournal(const std::string& first) : m_first(first), m_before(g_outputNames.size())
    {
        nUnfinishedOutputs::Begin(first);
    }
    ~PartsJournal()
    {
        nUnfinishedOutputs::End(m_first);
        for (size_t i = m_before; i < g_outputNames.size(); ++i)
            nUnfinishedOutputs::End(g_outputNames[i]);
    }

private:
    std::string m_first;
    size_t m_before;
};

}  // namespace

int mplexRun(const JobSettings& settings, const char* video, const char* audio, MuxProgressProc progress)
{
    LogHandlerScope logging;
    if (!InputLongEnough("video", video))
        return kMuxVideoFileError;
    // The first part's name, so a pattern such as "movie%d.mpg" leaves no
    // stray file of that literal name.
    const std::string first = mux::FormatPartName(settings.output, 1, nullptr);
    PartsJournal journal(first);
    {
        HANDLE probe = first.size() <= mux::kMaxPartName ? FileCreate(first.c_str()) : INVALID_HANDLE_VALUE;
        if (probe == INVALID_HANDLE_VALUE) {
            DbgLog((LOG_ERROR, 0, "MuxError: cannot create output: %s", settings.output));
            return kMuxOutputError;
        }
        FileClose(probe);
    }
    std::string audioName = (audio && std::strlen(audio) >= 2) ? audio : "";
    LONGLONG videoSize = 0, audioSize = 0;
    GetFileSize64(video, &videoSize);
    if (!audioName.empty()) {
        if (!InputLongEnough("audio", audioName.c_str()))
            return kMuxAudioFileError;
        GetFileSize64(audioName.c_str(), &audioSize);
    }

    // Parts need planning only where the output may run past the first part.
    const bool split =
        settings.maxSegmentKiB > 0 && mux::OutputMayReach(static_cast<uint64_t>(videoSize + audioSize),
                                                          static_cast<uint64_t>(settings.maxSegmentKiB) * 1024);
    std::vector<uint64_t> cuts, gops, gopOutput, avoid;
    std::vector<int> sizes;
    uint64_t total = 0, reserve = 0;
    std::unique_ptr<mux::PS_Stream> out;
    const size_t namesBefore = g_outputNames.size();
    // A multiplexing that gave up leaves no part: none of them is a result.
    const auto removeParts = [&] {
        // Closed without writing more: the writes that failed stay failed.
        if (out)
            out->Abandon();
        for (size_t k = namesBefore; k < g_outputNames.size(); ++k)
            DeleteFileA(g_outputNames[k].c_str());
        g_outputNames.resize(namesBefore);
    };
    try {
        gops = split ? mux::FindGopStarts(video) : std::vector<uint64_t>();
        const bool counting = split && !gops.empty();
        std::unique_ptr<ProgressClock> clock;
        if (counting) {
            MuxPass pass(settings);
            int rc = pass.AddInputs(video, audioName, {});
            if (rc != kMuxOk)
                return rc;
            mux::MuxCountingOutput count(gops);
            pass.Build(count);
            double estimate = (videoSize + audioSize) * 1.1 / pass.SectorSize() * 2;
            clock.reset(new ProgressClock(progress, estimate >= 1 ? estimate : 1));
            count.SetClock(clock.get());
            pass.Run();
            // The first part takes the call's limit, later ones the split list
            // (as the output will when it opens them).
            sizes = g_splitList;
            if (sizes.empty())
                sizes.push_back(settings.maxSegmentKiB);
            sizes[0] = settings.maxSegmentKiB;
            gopOutput = count.GopOutput();
            total = count.Total();
            reserve = kCutReserveSectors * pass.SectorSize();
            cuts = mux::PlanCuts(gops, gopOutput, total, sizes, reserve);
        }
        for (int attempt = 0;; ++attempt) {
            MuxPass pass(settings);
            int rc = pass.AddInputs(video, audioName, cuts);
            if (rc != kMuxOk)
                return rc;
            // Built before the multiplexor, which only writes through it.
            out.reset(new mux::PS_Stream(
                settings.format == MPEG_FORMAT_MPEG1 || settings.format <= MPEG_FORMAT_VCD_STILL ? 1 : 2, 2048,
                settings.output, static_cast<uint64_t>(settings.maxSegmentKiB) * 1024, &g_splitList, &g_outputNames));
            out->SetPlannedCuts(static_cast<int>(cuts.size()));
            pass.Build(*out);
            if (!clock) {
                double estimate = (videoSize + audioSize) * 1.1 / pass.SectorSize();
                clock.reset(new ProgressClock(progress, estimate >= 1 ? estimate : 1));
            }
            out->SetClock(clock.get());
            bool stopped = false;
            try {
                pass.Run();
            } catch (const MuxStop&) {
                out->EndWithProgramEnd();
                stopped = true;
            }
            out->SetClock(nullptr);
            // The library passes over a sequence end before some GOPs and
            // runs the part on past its size: such a GOP is no cut point, and
            // the parts are written again without it.
            const size_t written = g_outputNames.size() - namesBefore;
            if (stopped || cuts.empty() || written >= cuts.size() + 1 || attempt == kMaxCutReplans)
                break;
            out.reset();
            // The first part longer than planned ran past the cut not taken.
            size_t missed = 0;
            uint64_t partStart = 0;
            for (; missed < cuts.size() && missed < written; ++missed) {
                const size_t g = std::find(gops.begin(), gops.end(), cuts[missed]) - gops.begin();
                LONGLONG size = 0;
                GetFileSize64(g_outputNames[namesBefore + missed].c_str(), &size);
                if (static_cast<uint64_t>(size) > gopOutput[g] - partStart + reserve)
                    break;
                partStart = gopOutput[g];
            }
            if (missed == cuts.size())
                break;
            avoid.push_back(cuts[missed]);
            mjpeg_info("Cut before %s not taken, planning again", std::to_string(cuts[missed]).c_str());
            for (size_t k = namesBefore; k < g_outputNames.size(); ++k)
                DeleteFileA(g_outputNames[k].c_str());
            g_outputNames.resize(namesBefore);
            cuts = mux::PlanCuts(gops, gopOutput, total, sizes, reserve, avoid);
        }
    } catch (const MuxStop&) {
        // Stopped in the counting pass: the empty first part made above is all
        // there is, and the caller learns its name like any other.
        g_outputNames.push_back(first);
    } catch (const MuxFatal&) {
        DbgLog((LOG_ERROR, 0, "MuxError: Exception"));
        removeParts();
        return kMuxFatalError;
    } catch (const std::bad_alloc&) {
        DbgLog((LOG_ERROR, 0, "MuxError: Exception"));
        removeParts();
        return kMuxFatalError;
    }
    return kMuxOk;
}

}  // namespace

void MuxFatalError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MuxLogHandler(kLevelFatal, text);
    RaiseFatal(text);
}

// The library's exit() and abort() come here (its archives are linked with
// the calls renamed): the message logged just before is the reason.
extern "C" void mvxMplexExit(int)
{
    RaiseFatal(g_lastError.empty() ? "multiplexer error" : g_lastError);
}
extern "C" void mvxMplexAbort()
{
    RaiseFatal(g_lastError.empty() ? "multiplexer aborted" : g_lastError);
}

MuxErrorBoxProc SetMuxErrorBox(MuxErrorBoxProc box)
{
    MuxErrorBoxProc previous = g_errorBox;
    g_errorBox = box;
    return previous;
}

int mplexVersion()
{
    return 4;
}

int mplexFiles(const char* output, const char* video, const char* audio, int format, unsigned dataRate,
               int maxSegmentKiB, int syncOffsetMs, MuxProgressProc progress)
{
    g_syncOffsetMs = syncOffsetMs;
    JobSettings s;
    s.dataRate = dataRate;
    s.format = format;
    s.output = output;
    s.maxSegmentKiB = maxSegmentKiB;
    return mplexRun(s, video, audio, progress);
}

int mplexFilesEx(const char* output, const char* video, const char* audio, int format, unsigned dataRate,
                 int syncOffsetMs, MuxProgressProc progress, std::vector<int> splitKiB,
                 std::vector<std::string>* outputNames)
{
    g_syncOffsetMs = syncOffsetMs;
    g_splitList = std::move(splitKiB);
    g_outputNames = outputNames ? *outputNames : std::vector<std::string>();
    JobSettings s;
    s.dataRate = dataRate;
    s.format = format;
    s.output = output;
    {
        LogHandlerScope logging;
        mjpeg_info("mplexFilesEx");
        if (!g_splitList.empty()) {
            s.maxSegmentKiB = g_splitList.front();
            mjpeg_info("Split Sizes:");
            for (int kib : g_splitList)
                mjpeg_info("%d", kib);
        }
    }
    int rc = mplexRun(s, video, audio, progress);
    if (outputNames)
        *outputNames = g_outputNames;
    return rc;
}
