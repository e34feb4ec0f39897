/*
 * Multiplexes up to three video and audio streams into a program stream paced by scr_, a clock in
 * 90 kHz ticks. Handlers report through OnEvent, which signals a per-stream event; GetData waits
 * on it, appends bytes to that stream's one-packet buffer and records where units start and when
 * they are decoded. Start must set the handlers running first. Configure then reads the first
 * units, picks the rate, applies the delay and sets the clock, and Multiplex follows until
 * kMuxEnd. Until the streams run dry, a Multiplex call updates the decoder buffer model, then
 * sends one packet through FillPacket and WritePacket or moves scr_ on.
 */
#include "MPEGMux.h"

#include <DebugTrace.h>

#include <algorithm>
#include <climits>

namespace {

// A stream that has not stopped and stays silent this long makes GetData throw, which ends the
// pass. Stopped streams are read without waiting.
constexpr DWORD kDataTimeoutMs = 3000;
constexpr int64_t kHoldBackTicks = 90000;  // a packet is sent at most 1 s ahead of its time

// Rounds up to a multiple of 50 for non-negative values: 101 gives 150 / 50 * 50 = 150, while 100
// gives 149 / 50 * 50 = 100.
int64_t RoundUp50(int64_t v)
{
    return (v + 49) / 50 * 50;
}

const char* VideoKindName(int kind)
{
    return kind == kKindMpeg1Video ? "MPEG1" : kind == kKindMpeg2Video ? "MPEG2" : "unknown";
}

const char* AudioKindName(int kind)
{
    switch (kind) {
    case kKindMpeg1Audio:
        return "MPEG1 audio";
    case kKindMpeg2Audio:
        return "MPEG2 audio";
    case kKindAc3:
        return "AC3 audio";
    case kKindLpcm:
        return "LPCM audio";
    default:
        return "unknown";
    }
}

}  // namespace

int CreateStandardMux(const MuxStreamDesc* streams, int count, IEventSink* sink, int standard, int, int bitrate,
                      int64_t delay, int force, int cbr, IMPEGMux** mux)
{
    DbgLog((LOG_TRACE, 2, "CreateStandardMux"));
    if (!mux)
        return RC_FAILURE;
    *mux = nullptr;
    const MuxStandardInfo* info = FindMuxStandard(standard);
    // The upper bound of three matters beyond this check: Multiplex sorts the streams in a fixed
    // array of three indices.
    if (!info || !streams || count < 1 || count > 3 || !sink)
        return RC_FAILURE;
    int result = 0;
    CMPEGMux* m = nullptr;
    try {
        // The constructor reports failure through result instead of throwing, so an object may
        // exist that is only partly set up. It is deleted below and the caller's pointer stays
        // null.
        m = new CMPEGMux(streams, count, sink, *info, bitrate, delay, force, cbr, &result);
    } catch (...) {
        return RC_FAILURE;
    }
    if (result != 0) {
        delete m;
        return result;
    }
    *mux = m;
    return 0;
}

CMPEGMux::CMPEGMux(const MuxStreamDesc* streams, int count, IEventSink* sink, const MuxStandardInfo& standard,
                   int bitrate, int64_t delay, int force, int cbr, int* result)
    : standard_(standard), sink_(sink), writer_(sink, standard.mpeg2), count_(count), bitrate_(bitrate), force_(force),
      cbr_(cbr), currentDelay_(delay)
{
    DbgLog((LOG_TRACE, 2, "CMPEGMux"));
    *result = 0;
    // The plain MPEG-1 and MPEG-2 standards write packs without filler, so their packs may be
    // shorter than packSize. For the others each pack is filled up.
    paddingEnabled_ = standard.standard != kMuxMpeg1 && standard.standard != kMuxMpeg2;
    for (int i = 0; i < count; ++i) {
        Stream& s = streams_[i];
        s.source = streams[i].source;
        s.type = streams[i].type;
        s.streamId = streams[i].streamId & 0xFF;
        switch (s.type) {
        case kMuxVideo:
            s.handler.reset(new CMPEGVideoHandler(s.source, i, this));
            s.video = true;
            break;
        case kMuxMpegAudio:
            s.handler.reset(new CMPEG1AudioHandler(s.source, i, this));
            break;
        case kMuxAc3Audio3:
        case kMuxAc3Audio:
            s.handler.reset(new CAC3AudioHandler(s.source, i, this));
            ac3Present_ = true;
            break;
        default:
            *result = RC_FAILURE;
            return;
        }
        // Auto-reset and initially unsignalled: one successful wait in GetData consumes the
        // signal, and the next wait needs a new one from OnEvent.
        s.dataReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!s.dataReady) {
            *result = RC_FAILURE;
            return;
        }
        s.pstd = s.video ? standard.videoPstd : standard.audioPstd;
        s.maxPayload =
            s.video ? standard.videoPayload : (s.type == kMuxMpegAudio ? standard.audioPayload : standard.ac3Payload);
        // The buffer holds exactly one packet's payload. GetData limits each read to maxPayload -
        // count, so the handler cannot be asked to write past its end.
        s.data.assign(size_t(s.maxPayload), 0);
        DbgLog((LOG_TRACE, 3, "CMPEGMux: PSTD Buffer %d %d %d", s.pstd, s.maxPayload, int(s.data.size())));
        if (DvdRules()) {
            DbgLog((LOG_TRACE, 3, "Selected standard = DVD"));
            DbgLog((LOG_TRACE, 3, s.video ? "PSTD_buffer_size = 232K" : "PSTD_buffer_size = 4096"));
        }
    }
}

