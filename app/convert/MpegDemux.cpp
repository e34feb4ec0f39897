/*
 * Splits an MPEG program stream into one file per requested stream, or scans a transport stream
 * and logs its PIDs without copying any payload. The entry points build a list of DemuxTrack nodes
 * and hand it to Demuxer::Run, which finds the container type, opens the outputs and then loops
 * over the packets. Bytes go from a Source through Reader's block buffer, and Reader::Copy passes
 * payload to the Output of the matching track. Write failures and stop requests leave the loops as
 * exceptions; syntax errors travel as return codes.
 */
#include "MpegDemux.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "FileWriter.h"
#include "snipwise/MpegProbe.h"
#include "mpegcore/StartCodes.h"

namespace {

constexpr size_t kBlock = 32768;
// The message in Run spells this number out, so the two change together.
constexpr int kMaxTracks = 10;
// Bytes that may still be written before failures are simulated; negative switches this off. The
// budget is shared by all outputs: with 40000, a first block of 32768 passes and leaves 7232, the
// next block exceeds that and fails, and the budget drops to 0 so that later writes fail too.
long long g_failWritesAfter = -1;

// Where the demultiplexer's bytes come from.
class Source {
public:
    virtual ~Source() = default;
    virtual size_t Read(uint8_t* to, size_t n) = 0;
    virtual uint64_t Size() const = 0;
};

// Takes ownership of the open file and closes it in the destructor. The size is measured once by
// seeking to the end; if that seek fails it stays 0, which turns progress reports off.
class FileSource : public Source {
public:
    explicit FileSource(FILE* f) : f_(f)
    {
        if (_fseeki64(f_, 0, SEEK_END) == 0)
            size_ = static_cast<uint64_t>(_ftelli64(f_));
        _fseeki64(f_, 0, SEEK_SET);
    }
    ~FileSource() override { std::fclose(f_); }
    size_t Read(uint8_t* to, size_t n) override { return std::fread(to, 1, n, f_); }
    uint64_t Size() const override { return size_; }

private:
    FILE* f_;
    uint64_t size_ = 0;
};

// Borrows the caller's bytes, which must outlive this object.
class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(uint8_t* to, size_t n) override
    {
        // Comparing with the remainder, not adding n to pos_, keeps the test free of overflow; at
        // the end it takes 0 bytes, which Reader treats as end of input.
        size_t take = n < size_ - pos_ ? n : size_ - pos_;
        if (take)
            std::memcpy(to, data_ + pos_, take);
        pos_ += take;
        return take;
    }
    uint64_t Size() const override { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Block-buffered bytes with a few bytes of look-ahead; past the end every
// read gives 0 and sets the end flag.
class Reader {
public:
    explicit Reader(Source& s) : src_(s) {}
    // Makes n unread bytes contiguous by moving the unread tail to the front and refilling behind
    // it, so pointers into buf_ do not survive a call. n must fit the buffer; the largest request
    // here is 188. On false, the bytes that did arrive stay readable.
    bool Ensure(size_t n)
    {
        if (len_ - pos_ >= n)
            return true;
        std::memmove(buf_, buf_ + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        while (len_ < n) {
            size_t got = src_.Read(buf_ + len_, sizeof buf_ - len_);
            if (got == 0)
                return false;
            len_ += got;
        }
        return true;
    }
    // Gives -1 past the end and leaves the end flag alone, so looking ahead near the end of the
    // input does not stop the reads that follow.
    int Peek(size_t k) { return Ensure(k + 1) ? buf_[pos_ + k] : -1; }
    uint32_t Get()
    {
        if (!Ensure(1)) {
            end_ = true;
            return 0;
        }
        ++done_;
        return buf_[pos_++];
    }
    uint32_t Get16()
    {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        uint32_t a = Get();
        return (a << 8) | Get();
    }
    void Skip(uint64_t n)
    {
        while (n > 0 && !end_) {
            if (!Ensure(1)) {
                end_ = true;
                return;
            }
            size_t take = len_ - pos_ < n ? len_ - pos_ : static_cast<size_t>(n);
            pos_ += take;
            done_ += take;
            n -= take;
        }
    }
    // Hands up to n bytes to the sink in block pieces.
    template <typename Sink> void Copy(uint64_t n, Sink sink)
    {
        while (n > 0 && !end_) {
            if (!Ensure(1)) {
                end_ = true;
                return;
            }
            size_t take = len_ - pos_ < n ? len_ - pos_ : static_cast<size_t>(n);
            // The sink gets a pointer into the buffer that is good only during the call, since the
            // next Ensure may move the data.
            sink(buf_ + pos_, take);
            pos_ += take;
            done_ += take;
            n -= take;
        }
    }
    // Moves on to the next 00 00 01; false at the end of the input.
    bool SeekPrefix(uint64_t* skipped)
    {
        uint64_t start = done_;
        for (;;) {
            int a = Peek(0), b = Peek(1), c = Peek(2);
            if (a < 0 || b < 0 || c < 0) {
                // Fewer than three bytes cannot hold a prefix, so the tail is consumed and the end
                // flag set.
                Skip(3);
                end_ = true;
                return false;
            }
            // Stops in front of the prefix without consuming it, so the caller's next four-byte
            // read gets the whole start code. For FF 00 00 01 E0 one byte is skipped and the next
            // code read is 000001E0.
            if (a == 0 && b == 0 && c == 1)
                break;
            Get();
        }
        *skipped = done_ - start;
        return true;
    }
    bool End() const { return end_; }
    uint64_t Position() const { return done_; }
    uint64_t Size() const { return src_.Size(); }

private:
    Source& src_;
    uint8_t buf_[kBlock + 8];
    size_t pos_ = 0, len_ = 0;
    uint64_t done_ = 0;
    bool end_ = false;
};

// Thrown by Output::Flush, caught in Output::Close and in DemuxProgram, so a full disk ends the
// packet loop from deep inside Reader::Copy.
struct WriteFailed {};

// One buffered output file. Closing is explicit, through Close, and copies would share the handle,
// so the vector of outputs is sized before any file is opened. An entry without a file discards
// what it is given.
struct Output {
    FILE* file = nullptr;
    std::string name;
    std::vector<uint8_t> buf;
    bool failed = false;
    // Fills the buffer up to exactly one block before flushing: with 30000 bytes held, a Put of
    // 5000 adds 2768, writes 32768 and keeps 2232.
    void Put(const uint8_t* p, size_t n)
    {
        while (n > 0) {
            size_t room = kBlock - buf.size();
            size_t take = n < room ? n : room;
            buf.insert(buf.end(), p, p + take);
            p += take;
            n -= take;
            if (buf.size() == kBlock)
                Flush();
        }
    }
    void Flush()
    {
        // After one failure nothing more is written, so the file ends at the point of the error.
        if (!file || buf.empty() || failed) {
            buf.clear();
            return;
        }
        size_t n = buf.size();
        bool injected = g_failWritesAfter >= 0 && static_cast<long long>(n) > g_failWritesAfter;
        if (g_failWritesAfter >= 0)
            g_failWritesAfter = injected ? 0 : g_failWritesAfter - static_cast<long long>(n);
        // Cleared first: a write that comes up short without failing leaves
        // an older error standing (recorded as a full disk then).
        SetLastError(ERROR_SUCCESS);
        size_t wrote = injected ? 0 : std::fwrite(buf.data(), 1, n, file);
        // Read right after fwrite, before another call can replace the thread's last error. A
        // simulated failure reports ERROR_SUCCESS.
        const DWORD error = wrote != n && !injected ? GetLastError() : ERROR_SUCCESS;
        // Emptied before the throw, so the Flush inside Close finds nothing to write again.
        buf.clear();
        if (wrote != n) {
            failed = true;
            qorv::recordWriteFailure(name, error);
            DbgLog((LOG_ERROR, 0, "Error writing to output file %s.", name.c_str()));
            throw WriteFailed();
        }
    }
    // Writes the last partial block. A failure here is swallowed because the failed flag remains
    // set, and CloseOutputs reads that.
    void Close()
    {
        try {
            Flush();
        } catch (const WriteFailed&) {
        }
        if (file)
            std::fclose(file);
        file = nullptr;
    }
};

// Classifies the first payload byte of private stream 1. headerBytes is how much Packet drops in
// front of the elementary data: 0x81 is AC3 stream 1 with 4 bytes to drop. An unknown id gives
// null, its own value as number and 0 bytes, so its payload is kept whole.
const char* SubstreamKind(int sub, int* number, int* headerBytes)
{
    if (sub >= 0x80 && sub <= 0x87)
        return *number = sub - 0x80, *headerBytes = 4, "AC3 Audio stream";
    if (sub >= 0x88 && sub <= 0x8F)
        return *number = sub - 0x88, *headerBytes = 4, "DTS Audio stream";
    if (sub >= 0xA0 && sub <= 0xAF)
        return *number = sub - 0xA0, *headerBytes = 7, "PCM Audio stream";
    if (sub >= 0x20 && sub <= 0x3F)
        return *number = sub - 0x20, *headerBytes = 1, "Subpicture stream";
    *number = sub;
    *headerBytes = 0;
    return nullptr;
}

// The name of a stream id in first-packet lines and summary lines.
std::string StreamName(int id, bool summary)
{
    char t[64];
    switch (id) {
    case 0xBC:
        return "Program Stream Map";
    case 0xBD:
        return "Private Stream 1";
    case 0xBE:
        return "Padding Stream";
    case 0xBF:
        return "Private Stream 2";
    case 0xF0:
        return "ECM Stream";
    case 0xF1:
        return "EMM Stream";
    case 0xF2:
        return "DSMCC Stream";
    case 0xF8:
        return "ITU-T Rec. H.222.1 type E";
    case 0xFF:
        return "Program Stream Directory";
    }
    // Audio and video ids are numbered from the start of their range, so 0xC3 is audio stream 3.
    // The plain "other stream" text has no placeholder and ignores the id passed with it.
    if (id >= 0xC0 && id <= 0xDF)
        std::snprintf(t, sizeof t, summary ? "MPEG Audio stream %d" : "MPEG Audio Stream %d", id - 0xC0);
    else if (id >= 0xE0 && id <= 0xEF)
        std::snprintf(t, sizeof t, summary ? "Video stream %d" : "Video Stream %d", id - 0xE0);
    else
        std::snprintf(t, sizeof t, summary ? "Other stream 0x%02X" : "other stream", id);
    return t;
}

// In these packets the payload starts right after the length field, so Packet must not parse a
// header and counts the full length as payload.
bool HasNoPesHeader(int id)
{
    return id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 || id == 0xF8 || id == 0xFF;
}

// Serves a single run: counters, "seen" flags and first time stamps start at zero and are never
// reset. The reader and the track list are borrowed.
class Demuxer {
public:
    Demuxer(Reader& in, const char* name, DemuxTrack* first, DemuxProgressProc progress, DemuxStopProc stop = nullptr)
        : in_(in), name_(name ? name : ""), first_(first), progress_(progress), stop_(stop)
    {}

    int Run(bool probedProgram)
    {
        DbgLog((LOG_TRACE, 1, "\nmpegdemux\n"));
        int count = 0;
        for (DemuxTrack* t = first_; t; t = t->next) {
            if (++count > kMaxTracks) {
                DbgLog((LOG_ERROR, 0, "Maximum number of tracks is 10.\n"));
                return kDemuxTooManyTracks;
            }
            tracks_.push_back(t);
        }
        // Substream mode makes Packet tell the substreams of 0xBD apart. It comes on for a name
        // containing ".vob" in lower case, or in OpenOutputs for a track of type 5 or higher.
        substreamMode_ = name_.find(".vob") != std::string::npos;
        int kind = FindKind(probedProgram);
        if (kind == 0) {
            DbgLog((LOG_ERROR, 0, "\nUnknown file type.\n"));
            return kDemuxUnknownType;
        }
        int rc = OpenOutputs();
        if (rc != kDemuxOk) {
            CloseOutputs();
            return rc;
        }
        try {
            // Outputs are already open here, so a transport stream leaves the requested files
            // created but empty.
            rc = kind == 2 ? ScanTransport() : DemuxProgram();
        } catch (const Stopped&) {
            // A stop keeps what was written so far on disk and leaves the tracks' results unset.
            CloseOutputs();
            return kDemuxStopped;
        }
        return rc;
    }

private:
    // 1 program stream (at its first pack), 2 transport stream, 0 neither.
    int FindKind(bool probedProgram)
    {
        for (;;) {
            int a = in_.Peek(0);
            if (a < 0)
                return 0;
            if (a == 0 && in_.Peek(1) == 0 && in_.Peek(2) == 1 && in_.Peek(3) == 0xBA)
                return 1;
            if (a == 0x47 && !probedProgram)
                return 2;
            in_.Get();
        }
    }

    int OpenOutputs()
    {
        // Entry i belongs to tracks_[i]; TrackOf returns an index used for both.
        outputs_.resize(tracks_.size());
        for (size_t i = 0; i < tracks_.size(); ++i) {
            DemuxTrack* t = tracks_[i];
            // Types below 3 get no output and their ids are not checked. Type 3 ends in the
            // missing-file-name error, type 4 saves a stream, and type 5 or higher also needs a
            // valid substream id.
            if (t->type < 3)
                continue;
            if (t->streamId < 0 || t->streamId > 0xFF) {
                DbgLog((LOG_ERROR, 0, "Stream ID must be in the range 0..0xFF\n"));
                return kDemuxBadStreamId;
            }
            if (t->type == 3 || !t->fileName) {
                DbgLog((LOG_ERROR, 0, "An output filename must be specified\n"));
                return kDemuxNoFileName;
            }
            // At most 255 characters of the name are used, and strnlen reads no further than that.
            std::string file(t->fileName, strnlen(t->fileName, 255));
            outputs_[i].name = file;
            outputs_[i].file = std::fopen(file.c_str(), "wb");
            if (!outputs_[i].file) {
                DbgLog((LOG_ERROR, 0, "Unable to open %s for output\n", file.c_str()));
                return kDemuxOutputError;
            }
            outputs_[i].buf.reserve(kBlock);
            if (t->type >= 5) {
                if (t->substreamId < 0 || t->substreamId > 0xFF) {
                    DbgLog((LOG_ERROR, 0, "Substream ID must be in the range 0..0xFF\n"));
                    return kDemuxBadSubstreamId;
                }
                // Applies to the whole run, not just this track, because Packet looks at it after
                // all outputs are open.
                substreamMode_ = true;
            } else {
                DbgLog((LOG_TRACE, 1, "Scanning for stream id's, press control-c to quit ...\n"));
            }
            if (t->streamId == 0xBD && t->substreamId >= 0 && substreamMode_)
                DbgLog((LOG_TRACE, 1, "Saving stream 0x%02X, substream 0x%02X into file %s...\n", t->streamId,
                        t->substreamId, file.c_str()));
            else
                DbgLog((LOG_TRACE, 1, "Saving stream 0x%02X into file %s...\n", t->streamId, file.c_str()));
        }
        return kDemuxOk;
    }

    // True when any output failed at any time, including during this final flush. Close clears the
    // handle, so a second call only reads the flags again.
    bool CloseOutputs()
    {
        bool failed = false;
        for (Output& o : outputs_) {
            o.Close();
            failed |= o.failed;
        }
        return failed;
    }

    // The first track in list order wins: of two tracks with the same stream id only the first
    // receives data, even if their substreams differ.
    int TrackOf(int id) const
    {
        for (size_t i = 0; i < tracks_.size(); ++i)
            if (tracks_[i]->type >= 4 && tracks_[i]->streamId == id)
                return static_cast<int>(i);
        return -1;
    }

    // Passes through the handlers in DemuxProgram, which catch other types, and is caught in Run.
    struct Stopped {};

    void Progress()
    {
        // The size test avoids a division by zero. 50 MB consumed of 200 MB reports 25 of 100.
        if (progress_ && in_.Size() > 0)
            progress_(static_cast<int>(in_.Position() * 100 / in_.Size()), 100);
        if (stop_ && stop_())
            throw Stopped();
    }

    int DemuxProgram()
    {
        int rc = kDemuxOk;
        try {
            rc = ProgramLoop();
        } catch (const WriteFailed&) {
            DbgLog((LOG_ERROR, 0, "Error %d\n", 1));
            // Remembered instead of returned at once, so the summary is still logged before the
            // write error is reported.
            writeFailed_ = true;
        } catch (const std::bad_alloc&) {
            DbgLog((LOG_ERROR, 0, "Unexpected dmux error\n"));
        }
        if (rc != kDemuxOk) {
            CloseOutputs();
            return rc;
        }
        Summary();
        // CloseOutputs stands on the left so that it runs even when a write has already failed;
        // its last flush can also be the first one to fail.
        if (CloseOutputs() || writeFailed_)
            return kDemuxWriteError;
        // Results are set only on success, and stay 0 for a stream in which no time stamp was
        // recorded.
        for (DemuxTrack* t : tracks_)
            if (t->streamId >= 0 && t->streamId <= 0xFF)
                t->result = firstPts_[t->streamId];
        return kDemuxOk;
    }

    // Entered with the four bytes of code already consumed, so the search for the next prefix
    // starts behind them and the position minus 4 is where they began. The detailed messages
    // appear only once payload has been routed. An error is returned only when no further prefix
    // exists.
    int LostSync(uint32_t code)
    {
        bool routed = anyRouted_;
        DbgLog((LOG_ERROR, 0, "No Packet Start Code %x\n", code >> 8));
        DbgLog((LOG_ERROR, 0, "stream_id %d  length %d\n", lastId_, lastLength_));
        if (routed) {
            DbgLog((LOG_ERROR, 0, "\nUnknown bits in stream = 0x%08X at byte %.0f\n", code,
                    static_cast<double>(in_.Position()) - 4));
            DbgLog((LOG_ERROR, 0, "\nAttempting resynch ... "));
        }
        uint64_t skipped = 0;
        if (!in_.SeekPrefix(&skipped)) {
            DbgLog((LOG_ERROR, 0, "could not resynch\n"));
            return kDemuxSyntax;
        }
        DbgLog((LOG_TRACE, 2, "Seek_Sync %d\n", static_cast<int>(skipped)));
        if (routed)
            DbgLog((LOG_TRACE, 1, "succesfully resynched\n"));
        return kDemuxOk;
    }

    int ProgramLoop()
    {
        for (;;) {
            uint32_t code = 0;
            for (int i = 0; i < 4; ++i)
                code = (code << 8) | in_.Get();
            // Checked after all four reads: one to three leftover bytes end the loop normally
            // instead of counting as lost sync.
            if (in_.End())
                break;
            if ((code >> 8) != 1) {
                int rc = LostSync(code);
                if (rc != kDemuxOk)
                    return rc;
                continue;
            }
            int id = code & 0xFF;
            // The program end code finishes the run; whatever follows it is not read.
            if (id == 0xB9)
                break;
            if (id == 0xBA) {
                ++packs_;
                if (packs_ == 1) {
                    // The first pack alone decides the MPEG version that Packet uses for headers.
                    // The layout of each pack is tested again below, so a differing later pack is
                    // still skipped by its own length.
                    mpeg2_ = (in_.Peek(0) >> 6) == 1;
                    DbgLog((LOG_TRACE, 1,
                            mpeg2_ ? "\nFile %s is a MPEG-2 Program Stream\n\n"
                                   : "\nFile %s is a MPEG-1 Program Stream\n\n",
                            name_.c_str()));
                }
                if ((in_.Peek(0) >> 6) == 1) {
                    // An MPEG-2 pack header has ten bytes after the start code, and the low three
                    // bits of the tenth count the stuffing bytes: 0xFA means two more to skip.
                    in_.Skip(9);
                    in_.Skip(in_.Get() & 7);
                } else {
                    in_.Skip(8);
                }
            } else if (id == 0xBB) {
                ++systemHeaders_;
                in_.Skip(in_.Get16());
            } else if (id < 0xB9) {
                // Codes below 0xB9 belong inside a video stream, not between packets, so meeting
                // one here means the packet boundary was lost.
                int rc = LostSync(code);
                if (rc != kDemuxOk)
                    return rc;
                continue;
            } else {
                int rc = Packet(id, code);
                if (rc != kDemuxOk)
                    return rc;
            }
            Progress();
        }
        return kDemuxOk;
    }

    // Parses one packet after its start code, counts it, and either copies its payload to a track
    // or skips it. Damaged packets are dropped by moving on to the next prefix; only a failed
    // search or an unreadable MPEG-1 header ends the run.
    int Packet(int id, uint32_t code)
    {
        int length = static_cast<int>(in_.Get16());
        lastId_ = id;
        lastLength_ = length;
        // Too short to be handled as a packet, zero length included; it is not counted.
        if (length < 4) {
            uint64_t skipped = 0;
            if (!in_.SeekPrefix(&skipped)) {
                DbgLog((LOG_ERROR, 0, "could not resynch\n"));
                return kDemuxSyntax;
            }
            (void)code;
            return kDemuxOk;
        }
        ++packets_[id];
        int header = 0;
        bool scrambled = false;
        if (!HasNoPesHeader(id)) {
            // The top bits 10 mark an MPEG-2 style header, which is accepted even when the first
            // pack was MPEG-1.
            if (mpeg2_ || (in_.Peek(0) & 0xC0) == 0x80) {
                uint32_t f1 = in_.Get(), f2 = in_.Get(), len = in_.Get();
                scrambled = ((f1 >> 4) & 3) != 0;
                // Three fixed bytes plus the optional fields: len 5 makes a header of 8.
                header = 3 + static_cast<int>(len);
                uint32_t used = 0;
                if ((f2 & 0x80) && len >= 5) {
                    uint64_t p = 0;
                    uint32_t b0 = in_.Get(), b1 = in_.Get(), b2 = in_.Get(), b3 = in_.Get(), b4 = in_.Get();
                    // The 33-bit time stamp is spread over five bytes with marker bits between. 21
                    // 00 05 BF 21 gives (2 << 15) + (191 << 7) + 16 = 90000, one second at 90 kHz.
                    p = (static_cast<uint64_t>((b0 >> 1) & 7) << 30) | (b1 << 22) | ((b2 >> 1) << 15) | (b3 << 7) |
                        (b4 >> 1);
                    if (!ptsSeen_[id]) {
                        ptsSeen_[id] = true;
                        // Only the first stamp of each stream id is kept, halved to 45 kHz units:
                        // 90000 is stored as 45000.
                        firstPts_[id] = static_cast<int>(p >> 1);
                    }
                    used = 5;
                }
                // Steps over the remaining optional fields. used is 5 only when len is at least 5,
                // so the subtraction cannot wrap.
                in_.Skip(len - used);
            } else {
                // An MPEG-1 header is a run of FF stuffing, an optional two-byte buffer field,
                // then a 5-byte stamp, a 10-byte pair of stamps or the single byte 0F. n adds up
                // its length; the stamps are stepped over and do not reach firstPts_.
                int n = 0;
                while (in_.Peek(0) == 0xFF && n < length)
                    in_.Get(), ++n;
                if ((in_.Peek(0) & 0xC0) == 0x40)
                    in_.Skip(2), n += 2;
                int b = in_.Peek(0);
                if ((b & 0xF0) == 0x20)
                    n += 5, in_.Skip(5);
                else if ((b & 0xF0) == 0x30)
                    n += 10, in_.Skip(10);
                else if (b == 0x0F)
                    n += 1, in_.Skip(1);
                else {
                    DbgLog((LOG_ERROR, 0, "Invalid bits in MPEG-1 file %s.", name_.c_str()));
                    return kDemuxSyntax;
                }
                header = n;
            }
        }
        int payload = length - header;
        // The header claims more than the packet holds, so reading has already passed the packet's
        // end. Both outcomes return success: if no prefix is left, the end flag stops the loop.
        if (payload < 0) {
            uint64_t skipped = 0;
            if (!in_.SeekPrefix(&skipped))
                return kDemuxOk;
            return kDemuxOk;
        }
        bytes_[id] += payload;
        // Only peeked at, so the substream id is still part of the payload when a track takes the
        // whole of 0xBD.
        int sub = (id == 0xBD && payload > 0) ? in_.Peek(0) : -1;
        bool perSub = id == 0xBD && substreamMode_ && sub >= 0;
        if (perSub) {
            ++subPackets_[sub];
            subBytes_[sub] += payload;
        }
        LogFirst(id, sub, perSub, scrambled);
        int t = TrackOf(id);
        if (t < 0) {
            in_.Skip(payload);
            return kDemuxOk;
        }
        DemuxTrack* track = tracks_[t];
        Output& out = outputs_[t];
        if (perSub && track->substreamId >= 0) {
            if (sub != track->substreamId) {
                in_.Skip(payload);
                return kDemuxOk;
            }
            int number, skip;
            SubstreamKind(sub, &number, &skip);
            // Keeps payload from going negative when a packet is shorter than its substream
            // header. Normally an AC3 payload of 2017 bytes loses 4 and 2013 are written.
            if (skip > payload)
                skip = payload;
            in_.Skip(skip);
            payload -= skip;
        }
        anyRouted_ = true;
        in_.Copy(payload, [&out](const uint8_t* p, size_t n) { out.Put(p, n); });
        return kDemuxOk;
    }

    // Logs each stream, or each substream of 0xBD, once when first met, and once more when first
    // found scrambled. With perSub set, the flags of 0xBD itself are not touched.
    void LogFirst(int id, int sub, bool perSub, bool scrambled)
    {
        if (perSub) {
            if (!subSeen_[sub]) {
                subSeen_[sub] = true;
                int number, skip;
                const char* kind = SubstreamKind(sub, &number, &skip);
                if (kind)
                    DbgLog((LOG_TRACE, 1, "Found stream id 0x%02X  = Private Stream 1, substream 0x%02X, %s %u\n", id,
                            sub, kind, number));
                else
                    DbgLog((LOG_TRACE, 1, "Found stream id 0x%02X  = Private Stream 1, substream 0x%02X\n", id, sub));
            }
            if (scrambled && !subScrambled_[sub]) {
                subScrambled_[sub] = true;
                DbgLog((LOG_TRACE, 1, "Stream id 0x%02X, substream 0x%02X is encrypted\n", id, sub));
            }
            return;
        }
        if (!seen_[id]) {
            seen_[id] = true;
            DbgLog((LOG_TRACE, 1, "Found stream id 0x%02X  = %s\n", id, StreamName(id, false).c_str()));
        }
        if (scrambled && !scrambledSeen_[id]) {
            scrambledSeen_[id] = true;
            DbgLog((LOG_TRACE, 1, "Stream id 0x%02X is encrypted\n", id));
        }
    }

    void Summary()
    {
        DbgLog((LOG_TRACE, 1, "Summary:\n"));
        DbgLog((LOG_TRACE, 1, "MPEG Packs = %d\n", packs_));
        if (systemHeaders_)
            DbgLog((LOG_TRACE, 1, "System headers = %d\n", systemHeaders_));
        for (int id = 0; id < 256; ++id) {
            if (!packets_[id])
                continue;
            DbgLog((LOG_TRACE, 1, "%s packets = %d, total bytes = %d\n", StreamName(id, true).c_str(), packets_[id],
                    static_cast<int>(bytes_[id])));
            // Substream counts exist only for private stream 1 and only in substream mode.
            if (id != 0xBD || !substreamMode_)
                continue;
            for (int sub = 0; sub < 256; ++sub) {
                if (!subPackets_[sub])
                    continue;
                int number, skip;
                const char* kind = SubstreamKind(sub, &number, &skip);
                if (kind)
                    DbgLog((LOG_TRACE, 1, "    %s %u packets = %u, total bytes = %u\n", kind, number, subPackets_[sub],
                            static_cast<unsigned>(subBytes_[sub])));
                else
                    DbgLog((LOG_TRACE, 1, "    Substream 0x%02X packets = %u, total bytes = %u\n", sub,
                            subPackets_[sub], static_cast<unsigned>(subBytes_[sub])));
            }
        }
    }

    // What is known of one PID. The ids stay -1 until a packet begins a PES packet, and later ones
    // overwrite them, so the summary names the last id seen.
    struct PidEntry {
        unsigned packets = 0;
        unsigned bytes = 0;
        int streamId = -1;
        int substream = -1;
        bool scrambled = false;
    };

    // Reads whole 188-byte packets and gathers counts per PID. It ends at the first packet without
    // the 0x47 sync byte or at a partial last one; there is no search for the next sync byte.
    int ScanTransport()
    {
        DbgLog((LOG_TRACE, 1, "\nFile %s is an MPEG-2 Transport Stream\n\n", name_.c_str()));
        std::vector<std::unique_ptr<PidEntry>> pids;
        try {
            // PIDs have 13 bits, which gives 8192 slots; an entry is allocated when its PID first
            // appears.
            pids.resize(8192);
        } catch (const std::bad_alloc&) {
            DbgLog((LOG_ERROR, 0, "Unable to allocate memory for stream entry.\n"));
            CloseOutputs();
            return kDemuxNoMemory;
        }
        unsigned total = 0;
        while (in_.Peek(0) == 0x47 && in_.Ensure(188)) {
            uint8_t p[188];
            for (int i = 0; i < 188; ++i)
                p[i] = static_cast<uint8_t>(in_.Get());
            ++total;
            // Five low bits of the second byte and all of the third: 41 00 is PID 0x100 with the
            // payload start flag set.
            int pid = ((p[1] & 0x1F) << 8) | p[2];
            bool start = (p[1] & 0x40) != 0;
            int scrambling = p[3] >> 6, adaptation = (p[3] >> 4) & 3;
            if (!pids[pid]) {
                pids[pid].reset(new (std::nothrow) PidEntry);
                if (!pids[pid]) {
                    DbgLog((LOG_ERROR, 0, "Unable to allocate memory for stream entry.\n"));
                    CloseOutputs();
                    return kDemuxNoMemory;
                }
                firstPidPacket_.push_back(pid);
            }
            PidEntry& e = *pids[pid];
            bool firstOfPid = e.packets == 0;
            ++e.packets;
            int at = 4;
            // The adaptation field is its length byte plus that many more: p[4] = 7 puts the
            // payload at byte 12. A field reaching the packet's end leaves no payload to look at.
            if (adaptation & 2)
                at += 1 + p[4];
            if ((adaptation & 1) && at < 188) {
                if (start && pid > 15 && at + 3 < 188 && mpegcore::isStartCodePrefix(p + at)) {
                    e.streamId = p[at + 3];
                    e.scrambled = scrambling != 0;
                    // The byte at + 8 holds the PES header length, so payload begins at + 9 plus
                    // that. With at = 4 and p[12] = 5, the substream id is p[18].
                    if (e.streamId == 0xBD && at + 8 < 188 && at + 9 + p[at + 8] < 188)
                        e.substream = p[at + 9 + p[at + 8]];
                }
                e.bytes += 188 - at;
            }
            // Logged after parsing, so the line can already name the stream id found in this
            // packet.
            if (firstOfPid)
                LogPidFirst(pid, e);
            Progress();
        }
        DbgLog((LOG_TRACE, 1, "\nSummary:\n"));
        DbgLog((LOG_TRACE, 1, "\nMPEG Transport Packets = %d\n", static_cast<int>(total)));
        for (int pid = 0; pid < 8192; ++pid) {
            if (!pids[pid])
                continue;
            const PidEntry& e = *pids[pid];
            if (e.streamId >= 0)
                DbgLog((LOG_TRACE, 1, "PID 0x%04X, %s packets = %u, total bytes = %u\n", pid,
                        StreamName(e.streamId, true).c_str(), e.packets, e.bytes));
            else
                DbgLog((LOG_TRACE, 1, "PID 0x%04X, %s packets = %u, total bytes = %u\n", pid,
                        pid == 0        ? "Program Association Table"
                        : pid == 1      ? "Conditional Access Table"
                        : pid == 0x1FFF ? "Null"
                                        : "Other",
                        e.packets, e.bytes));
        }
        bool failed = CloseOutputs();
        return failed ? kDemuxWriteError : kDemuxOk;
    }

    void LogPidFirst(int pid, const PidEntry& e)
    {
        if (e.streamId >= 0)
            DbgLog((LOG_TRACE, 1, "Found PID 0x%04X, stream id 0x%02X = %s\n", pid, e.streamId,
                    StreamName(e.streamId, false).c_str()));
        else
            DbgLog((LOG_TRACE, 1, "Found PID 0x%04X, %s\n", pid,
                    pid == 0        ? "Program Association Table Stream"
                    : pid == 1      ? "Conditional Access Table Stream"
                    : pid == 0x1FFF ? "Null Packet Stream"
                                    : "Other Stream"));
        if (e.streamId >= 0 && e.scrambled)
            DbgLog((LOG_TRACE, 1, "PID 0x%04X, Stream id 0x%02X is encrypted\n", pid, e.streamId));
    }

    Reader& in_;
    std::string name_;
    DemuxTrack* first_;
    DemuxProgressProc progress_;
    DemuxStopProc stop_;
    // Tracks in list order; their index is also that of their entry in outputs_.
    std::vector<DemuxTrack*> tracks_;
    std::vector<Output> outputs_;
    bool substreamMode_ = false;
    bool mpeg2_ = false;
    bool anyRouted_ = false;
    bool writeFailed_ = false;
    int packs_ = 0, systemHeaders_ = 0, lastId_ = 0, lastLength_ = 0;
    int packets_[256] = {};
    uint64_t bytes_[256] = {};
    unsigned subPackets_[256] = {};
    uint64_t subBytes_[256] = {};
    bool seen_[256] = {}, scrambledSeen_[256] = {}, subSeen_[256] = {}, subScrambled_[256] = {};
    bool ptsSeen_[256] = {};
    int firstPts_[256] = {};
    std::vector<int> firstPidPacket_;
};

// Accepts hexadecimal text with a 0x prefix. Null, unreadable text and values above 0x7FFFFFFF
// give -1, which stands for "no id".
int ParseId(const char* text)
{
    unsigned value = 0;
    if (!text || std::sscanf(text, "0x%x", &value) != 1 || value > 0x7FFFFFFF)
        return -1;
    return static_cast<int>(value);
}

}  // namespace

// name is not opened; it serves the log lines and the ".vob" test. No type probe is made, so a
// 0x47 byte met before any pack start code selects the transport scan.
int DemuxBuffer(const uint8_t* data, size_t size, const char* name, DemuxTrack* first, DemuxProgressProc progress)
{
    try {
        MemorySource src(data, size);
        // Reader carries its whole block buffer inside itself, so it is put on the heap instead of
        // the stack.
        std::unique_ptr<Reader> in(new Reader(src));
        if (in->Peek(0) < 0) {
            DbgLog((LOG_ERROR, 0, "Unable to read from file %s.\n", name ? name : ""));
            return kDemuxNoInput;
        }
        Demuxer d(*in, name, first, progress);
        return d.Run(false);
    } catch (const std::bad_alloc&) {
        return kDemuxNoMemory;
    }
}

// Stays in force for later runs until set again; a negative count ends it.
void DemuxFailWritesAfter(long long count)
{
    g_failWritesAfter = count;
}

int DemuxTracksUntilStopped(const char* input, DemuxTrack* first, DemuxProgressProc progress, DemuxStopProc stop)
{
    try {
        FILE* f = input ? std::fopen(input, "rb") : nullptr;
        if (!f) {
            DbgLog((LOG_ERROR, 0, "Unable to open file %s for reading.\n", input ? input : ""));
            return kDemuxNoInput;
        }
        // From here src owns the file and closes it on every way out, exceptions included.
        FileSource src(f);
        std::unique_ptr<Reader> in(new Reader(src));
        if (in->Peek(0) < 0) {
            DbgLog((LOG_ERROR, 0, "Unable to read from file %s.\n", input));
            return kDemuxNoInput;
        }
        int flags = qorvCheckMpegFileType(input, qorv::MPEG_PROBE_PROGRAM_LENGTH);
        // All bits of one of the two masks must be set. The result only tells FindKind to ignore
        // 0x47 bytes ahead of the first pack.
        bool program = (flags & 0x311) == 0x311 || (flags & 0x312) == 0x312;
        Demuxer d(*in, input, first, progress, stop);
        return d.Run(program);
    } catch (const std::bad_alloc&) {
        return kDemuxNoMemory;
    }
}

extern "C" {

int WINAPI mpegdemuxtracks(const char* input, DemuxTrack* first, DemuxProgressProc progress)
{
    return DemuxTracksUntilStopped(input, first, progress, nullptr);
}

int WINAPI mpegdemux1(int type, const char* input, const char* streamId, const char* output, const char* substreamId,
                      DemuxProgressProc progress)
{
    // A list of one node on the stack, so the first time stamp stored in its result is not handed
    // back.
    DemuxTrack t = {type, ParseId(streamId), ParseId(substreamId), output, nullptr, 0};
    return mpegdemuxtracks(input, &t, progress);
}

// Reads the input twice, once for each stream, and returns 0 whatever the two runs return.
int WINAPI mpegdemux(const char* input, const char* videoOut, const char* audioOut)
{
    mpegdemux1(4, input, "0xE0", videoOut, nullptr, nullptr);
    mpegdemux1(4, input, "0xC0", audioOut, nullptr, nullptr);
    return 0;
}

int WINAPI mpegdemux2(const char* input, const char* videoOut, const char* audioOut, int audioSubstream)
{
    char sub[16];
    std::snprintf(sub, sizeof sub, "0x%x", audioSubstream);
    mpegdemux1(4, input, "0xE0", videoOut, nullptr, nullptr);
    mpegdemux1(4, input, "0xC0", audioOut, sub, nullptr);
    return 0;
}

int WINAPI mpegdemux_audio(const char* input, const char* output, int streamId, int substreamId)
{
    char id[16], sub[16];
    std::snprintf(id, sizeof id, "0x%x", streamId);
    // A negative id survives the trip through text: -1 prints as 0xffffffff, which ParseId turns
    // back into -1, so no substream is selected.
    std::snprintf(sub, sizeof sub, "0x%x", substreamId);
    mpegdemux1(4, input, id, output, sub, nullptr);
    return 0;
}

}  // extern "C"