CMPEGMux::~CMPEGMux()
{
    for (int i = 0; i < count_; ++i) {
        Stream& s = streams_[i];
        // If the constructor returned early, the remaining entries have neither handler nor event
        // although count_ covers them, hence both null checks.
        if (s.handler)
            s.handler->Stop();
        s.handler.reset();
        if (s.dataReady)
            CloseHandle(s.dataReady);
    }
    if (ownThread_.joinable())
        ownThread_.join();
}

int CMPEGMux::Start()
{
    lastError_ = 0;
    {
        // The count must be in place before a handler starts, because a handler may report from
        // its own thread at once and MarkStopped would then decrement it.
        std::lock_guard<std::mutex> g(stateLock_);
        active_ = count_;
    }
    for (int i = 0; i < count_; ++i) {
        // A handler that fails to start only takes its own stream out. Start succeeds as long as
        // one stream is left.
        if (!streams_[i].handler->Start())
            MarkStopped(i);
    }
    std::lock_guard<std::mutex> g(stateLock_);
    return active_ > 0 ? 0 : RC_FAILURE;
}

int CMPEGMux::StartThread()
{
    // The thread object stays joinable after its function has returned, so this allows one pass
    // per object.
    if (ownThread_.joinable())
        return RC_FAILURE;
    try {
        ownThread_ = std::thread([this] {
            if (Configure() == kMuxEnd)
                return;
            while (Multiplex() != kMuxEnd) {
            }
        });
    } catch (...) {
        return RC_FAILURE;
    }
    return 0;
}

int CMPEGMux::Restart()
{
    // Streams end for good at a volume end here; a new volume is a new pass.
    return RC_FAILURE;
}

void CMPEGMux::StopCurrentVolume()
{
    DbgLog((LOG_TRACE, 2, "inside StopCurrentVolume()"));
    for (int i = 0; i < count_; ++i)
        if (streams_[i].video)
            streams_[i].handler->StopVolumeAt(0);
}

void CMPEGMux::MarkStopped(int i)
{
    // Both the handlers' threads, through OnEvent, and the multiplexing pass get here. Testing and
    // setting stopped under the lock makes a repeated call harmless: active_ drops once per
    // stream.
    std::lock_guard<std::mutex> g(stateLock_);
    if (!streams_[i].stopped) {
        streams_[i].stopped = true;
        --active_;
        DbgLog((LOG_TRACE, 3, "active streams = %d", active_));
    }
}

void CMPEGMux::OnEvent(int type, int value, int stream)
{
    if (stream < 0 || stream >= count_)
        return;
    Stream& s = streams_[stream];
    // A handler's end (3) only wakes the pass: the pass learns it when it
    // reads past the last unit (GetAccessUnitData), so its choices never
    // depend on when the handler's thread got round to ending.
    if (type == 1 || type == 3) {
        SetEvent(s.dataReady);
        return;
    }
    if (type == -1) {
        DbgLog((LOG_ERROR, 1, "Event error in notify"));
        if (value == RC_STREAM_ERROR)
            value = stream == 0 ? RC_VIDEO_FAILED : RC_AUDIO_FAILED;
        // An error is only recorded here. It neither stops the stream nor signals its event,
        // unlike the other event types.
        lastError_ = value;
        DbgLog((LOG_TRACE, 2, "SetLastError = %d", value));
        return;
    }
    MarkStopped(stream);
    SetEvent(s.dataReady);
    sink_->Notify(type, nullptr, RC_STREAM_ERROR);
}

// A stopped stream with bytes still in its buffer counts as active, so Multiplex writes its tail
// before it turns to the end packs.
bool CMPEGMux::StreamActive(int i) const
{
    const Stream& s = streams_[i];
    return !s.stopped || s.count > 0;
}

bool CMPEGMux::Finished(int i) const
{
    return !StreamActive(i);
}

// Time one pack takes at a rate in bits per second: bytes * 8 * 90000 / rate. A pack of 2048 bytes
// at 10080000 bit/s lasts 146 ticks, the fraction being cut off. A rate of zero or less falls back
// to muxRate_, and to 1 before that is set, so the division is always defined.
int64_t CMPEGMux::PackTicks(int rate) const
{
    if (rate <= 0)
        rate = muxRate_ > 0 ? muxRate_ : 1;
    return int64_t(standard_.packSize) * 720000 / rate;
}

// Appends at most maximum bytes to the stream's buffer and returns how many came. Zero means no
// room, no data or the end of the stream, with flags left at 0. A timeout throws instead, which
// Configure and Multiplex catch and turn into kMuxEnd.
int CMPEGMux::GetData(int i, int maximum, DWORD timeoutMs, int* flags)
{
    DbgLog((LOG_TRACE, 6, "enter GetData for stream id %d", streams_[i].streamId));
    Stream& s = streams_[i];
    *flags = 0;
    const int room = s.maxPayload - s.count;
    const int want = std::min(maximum, room);
    if (want <= 0)
        return 0;
    if (!s.stopped) {
        const DWORD w = WaitForSingleObject(s.dataReady, timeoutMs);
        // The second test of stopped is needed because OnEvent can stop the stream while this wait
        // is running; that is an end, not a timeout.
        if (w != WAIT_OBJECT_0 && !s.stopped) {
            lastError_ = i == 0 ? RC_VIDEO_FAILED : RC_AUDIO_FAILED;
            DbgLog((LOG_ERROR, 1, "throw: isn't stopped, but it can't get data id %d", s.streamId));
            throw RESULT_CODE(lastError_);
        }
    }
    UnitInfo info = {};
    int length = 0;
    // The handler writes directly behind the bytes already buffered. A nonzero result is how the
    // pass learns that the stream has ended.
    const int r = s.handler->GetAccessUnitData(s.data.data() + s.count, want, &info, &length);
    if (r != 0) {
        MarkStopped(i);
        return 0;
    }
    if (length == 0)
        return 0;
    *flags = info.flags;
    // A unit start always applies to the first byte of the chunk just read, so the old count is
    // its offset in the buffer. WritePacket relies on these offsets when it splits the buffer.
    const int at = s.count;
    s.count += length;
    if (info.flags & kUnitStart) {
        DbgLog((LOG_TRACE, 6, (info.flags & kUnitDelayed) ? "UnitStart: delayed ON" : "UnitStart: delayed OFF"));
        s.last = info;
        // timeOffset_ is the shift Configure chose to keep the clock positive. Units read before
        // that were moved by MoveTimestamps; later ones get the shift here.
        s.nextPts = info.pts + timeOffset_;
        s.nextDts = info.dts + timeOffset_;
        s.starts.push_back({at, s.nextPts, s.nextDts, (info.flags & kUnitDelayed) != 0});
        s.startSeen = true;
        s.unitBytes = 0;
        s.unitOpen = true;
        // The decoder buffer model counts the unit from its first byte.
        const bool bPicture = s.video && !(info.flags & kUnitDelayed);
        if (bPicture && !s.units.empty() && !s.units.back().bPicture)
            s.units.back().dts = s.nextDts;  // a reference picture leaves with the B-picture after it
        // Size -1 marks a unit whose end has not been read. UpdateBufferModel takes only units
        // with a known size out of the buffer, so this value must stay until kUnitEnd arrives.
        s.units.push_back({s.nextDts, -1, bPicture});
    }
    if (info.flags & kUnitSequenceHeader)
        s.sequenceFound = true;
    // This runs after the start handling, which resets the counter, and before the end handling,
    // which stores it. Chunks of 2000, 2000 and 500 bytes thus give a unit of 4500, and a unit
    // that fits one chunk gets its full size too.
    s.unitBytes += length;
    if ((info.flags & kUnitEnd) && s.unitOpen) {
        // The list can be empty while a unit is open, because ApplyDelay clears it when it drops
        // leading units.
        if (!s.units.empty())
            s.units.back().size = s.unitBytes;
        s.unitOpen = false;
    }
    return length;
}

// Shifts every stored copy of a time together: the latest unit's, those waiting in the packet
// buffer and those in the buffer model. Missing one would make the packet stamps disagree with the
// decode times that drive the clock.
void CMPEGMux::MoveTimestamps(int64_t ticks)
{
    for (int i = 0; i < count_; ++i) {
        Stream& s = streams_[i];
        s.nextPts += ticks;
        s.nextDts += ticks;
        for (UnitStart& u : s.starts) {
            u.pts += ticks;
            u.dts += ticks;
        }
        for (BufferedUnit& u : s.units)
            u.dts += ticks;
    }
}

// Applies the delay between video and audio before the clock is set. It returns false only if the
// stream being trimmed ends first. With video or audio absent there is nothing to shift against
// and the delay is ignored.
bool CMPEGMux::ApplyDelay()
{
    DbgLog((LOG_TRACE, 3, "m_currentDelay = %d", int(currentDelay_)));
    if (currentDelay_ == 0)
        return true;
    DbgLog((LOG_TRACE, 3, "start Synchronize()"));
    // With two streams of one kind the later index wins, so the delay concerns just one video and
    // one audio stream.
    int video = -1, audio = -1;
    for (int i = 0; i < count_; ++i)
        (streams_[i].video ? video : audio) = i;
    if (video < 0 || audio < 0)
        return true;
    const int64_t magnitude = currentDelay_ < 0 ? -currentDelay_ : currentDelay_;
    // A positive delay holds the video back, a negative one the audio.
    int target = currentDelay_ > 0 ? video : audio;
    int other = target == video ? audio : video;
    int64_t offset = magnitude;
    if (magnitude >= 50000) {
        // Drop the leading units of the stream that starts too early until
        // its time reaches the delay, then shift by what is left.
        const int drop = other;
        Stream& d = streams_[drop];
        const int64_t base = d.starts.empty() ? d.nextPts : d.starts.front().pts;
        int flags = 0;
        // Whole units go until the time has advanced by the delay less 50000 ticks. For a delay of
        // 135000 the loop runs while the advance is below 85000, so units of 2160 ticks stop it
        // after 40, at 86400.
        while (d.nextPts - base < magnitude - 50000) {
            d.count = 0;
            d.starts.clear();
            d.units.clear();
            // Reads on to the next unit start and throws away the chunks before it. Since count is
            // zero at each read, the unit that is kept begins at offset 0 of the buffer.
            for (;;) {
                if (d.stopped && d.count == 0)
                    return false;
                GetData(drop, d.maxPayload, kDataTimeoutMs, &flags);
                if (flags & kUnitStart)
                    break;
                d.count = 0;
            }
        }
        // What dropping whole units did not cover. In the example 135000 - 86400 leaves 48600 for
        // the target. If a long unit carried the advance to 140000, the difference would be -5000,
        // so the roles swap and the other stream gets 5000.
        const int64_t diff = magnitude - (d.nextPts - base);
        DbgLog((LOG_TRACE, 3, diff > 0 ? "delay_diff positive" : "delay_diff negative"));
        if (diff <= 0) {
            std::swap(other, target);
            offset = -diff;
        } else {
            offset = diff;
        }
        d.fullness = 0;
    }
    // The stream held back gets the offset on what it has read already and
    // on every later unit.
    Stream& t = streams_[target];
    t.handler->SetTimeOffset(0);
    t.handler->SetTimeOffset(offset);
    streams_[other].handler->SetTimeOffset(0);
    t.nextPts += offset;
    t.nextDts += offset;
    for (UnitStart& u : t.starts) {
        u.pts += offset;
        u.dts += offset;
    }
    for (BufferedUnit& u : t.units)
        u.dts += offset;
    DbgLog((LOG_TRACE, 3, "end Synchronize()"));
    return true;
}

// Must run once after Start and before Multiplex, which needs muxRate_, packRate_ and scr_ from
// here. The bytes read while probing stay in the stream buffers and become the first packets. Any
// exception, including a read timeout, ends the pass.
int CMPEGMux::Configure()
{
    DbgLog((LOG_TRACE, 2, "Mux configure entered"));
    try {
        firstPack_ = true;
        packRate_ = 0;
        scr_ = LLONG_MAX;
        int64_t sum = 0;
        for (int i = 0; i < count_; ++i) {
            Stream& s = streams_[i];
            DbgLog((LOG_TRACE, 3, "stream id %d (%d)", s.streamId, i));
            if (s.stopped)
                continue;
            DbgLog((LOG_TRACE, 3, "!stopped"));
            // The rate and buffer size used below come from the last unit start, and video needs
            // its sequence header as well. Reading goes on until both are known or the one-packet
            // buffer is full.
            while (!s.startSeen || (s.video && !s.sequenceFound)) {
                DbgLog((LOG_TRACE, 5, "in configure GetData(i, INFINITE) on = %d", i));
                int flags = 0;
                if (s.stopped && s.count == 0)
                    return kMuxEnd;
                if (s.count >= s.maxPayload)
                    return kMuxEnd;  // no unit start in a whole packet of data
                GetData(i, s.maxPayload, kDataTimeoutMs, &flags);
                if (s.stopped && !s.startSeen)
                    return kMuxEnd;
            }
            if (s.video) {
                DbgLog((LOG_TRACE, 3, "SEQ found"));
                DbgLog((LOG_TRACE, 2, "video stream is %s ", VideoKindName(s.last.kind)));
            } else {
                DbgLog((LOG_TRACE, 2, "audio stream is %s ", AudioKindName(s.last.kind)));
            }
            DbgLog((LOG_TRACE, 2, "with bps = %d\n", s.last.bitRate));
            DbgLog((LOG_TRACE, 3, "before max_bitrate = %d", int(sum)));
            sum += s.last.bitRate;
            DbgLog((LOG_TRACE, 3, "after max_bitrate = %d", int(sum)));
            // A zero in the standard's table means the decoder buffer size comes from the stream:
            // a bufferSize of 40960 gives 47104 bytes.
            if (s.pstd == 0)
                s.pstd = s.last.bufferSize + 6144;
        }
        const int pack = standard_.packSize;
        // Adds the share of 78 bytes of overhead per pack and a tenth as margin. For streams
        // totalling 1000000 bit/s and packs of 2048 bytes this is 1000000 + 39593 + 100000,
        // rounded up to 1139600.
        const int64_t estimate = RoundUp50(sum + sum * 78 / (pack - 78) + sum / 10);
        int64_t rate = (force_ || estimate < bitrate_) ? bitrate_ : estimate;
        DbgLog((LOG_TRACE, 2, "proposed max_bitrate = %d", int(rate)));
        switch (standard_.standard) {
        case kMuxVcd:
            DbgLog((LOG_TRACE, 2, "VCD standard selected"));
            break;
        case kMuxSvcd:
            DbgLog((LOG_TRACE, 2, "SVCD standard selected"));
            break;
        case kMuxXvcd:
            DbgLog((LOG_TRACE, 2, "XVCD standard selected"));
            break;
        case kMuxMpeg2:
            DbgLog((LOG_TRACE, 2, "MPEG2 standard selected"));
            break;
        case kMuxMpeg1:
            DbgLog((LOG_TRACE, 2, "MPEG1 standard selected"));
            break;
        default:
            DbgLog((LOG_TRACE, 2, "DVD DVR standard selected"));
            break;
        }
        // Without force, the proposed rate only serves to check the limit; the mux then runs at
        // the standard's maximum. With force, the requested bitrate is used even above that
        // maximum.
        if (!force_) {
            if (rate > standard_.maxRate) {
                sink_->Notify(-1, nullptr, RC_RATE_TOO_HIGH);
                lastError_ = RC_RATE_TOO_HIGH;
                DbgLog((LOG_ERROR, 1, "Estimated bitrate is bigger than %s. Use force bitrate option\n",
                        standard_.rateName));
                DbgLog((LOG_ERROR, 1, "EVENT_ERROR bitrate = %d", int(rate)));
                return kMuxEnd;
            }
            rate = standard_.maxRate;
        }
        if (rate < 400)
            rate = 400;  // a rate below the header's unit cannot pace packs
        muxRate_ = int(rate > INT_MAX ? INT_MAX : rate);
        std::vector<SystemHeaderStream> entries;
        for (int i = 0; i < count_; ++i)
            entries.push_back({streams_[i].streamId, streams_[i].video, streams_[i].pstd});
        writer_.BuildSystemHeader(muxRate_, standard_.standard == kMuxVcd, true, true, false, entries);
        if (standard_.standard == kMuxDvd || standard_.standard == kMuxDvr)
            sink_->Notify(2, nullptr, 0);
        if (standard_.standard == kMuxMpeg2 && muxRate_ > 10080000) {
            for (int i = 0; i < count_; ++i)
                if (streams_[i].video && streams_[i].last.kind == kKindMpeg2Video) {
                    streams_[i].pstd = streams_[i].last.bufferSize + 6144;
                    DbgLog((LOG_TRACE, 3, "PSTD_buffer_size = %dK", streams_[i].pstd / 1024));
                }
        }
        if (!ApplyDelay())
            return kMuxEnd;
        // The clock starts early enough for every stream's first unit to
        // fill its decoder buffer before it is decoded.
        int64_t start = LLONG_MAX, earliest = LLONG_MAX;
        for (int i = 0; i < count_; ++i) {
            const Stream& s = streams_[i];
            if (!s.startSeen)
                continue;
            const int64_t dts = s.starts.empty() ? s.nextDts : s.starts.front().dts;
            // Ticks needed to fill the decoder buffer at the stream's rate. 237568 bytes at
            // 8000000 bit/s take 21381 ticks, so a first decode time of 3600 asks for a clock
            // start of -17781.
            const int64_t fill = s.last.bitRate > 0 ? int64_t(s.last.bufferSize) * 720000 / s.last.bitRate : 0;
            start = std::min(start, dts - fill);
            earliest = std::min(earliest, dts);
        }
        if (start == LLONG_MAX)
            return kMuxEnd;
        // Room for the leading packs of the standards that write them.
        if (standard_.standard == kMuxVcd)
            start -= 2 * (1673280000LL / muxRate_) + 4;
        else if (standard_.standard == kMuxSvcd)
            start -= 2 * (1673280000LL / muxRate_) + 2;
        else if (standard_.standard == kMuxDvd)
            start -= 1474560000LL / muxRate_ + 1;
        // The clock may not start below zero, so everything moves up instead. A start of -17781
        // gives an offset of 17782: the first decode time goes from 3600 to 21382 and the clock
        // begins at 1.
        if (start < 0) {
            timeOffset_ = 1 - start;
            MoveTimestamps(timeOffset_);
            earliest += timeOffset_;
            start = 1;
        }
        // A slow stream with a large buffer could ask for a very early start. Multiplex holds back
        // packets stamped over kHoldBackTicks ahead, so starting sooner than that would only
        // produce waiting time.
        if (earliest - start > kHoldBackTicks)
            start = earliest - kHoldBackTicks;
        scr_ = start;
        packRate_ = muxRate_;
        int video = -1, audio = -1;
        for (int i = 0; i < count_; ++i)
            (streams_[i].video ? video : audio) = i;
        // The cast holds because the constructor sets the video flag only where it creates a
        // CMPEGVideoHandler.
        if (video >= 0 && audio >= 0)
            static_cast<CMPEGVideoHandler*>(streams_[video].handler.get())->LinkAudio(streams_[audio].handler.get());
        return kMuxContinue;
    } catch (...) {
        return kMuxEnd;
    }
}

void CMPEGMux::WriteLeadingPacks()
{
    // Each leading pack moves the clock by this much. Configure started the clock earlier for VCD,
    // SVCD and DVD to make room, so a change in the number of packs here needs the same change
    // there.
    const int64_t packTicks = PackTicks(muxRate_);
    switch (standard_.rules) {
    case MuxRules::Dvd:
        if (NavigationPacks()) {
            writer_.NavigationPack(scr_);
            scr_ += packTicks;
        }
        break;
    case MuxRules::Svcd:
        writer_.PackHeader(scr_, muxRate_, 0);
        writer_.WriteSystemHeader();
        if (paddingEnabled_)
            writer_.Padding(standard_.packSize - 14 - writer_.SystemHeaderSize());
        scr_ += packTicks;
        break;
    case MuxRules::Vcd:
        writer_.PackHeader(scr_, muxRate_, 0);
        writer_.VcdSystemHeader(false);
        if (paddingEnabled_)
            writer_.Padding(2297);
        scr_ += packTicks;
        writer_.PackHeader(scr_, muxRate_, 0);
        writer_.VcdSystemHeader(true);
        if (paddingEnabled_) {
            // 20 bytes less than in the first pack, because the zero block behind it takes that
            // space. WritePacket reserves the same 20 bytes after VCD audio.
            writer_.Padding(2277);
            writer_.ZeroBlock();
        }
        scr_ += packTicks;
        break;
    }
}

int CMPEGMux::WriteEndPacks()
{
    const int64_t packTicks = PackTicks(muxRate_);
    // Padding below is sized so that the 4-byte end code finishes the pack exactly at packSize;
    // the last VCD pack also leaves 20 bytes for its zero block.
    const int header = writer_.PackHeaderSize(0);
    switch (standard_.rules) {
    case MuxRules::Dvd:
        for (int k = 0; k < 2; ++k) {
            writer_.PackHeader(scr_, muxRate_, 0);
            if (paddingEnabled_)
                writer_.Padding(standard_.packSize - header - 4);
            writer_.EndCode(0x000001B7);
            DbgLog((LOG_TRACE, 3, "eos packet = %d", k));
            scr_ += packTicks;
        }
        break;
    case MuxRules::Svcd:
        for (int k = 0; k < 2; ++k) {
            writer_.PackHeader(scr_, muxRate_, 0);
            if (paddingEnabled_)
                writer_.Padding(standard_.packSize - header - 4);
            writer_.EndCode(0x000001B7);
            scr_ += packTicks;
        }
        if (paddingEnabled_)
            writer_.ZeroBlock();
        break;
    case MuxRules::Vcd:
        writer_.PackHeader(scr_, muxRate_, 0);
        if (paddingEnabled_)
            writer_.Padding(standard_.packSize - header - 4);
        writer_.EndCode(0x000001B9);
        scr_ += packTicks;
        writer_.PackHeader(scr_, muxRate_, 0);
        if (paddingEnabled_)
            writer_.Padding(standard_.packSize - header - 4 - 20);
        writer_.EndCode(0x000001B9);
        if (paddingEnabled_)
            writer_.ZeroBlock();
        DbgLog((LOG_TRACE, 3, "no active streams"));
        scr_ += packTicks;
        break;
    }
    return kMuxEnd;
}

// Plays the decoder: complete units whose decode time has come leave the buffer. With 30000 bytes
// held, a 20000-byte unit due at 1000 and an open one due at 4600, a clock of 2000 leaves 10000
// bytes and an earliestDts of 4600. Outside the DVD rules, an open unit already overdue on a
// running stream is an underflow.
void CMPEGMux::UpdateBufferModel(bool* underflow, int* underflowStream)
{
    *underflow = false;
    for (int i = 0; i < count_; ++i) {
        Stream& s = streams_[i];
        while (!s.units.empty() && s.units.front().size >= 0 && s.units.front().dts <= scr_) {
            s.fullness -= s.units.front().size;
            s.units.pop_front();
            s.bufferFull = false;
        }
        // A unit decoded before it was completely sent (a picture larger
        // than the buffer) leaves what has arrived of it.
        if (standard_.rules == MuxRules::Dvd && !s.units.empty() && s.units.front().size < 0 &&
            s.units.front().dts <= scr_)
            s.fullness = 0;
        // A unit's size is known once it is read, which can be before all of its bytes are sent,
        // so subtracting it may go below zero.
        if (s.fullness < 0)
            s.fullness = 0;
        s.hasEarliest = !s.units.empty();
        s.earliestDts = s.hasEarliest ? s.units.front().dts : 0;
        if (standard_.rules != MuxRules::Dvd && !s.stopped && !s.units.empty() && s.units.front().size < 0 &&
            s.units.front().dts < scr_ && s.firstUnitSent) {
            *underflow = true;
            *underflowStream = i;
        }
    }
}

// Under DvdRules() video carries timestamps only in its first stamped packet and in the one behind
// a navigation pack. WritePacket must therefore work out the stamps before it clears
// navigationDue_.
bool CMPEGMux::TimestampDue(const Stream& s) const
{
    if (!DvdRules() || !s.video)
        return true;
    return !s.firstUnitSent || navigationDue_;
}

// Uses the first unit that starts in the buffered data; with none the packet has no stamps. DTS is
// added only for a delayed unit whose two times differ, otherwise PTS stands for both.
int CMPEGMux::PacketTimestamps(const Stream& s, int64_t* pts, int64_t* dts) const
{
    if (s.starts.empty() || !TimestampDue(s))
        return 0;
    const UnitStart& u = s.starts.front();
    *pts = u.pts;
    *dts = u.dts;
    int flags = kPesPts;
    if (u.delayed && u.dts != u.pts)
        flags |= kPesDts;
    return flags;
}

// Outside constant bitrate, spreads packs over the time left until the latest unit read is
// decoded. With bufferSize 237568, 37568 unit bytes read and 45000 ticks left, 200000 * 720000 /
// 45000 is 3200000. Scaled by a mux rate of 10080000 over a stream rate of 8000000, that gives
// 4032000.
int CMPEGMux::ComputePackRate(const Stream& s) const
{
    if (cbr_)
        return muxRate_;
    const int64_t slack = s.nextDts - scr_;
    if (slack <= 0 || s.last.bitRate <= 0)
        return muxRate_;
    int64_t rate = (int64_t(s.last.bufferSize) - s.unitBytes) * 720000 / slack;
    rate = rate * muxRate_ / s.last.bitRate;
    rate = rate / 50 * 50;
    // The result never exceeds the rate announced in the system header, and never reaches 0, which
    // PackTicks would take as a request for muxRate_.
    return int(std::max<int64_t>(50, std::min<int64_t>(rate, muxRate_)));
}

// Reads until the buffer holds limit bytes, the stream ends or a GOP rule cuts the packet short.
// Returns whether there is anything to send; data left over from the last packet counts, and may
// already be enough without a read.
bool CMPEGMux::FillPacket(int i, int limit, bool* sendNow)
{
    Stream& s = streams_[i];
    *sendNow = false;
    while (s.count < limit) {
        if (s.stopped) {
            // What the handler still holds comes out without waiting.
            int flags = 0;
            if (GetData(i, limit - s.count, 0, &flags) == 0)
                break;
            continue;
        }
        int flags = 0;
        GetData(i, limit - s.count, kDataTimeoutMs, &flags);
        if (!(flags & kUnitEnd))
            continue;
        if (DvdRules()) {
            // The packet ends with the last unit before a GOP, so the GOP's first picture opens a
            // new packet. The two flags then make Multiplex hold the video until the audio has
            // ended a packet on a frame end, which clears audioToFrameEnd_ below.
            if (s.video && (flags & kUnitNextStartsGop)) {
                gopPending_ = true;
                audioToFrameEnd_ = true;
                *sendNow = true;
                break;
            }
            if (!s.video && audioToFrameEnd_) {
                audioToFrameEnd_ = false;
                *sendNow = true;
                break;
            }
        }
    }
    return s.count > 0;
}

// Sends what the buffer holds as one pack, after any leading or navigation packs, and advances the
// clock by each pack's time. Timestamps, sizes and unit counts must be worked out before the
// buffer is shifted, since they refer to the old offsets.
void CMPEGMux::WritePacket(int i)
{
    Stream& s = streams_[i];
    DbgLog((LOG_TRACE, 6, "start issue"));
    if (firstPack_) {
        WriteLeadingPacks();
        firstPack_ = false;
    }
    const bool withNav = DvdRules() && s.video && navigationDue_ && NavigationPacks();
    if (withNav) {
        writer_.NavigationPack(scr_);
        scr_ += PackTicks(packRate_);
    }
    int64_t pts = 0, dts = 0;
    const int tsFlags = PacketTimestamps(s, &pts, &dts);
    const bool ac3 = !s.video && s.type != kMuxMpegAudio;
    const bool mpeg2 = writer_.Mpeg2();
    int send = s.count;
    int stuffing = 0, padding = 0;
    if (standard_.rules == MuxRules::Vcd) {
        const int header = writer_.PackHeaderSize(0) + PsPacketWriter::Mpeg1PesHeaderSize(s.video);
        const int tail = s.video ? 0 : 20;
        int unused = standard_.packSize - header - tail - send;
        if (paddingEnabled_ && unused > 0 && unused < 7) {
            // An MPEG-1 padding packet needs 7 bytes: the rest waits.
            send -= 7 - unused;
            unused = 7;
        }
        padding = unused;
    } else {
        const int header = PsPacketWriter::Mpeg2PesHeaderSize(tsFlags, false, 0, ac3);
        const int unused = standard_.packSize - 14 - header - send;
        // The pack header can carry at most 7 stuffing bytes, so a gap of 5 goes there and a gap
        // of 30 becomes a padding packet.
        if (unused < 8)
            stuffing = unused;
        else
            padding = unused;
    }
    int frames = 0, firstUnit = 0;
    if (ac3) {
        // Counts the units that start in the bytes being sent and notes the first one's position
        // counted from 1, so that 0 can mean none. Starts at 300 and 1836 with 2000 bytes sent
        // give 2 units and position 301.
        for (const UnitStart& u : s.starts)
            if (u.offset < send) {
                if (frames == 0)
                    firstUnit = u.offset + 1;
                ++frames;
            }
    }
    writer_.PackHeader(scr_, packRate_, paddingEnabled_ ? stuffing : 0);
    if (mpeg2)
        writer_.Mpeg2Pes(pts, dts, tsFlags, false, false, s.streamId, 0, s.data.data(), send, ac3 ? 0x80 : 0, frames,
                         firstUnit);
    else
        writer_.Mpeg1Pes(pts, dts, tsFlags, s.streamId, s.video, s.pstd, s.data.data(), send);
    if (paddingEnabled_ && padding >= (mpeg2 ? 6 : 7))
        writer_.Padding(padding);
    if (paddingEnabled_ && standard_.rules == MuxRules::Vcd && !s.video)
        writer_.ZeroBlock();
    s.fullness += send;
    // Bytes that were not sent move to the front, and the unit starts among them are rebased to
    // match. A start at 1990 after sending 1988 bytes becomes 2. Starts inside the sent part are
    // dropped.
    std::copy(s.data.begin() + send, s.data.begin() + s.count, s.data.begin());
    s.count -= send;
    std::vector<UnitStart> rest;
    for (const UnitStart& u : s.starts)
        if (u.offset >= send)
            rest.push_back({u.offset - send, u.pts, u.dts, u.delayed});
    s.starts.swap(rest);
    // Video counts as begun only with a stamped packet, whereas audio counts from any packet.
    // TimestampDue and the underflow test both depend on this flag.
    if (tsFlags && s.video)
        s.firstUnitSent = true;
    if (!s.video)
        s.firstUnitSent = true;
    if (s.video)
        navigationDue_ = false;
    s.pending = false;
    scr_ += PackTicks(packRate_);
    DbgLog((LOG_TRACE, 6, "end issue"));
}

// Sends at most one media packet per call, or only moves the clock to a time when something can be
// sent. kMuxContinue asks for another call; kMuxEnd follows the end packs or a failure.
int CMPEGMux::Multiplex()
{
    try {
        if (ended_)
            return WriteEndPacks();
        int live = 0;
        for (int i = 0; i < count_; ++i)
            if (StreamActive(i))
                ++live;
        // Every input is multiplexed to its end, under every standard's rules:
        // the longer stream's tail is as much the user's as the rest.
        if (live == 0) {
            ended_ = true;
            if (lastError_ == 0)
                lastError_ = RC_END_OF_DATA;
            return WriteEndPacks();
        }
        bool underflow = false;
        int underflowStream = 0;
        UpdateBufferModel(&underflow, &underflowStream);
        if (underflow) {
            DbgLog((LOG_ERROR, 1,
                    streams_[underflowStream].video ? "underflow occured on video\n" : "underflow occured on audio\n"));
            sink_->Notify(-1, nullptr, RC_UNDERFLOW);
            lastError_ = RC_UNDERFLOW;
            return kMuxEnd;
        }
        // Emptiness: how soon each stream's next unit is decoded.
        int order[3];
        int n = 0;
        for (int i = 0; i < count_; ++i) {
            Stream& s = streams_[i];
            // Time until the latest unit read is decoded; the smallest value is served first. The
            // insertion below keeps index order for equal values, so the lower stream index wins a
            // tie.
            s.emptiness = int32_t(uint32_t(s.nextDts - scr_));
            if (!StreamActive(i))
                continue;
            int at = n;
            for (int k = 0; k < n; ++k)
                if (streams_[order[k]].emptiness > s.emptiness) {
                    at = k;
                    break;
                }
            for (int k = n; k > at; --k)
                order[k] = order[k - 1];
            order[at] = i;
            ++n;
        }
        // With one stream left there is no audio to bring to a frame end.
        if (n < 2)
            audioToFrameEnd_ = false;
        // While a GOP start is pending, urgency gives way to a fixed order: audio first until it
        // reaches a frame end, then the video that opens the GOP.
        if (DvdRules() && gopPending_ && n == 2) {
            // Around a GOP start the audio first reaches a frame end.
            const int audio = streams_[order[0]].video ? order[1] : order[0];
            const int video = audio == order[0] ? order[1] : order[0];
            if (audioToFrameEnd_) {
                order[0] = audio;
                order[1] = video;
            } else {
                order[0] = video;
                order[1] = audio;
            }
        }
        DbgLog((LOG_TRACE, 6, "emptiest = %d", n ? order[0] : -1));
        int64_t overallEarliest = LLONG_MAX;
        bool roomForPack = false;
        for (int k = 0; k < n; ++k) {
            const Stream& s = streams_[order[k]];
            if (s.hasEarliest)
                overallEarliest = std::min(overallEarliest, s.earliestDts);
            if (s.pstd - s.fullness >= standard_.packSize)
                roomForPack = true;
        }
        bool sent = false;
        bool allBlocked = true;
        for (int k = 0; k < n && !sent; ++k) {
            const int i = order[k];
            Stream& s = streams_[i];
            const int other = n == 2 ? order[1 - k] : -1;
            const bool otherHolds = other >= 0 && (streams_[other].count > 0 || !streams_[other].stopped);
            const bool heldForGop = DvdRules() && s.video && gopPending_ && audioToFrameEnd_ && n == 2;
            if (heldForGop)
                continue;
            const int64_t freeSpace = s.pstd - s.fullness;
            // A pending stream already has its packet in the buffer from an earlier call that
            // found it too early. It skips the fill and goes straight to the time check.
            if (!s.pending) {
                // Less than a pack of room is not worth a short packet if some stream can take a
                // whole pack or another stream's data is decoded sooner.
                const bool tight = freeSpace < standard_.packSize &&
                                   (roomForPack || (s.hasEarliest && s.earliestDts != overallEarliest));
                if (freeSpace <= 0 || tight) {
                    if (otherHolds || active_ == 2) {
                        DbgLog((LOG_TRACE, 6, "m_inputTab[i].buffer_full = TRUE;"));
                        s.bufferFull = true;
                        continue;
                    }
                    // No other stream can use the time, so the clock moves by one pack. The next
                    // call's buffer model may then release units and make room.
                    if (freeSpace <= 0) {
                        scr_ += PackTicks(packRate_);
                        return kMuxContinue;
                    }
                }
                // A stream allowed to send into a nearly full buffer gets a shorter packet: with
                // 1500 bytes free and a larger maxPayload, at most 1500 bytes are read.
                const int limit = int(std::min<int64_t>(s.maxPayload, freeSpace));
                bool sendNow = false;
                if (!FillPacket(i, limit, &sendNow))
                    continue;
                if (s.count >= limit && limit < s.maxPayload)
                    s.bufferFull = true;
            }
            int64_t pts = 0, dts = 0;
            // Computed before navigationDue_ is set below, so a video packet that opens a GOP
            // usually shows no stamp here and is not held back. WritePacket computes the stamps
            // again and then finds them due.
            const int tsFlags = PacketTimestamps(s, &pts, &dts);
            const int64_t stamp = (tsFlags & kPesDts) ? dts : pts;
            if (tsFlags && stamp - scr_ > kHoldBackTicks) {
                s.pending = true;
                continue;
            }
            packRate_ = ComputePackRate(s);
            if (DvdRules() && s.video && gopPending_ && !audioToFrameEnd_) {
                // The first video packet after the GOP start follows a
                // navigation pack and carries PTS and DTS.
                gopPending_ = false;
                navigationDue_ = true;
            }
            WritePacket(i);
            sent = true;
            allBlocked = false;
        }
        if (sent)
            return kMuxContinue;
        // Nothing could be sent: move the clock to the moment a buffer opens.
        int64_t next = LLONG_MAX;
        for (int k = 0; k < n; ++k) {
            const Stream& s = streams_[order[k]];
            const bool heldForGop = DvdRules() && s.video && gopPending_ && audioToFrameEnd_ && n == 2;
            if (heldForGop)
                continue;
            if (s.pending) {
                int64_t pts = 0, dts = 0;
                const int tsFlags = PacketTimestamps(s, &pts, &dts);
                // The packet may go once its stamp is no more than kHoldBackTicks ahead: a stamp
                // of 200000 held at a clock of 100000 gives 110000. The clock never moves
                // backwards.
                next = std::min(next, std::max(scr_, ((tsFlags & kPesDts) ? dts : pts) - kHoldBackTicks));
            } else if (s.bufferFull && s.hasEarliest) {
                // A full buffer opens when its earliest unit is decoded, as UpdateBufferModel will
                // then remove that unit if it is complete.
                next = std::min(next, std::max(scr_, s.earliestDts));
            } else if (!s.bufferFull) {
                allBlocked = false;
            }
        }
        DbgLog((LOG_TRACE, 6, "buffers_stopped entered"));
        if (!allBlocked && next == LLONG_MAX) {
            DbgLog((LOG_ERROR, 1, "EVENT_ERROR OVERFLOW"));
            sink_->Notify(-1, nullptr, RC_OVERFLOW);
            lastError_ = RC_OVERFLOW;
            return kMuxEnd;
        }
        // If no later moment was found, one pack's time passes anyway. Without this the next call
        // would meet the same clock and the same full buffers.
        if (next == LLONG_MAX || next <= scr_)
            next = scr_ + PackTicks(packRate_);
        DbgLog((LOG_TRACE, 6, "time to open buffers= %d", int(next - scr_)));
        scr_ = next;
        return kMuxContinue;
    } catch (...) {
        DbgLog((LOG_ERROR, 1, "exception in multiplex"));
        return kMuxEnd;
    }
}
