#include "VobScanner.h"

#include "HeaderText.h"
#include "IFileStream.h"
#include "LogCallback.h"
#include "NavViews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qorv {

namespace pes {

int streamNumber(unsigned streamId)
{
    if (isAudioStreamId(streamId))
        return int(streamId & 31u);
    if (isVideoStreamId(streamId))
        return int(streamId & 15u);
    return 0;
}

}  // namespace pes

std::ostream& operator<<(std::ostream& os, const SequenceScan& s)
{
    return os << "id = " << s.id << ", aspectr = " << s.aspectr;
}

std::ostream& operator<<(std::ostream& os, const AudioScan& a)
{
    return os << "id = " << a.id << ", sid = " << a.sid << ", codingmode = " << a.codingmode << ", freq = " << a.freq
              << ", channels = " << a.channels;
}

std::ostream& operator<<(std::ostream& os, const SubpictureScan& s)
{
    return os << ", sid = " << s.sid << ", codingmode = " << s.codingmode;
}

namespace {

// Offset of the first PES packet of a pack: behind the pack header, its
// stuffing and a system header when one is there. -1 when it leaves no
// room for a PES header.
int firstPacketAt(const u8* pack)
{
    int at = prs::PackHeader::kSize + int(prs::PackHeader(pack).stuffingLength());
    if (at + prs::SystemHeader::kSize <= kPackSize && prs::SystemHeader(pack + at).isSync())
        at += int(prs::SystemHeader(pack + at).headerLength()) + 6;
    return at + pes::Header::kSize <= kPackSize ? at : -1;
}

// The end of the PES packet at offset at, capped at the end of the pack.
int packetEnd(const u8* pack, int at)
{
    return std::min(kPackSize, at + pes::Header::kSize + int(pes::Header(pack + at).packetLength()));
}

// Reads up to capacity bytes (a multiple of the pack size) and returns the
// whole packs among them; fewer than capacity only at the end of the file,
// where a piece of a pack is left out.
int readWholePacks(IFileStream& file, u8* buffer, int capacity)
{
    int have = 0;
    while (have < capacity) {
        const int n = file.read(buffer + have, capacity - have);
        if (n <= 0)
            break;
        have += n;
    }
    return have / kPackSize * kPackSize;
}

// The temporal reference of the first picture header that starts in the
// bytes; -1 when none does (or its header is cut off).
int firstTemporalReference(const u8* p, int n)
{
    for (int i = 0; i + 5 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0x00)
            return int((unsigned(p[i + 4]) << 2) | (p[i + 5] >> 6));
    return -1;
}

// A presentation time some ticks after another, in the 32 bits the
// navigation packs hold: there the 90 kHz clock wraps, so the sum does too,
// whatever the stream's stamps are.
s32 ptmAfter(s32 start, s64 ticks)
{
    return s32(u32(start) + u32(ticks));
}

bool contains(const std::vector<unsigned>& list, unsigned v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Notes that the file holds the catalogued stream index.
void noteStream(std::vector<size_t>& file, size_t index)
{
    if (std::find(file.begin(), file.end(), index) == file.end())
        file.push_back(index);
}

// The catalogue index of the audio stream of a coding mode and number.
size_t audioIndex(const std::vector<AudioScan>& audio, int codingmode, int number)
{
    for (size_t k = 0; k < audio.size(); ++k)
        if (audio[k].codingmode == codingmode && (codingmode == 2 ? audio[k].id : audio[k].sid) == number)
            return k;
    return audio.size();
}

AudioScan audioOfKind(int kind, unsigned number)
{
    AudioScan a;
    a.freq = 48000;
    if (kind == pes::SUBSTREAM_PCM) {
        a.sid = int(number);
        a.codingmode = 4;
        a.channels = 2;
    } else if (kind == pes::SUBSTREAM_AC3) {
        a.sid = int(number);
        a.codingmode = 0;
        a.quant = 3;
        a.type = 1;
        a.channels = 6;
    } else {
        a.id = int(number);
        a.codingmode = 2;
        a.channels = 2;
    }
    return a;
}

}  // namespace

VideoPacketInfo::VideoPacketInfo(const u8* p)
{
    pack = prs::PackHeader(p);
    const int at = firstPacketAt(p);
    if (at < 0)
        return;
    pes = pes::Header(p + at);
    if (!pes.isSync() || !pes::isVideoStreamId(pes.streamId()))
        return;
    const int ext = at + pes::Header::kSize;
    if (ext + pes::StreamHeader::kSize > kPackSize)
        return;
    stream = pes::StreamHeader(p + ext);
    if (!stream.isSync())
        return;
    const int fields = ext + pes::StreamHeader::kSize;
    const int start = fields + int(stream.headerDataLength());
    const int end = packetEnd(p, at);
    if (start > end)
        return;
    if (stream.ptsFlag()) {
        if (fields + pes::TimestampField::kSize > start)
            return;
        pts = pes::TimestampField(p + fields);
        if (stream.dtsFlag()) {
            if (fields + 2 * pes::TimestampField::kSize > start)
                return;
            dts = pes::TimestampField(p + fields + pes::TimestampField::kSize);
        }
    }
    payload = p + start;
    payloadLength = end - start;
    valid = true;
}

VobScanner::VobScanner(DvdLogFn log, DvdProgressFn progress, DvdStepFn third)
    : log_(log), progress_(progress), third_(third), out_(log)
{}

VobScanner::~VobScanner() = default;

int VobScanner::addChapters(const std::vector<u32>& chapterStarts)
{
    chapters_.emplace_back(chapterStarts.begin(), chapterStarts.end());
    scan_.cells.emplace_back(chapterStarts.size());
    return 0;
}

void VobScanner::addEmptyTitle(s32 navPackCount)
{
    TitleScan t;
    t.navPackCount = navPackCount;
    scan_.titles.push_back(t);
}

bool VobScanner::isNavPack(const u8* pack, int length)
{
    if (!pack || length < prs::PackHeader::kSize || !prs::PackHeader(pack).isSync())
        return false;
    const int first = int(prs::PackHeader(pack).stuffingLength()) + 38;
    if (first + pes::Header::kSize > length)
        return false;
    const pes::Header a(pack + first);
    if (!a.isSync() || a.streamId() != 0xBF)
        return false;
    const int second = first + pes::Header::kSize + int(a.packetLength());
    if (second + pes::Header::kSize > length)
        return false;
    const pes::Header b(pack + second);
    return b.isSync() && b.streamId() == 0xBF;
}

namespace {

void logChapterLists(LogCallback& out, const std::vector<std::vector<unsigned>>& chapters,
                     const std::vector<std::vector<CellScan>>& cells)
{
    out << "chapter.size() = " << chapters.size() << logdebug;
    for (size_t i = 0; i < chapters.size(); ++i) {
        out << "chapter[" << i << "].size() = " << chapters[i].size() << logdebug;
        for (size_t j = 0; j < chapters[i].size(); ++j)
            out << "chapter[" << i << "][" << j << "] = " << chapters[i][j] << logdebug;
    }
    out << "cell.size() = " << cells.size() << logdebug;
    for (size_t i = 0; i < cells.size(); ++i) {
        out << "cell[" << i << "].size() = " << cells[i].size() << logdebug;
        for (const CellScan& c : cells[i])
            out << "startfirst = " << c.startfirst << ", startlast = " << c.startlast << ", endlast = " << c.endlast
                << ", numframes = " << c.numframes << logdebug;
    }
}

}  // namespace

int VobScanner::scan(IFileStream& file, bool lastFile)
{
    return scan(file, lastFile, PackSink());
}

int VobScanner::scan(IFileStream& file, bool lastFile, const PackSink& copy)
{
    // Nothing is composed without a log function: the stream would keep it.
    const bool talk = log_ != nullptr;
    scan_.scanned = true;
    if (talk && lastFile)
        out_ << "LASTFILE" << logdebug;
    file.seek(0);
    if (file.eof())
        return -1;
    const s64 size = file.size();
    const int total = int(size / kPackSize);
    if (talk) {
        out_ << "**START SCAN**" << logdebug;
        logChapterLists(out_, chapters_, scan_.cells);
    }
    beginFile();

    // The packs are scanned where they were read: a block of whole packs.
    std::unique_ptr<u8[]> block(new u8[kScanBlock]);
    int blockLength = 0, blockAt = 0;
    s64 position = 0;
    for (int done = 1;; ++done) {
        if (blockAt == blockLength) {
            blockLength = readWholePacks(file, block.get(), kScanBlock);
            blockAt = 0;
            if (blockLength > 0 && copy && !copy(block.get(), blockLength)) {
                scan_.copyFailed = true;
                break;
            }
        }
        if (blockLength - blockAt < kPackSize) {
            endTitle();
            break;
        }
        const u8* const buffer = block.get() + blockAt;
        blockAt += kPackSize;
        position += kPackSize;
        // No further whole pack: this one is the file's last.
        const bool atEnd = position + kPackSize > size;

        if (!prs::PackHeader(buffer).isSync()) {
            // Not a pack. It keeps its number, so that the numbers of the
            // packs after it stay their sectors in the file.
            ++scan_.damagedBlocks;
            if (talk)
                out_ << "block " << scan_.packCount << " is not an MPEG-2 pack." << logwarning;
        } else if (isNavPack(buffer, kPackSize)) {
            onNavPack(buffer);
        } else {
            const VideoPacketInfo video(buffer);
            if (video.valid)
                onVideoPacket(video);
            else
                onOtherPacket(buffer);
        }
        endPack(atEnd, lastFile);
        if (progress_ && progress_(done, total) == -1) {
            scan_.stopped = true;
            break;
        }
    }
    endFile();
    if (talk) {
        out_ << "**END SCAN**" << logdebug;
        logChapterLists(out_, chapters_, scan_.cells);
    }
    ++scan_.packCount;
    return scan_.packCount;
}

// A new file: its cells start over and it gets its stream records.
void VobScanner::beginFile()
{
    cellIndex_ = 0;
    scan_.fileAspects.push_back(0);
    scan_.fileAudio.emplace_back();
    scan_.fileSubpictures.emplace_back();
    fileHasVideo_ = false;
    vpts_ = lvpts_ = Timestamp();
}

// The file has ended: close its title.
void VobScanner::endTitle()
{
    if (log_)
        out_ << "SEQUENCE END CODE FOUND IN VIDEO ELEMENTARY STREAM" << loginfo;
    // The file's last VOBU ends where its title does.
    if (NavPack* cur = navAt(curNav_)) {
        cur->endsequenceptm = current_.videoendptm;
        if (cur->vobid == fileIndex_ + 1)
            cur->endptm = current_.videoendptm;
    }
    current_.frames = parser_.pictureCount;
    current_.navPackCount = s32(scan_.navPacks.size());
    scan_.titles.push_back(current_);
    current_ = TitleScan();
    parser_.pictureCount = 0;
}

// A navigation pack opens a VOBU (and a cell when the file's next chapter
// starts at its picture); the VOBU before it is completed at the pack's end.
void VobScanner::onNavPack(const u8* pack)
{
    prevNav_ = curNav_;
    finalize_ = true;
    endvobu_ = scan_.packCount - lastNavPack_ - 1;
    NavPack nav;
    nav.lbn = scan_.packCount;
    nav.piccnt = parser_.pictureCount;
    if (fileIndex_ < s32(chapters_.size())) {
        const std::vector<unsigned>& starts = chapters_[size_t(fileIndex_)];
        std::vector<CellScan>& cells = scan_.cells[size_t(fileIndex_)];
        if (cellIndex_ < s32(starts.size()) && u32(std::max(nav.piccnt, 0)) >= starts[size_t(cellIndex_)]) {
            if (cellIndex_ > 0)
                cells[size_t(cellIndex_ - 1)].endlast = nav.lbn - 1;
            CellScan& cell = cells[size_t(cellIndex_)];
            cell.startfirst = nav.lbn;
            cell.firstNavPack = s32(scan_.navPacks.size());
            cell.started = 1;
            cellStartPictures_ = nav.piccnt;
            ++cellIndex_;
        }
        if (cellIndex_ > 0) {
            cells[size_t(cellIndex_ - 1)].startlast = nav.lbn;
            cells[size_t(cellIndex_ - 1)].numframes = nav.piccnt - cellStartPictures_;
        }
    }
    nav.cellPictures = nav.piccnt - cellStartPictures_;
    nav.vobid = fileIndex_ + 1;
    nav.cellid = cellIndex_;
    nav.scrbase = prs::PackHeader(pack).scr().low();
    nav.fps = scan_.frameRate;
    nav.endsequenceptm = 0;
    curNav_ = int(scan_.navPacks.size());
    scan_.navPacks.push_back(nav);
    lastNavPack_ = scan_.packCount;
}

// A video packet: its time stamps open the VOBU's presentation time, its
// pictures count on and mark where the VOBU's reference pictures end.
void VobScanner::onVideoPacket(const VideoPacketInfo& video)
{
    const int oldType = pictureType_;
    const int oldCount = parser_.pictureCount;
    parser_.parse(video.payload, video.payloadLength);
    const ves::PictureHeader picture = parser_.pictureHeader();
    pictureType_ = picture.isBound() ? int(picture.codingType()) : 0;
    if (parser_.frameRate > 0) {
        scan_.frameRate = parser_.frameRate;
    } else {
        scan_.frameRate = 25.0;
        if (log_) {
            out_ << "Couldn't detect framerate, using default of " << 25 << " fps." << logwarning;
            if (pictureType_ != 1)
                out_ << "Frame " << parser_.pictureCount << " is not an I-Frame." << logwarning;
        }
    }
    if (video.stream.ptsFlag())
        onVideoPts(video);
    current_.videoendptm = ptmAfter(current_.videostartptm, picturesToTicks(parser_.pictureCount));
    if (video.stream.ptsFlag())
        current_.framesAtLastPts = parser_.pictureCount;
    elmtype_ = scan_.frameRate > 25.0 ? 3 : 1;
    if (parser_.pictureCount != oldCount)
        notePictureEnd(oldType);
    if (scan_.sequences.empty()) {
        SequenceScan s;
        s.id = pes::streamNumber(video.pes.streamId());
        s.aspectr = parser_.aspectRatio;
        scan_.sequences.push_back(s);
    }
    if (!fileHasVideo_) {
        fileHasVideo_ = true;
        scan_.fileAspects.back() = parser_.aspectRatio;
    }
}

s64 VobScanner::picturesToTicks(int pictures) const
{
    return s64(std::llround(double(pictures) * 90000.0 / scan_.frameRate));
}

// A stamped video packet. Its stamp belongs to the first picture that
// starts in it; the pictures of its group shown before it (the B pictures
// of an open GOP that follow the I picture) lie that picture's temporal
// reference earlier. So the VOBU that the packet opens presents from there,
// and the VOBU before it, in the same file, ends there. A file's first VOBU
// has nothing before it: the last VOBU of the file before ends with its
// own title.
void VobScanner::onVideoPts(const VideoPacketInfo& video)
{
    lvpts_ = vpts_;
    vpts_ = video.pts.value();
    const int reference = firstTemporalReference(video.payload, video.payloadLength);
    const s32 shown = ptmAfter(s32(vpts_.low()), -picturesToTicks(std::max(reference, 0)));
    NavPack* cur = navAt(curNav_);
    if (cur && cur->startptm == 0) {
        NavPack* prev = navAt(prevNav_);
        if (prev && log_)
            out_ << "picsInGop() = " << parser_.picturesInGop << ", picsInLastGop() = " << parser_.picturesInLastGop
                 << ", fps = " << scan_.frameRate << logdebug << "lvpts = " << lvpts_.low()
                 << ", vpts = " << vpts_.low() << logdebug;
        cur->startptm = shown;
        if (prev && prev->vobid == cur->vobid)
            prev->endptm = cur->startptm;
    }
    if (current_.videostartptm == 0)
        current_.videostartptm = shown;
}

// A picture of the type ended in the current pack: the first I picture of
// the VOBU is its first reference, the I and P pictures after it the next
// two.
void VobScanner::notePictureEnd(int pictureType)
{
    bool reference = false;
    const s32 here = scan_.packCount - lastNavPack_;
    if (pictureType == ves::PICTURE_I) {
        if (firstref_ == 0)
            firstref_ = here;
        else
            reference = true;
    } else if (pictureType == ves::PICTURE_P && firstref_ != 0) {
        reference = true;
    }
    if (reference) {
        if (secondref_ == 0)
            secondref_ = here;
        else if (thirdref_ == 0)
            thirdref_ = here;
    }
}

// Any other packet: an MPEG audio or private stream 1 packet adds to the
// stream catalogue and its PTS may lower the title's audio start.
void VobScanner::onOtherPacket(const u8* pack)
{
    const int at = firstPacketAt(pack);
    if (at < 0 || !pes::Header(pack + at).isSync())
        return;
    const pes::Header header(pack + at);
    const unsigned id = header.streamId();
    const int end = packetEnd(pack, at);
    const int ext = at + pes::Header::kSize;
    int payload = -1;
    if ((pes::isAudioStreamId(id) || id == 0xBD) && ext + pes::StreamHeader::kSize <= end) {
        const pes::StreamHeader sh(pack + ext);
        if (sh.isSync()) {
            payload = ext + pes::StreamHeader::kSize + int(sh.headerDataLength());
            if (sh.ptsFlag() && ext + pes::StreamHeader::kSize + pes::TimestampField::kSize <= payload &&
                payload <= end) {
                const u32 pts = pes::TimestampField(pack + ext + pes::StreamHeader::kSize).value().low();
                if (current_.audioStartPtm == 0 || pts < u32(current_.audioStartPtm))
                    current_.audioStartPtm = s32(pts);
            }
        }
    }
    if (pes::isAudioStreamId(id)) {
        const unsigned n = id & 31u;
        if (!contains(mpegAudioNumbers_, n)) {
            mpegAudioNumbers_.push_back(n);
            scan_.audio.push_back(audioOfKind(-1, n));
        }
        noteStream(scan_.fileAudio.back(), audioIndex(scan_.audio, 2, int(n)));
    } else if (id == 0xBD && payload >= 0 && payload < end) {
        onPrivateStream1(pack, payload, end);
    }
}

// A private stream 1 packet, by its sub-stream: LPCM and AC-3 audio (an
// AC-3 packet also marks the VOBU's audio sync) and sub-pictures.
void VobScanner::onPrivateStream1(const u8* pack, int payload, int end)
{
    const bool talk = log_ != nullptr;
    int kind = 0, number = 0;
    pes::SubstreamId(pack + payload).classify(kind, number);
    const unsigned n = unsigned(number);
    if (talk)
        out_ << pes::SubstreamClass(kind) << "(" << number << ")" << logdebug;
    NavPack* cur = navAt(curNav_);
    if (kind == pes::SUBSTREAM_PCM) {
        if (talk && payload + 1 + pes::LpcmHeader::kSize <= end)
            out_ << "[ " << pes::LpcmHeader(pack + payload + 1) << " ]" << logdebug;
        if (!contains(lpcmNumbers_, n)) {
            lpcmNumbers_.push_back(n);
            scan_.audio.push_back(audioOfKind(kind, n));
        }
        noteStream(scan_.fileAudio.back(), audioIndex(scan_.audio, 4, int(n)));
    } else if (kind == pes::SUBSTREAM_AC3) {
        if (talk && payload + 1 + pes::Ac3Header::kSize <= end)
            out_ << "[ " << pes::Ac3Header(pack + payload + 1) << " ]" << logdebug;
        if (cur && cur->audioSync[n & 7] == 0) {
            cur->audioSyncFlag[n & 7] = 0;
            cur->audioSync[n & 7] = scan_.packCount - cur->lbn;
        }
        if (!contains(ac3Numbers_, n)) {
            ac3Numbers_.push_back(n);
            scan_.audio.push_back(audioOfKind(kind, n));
        }
        noteStream(scan_.fileAudio.back(), audioIndex(scan_.audio, 0, int(n)));
    } else if (kind == pes::SUBSTREAM_SUBPICTURE) {
        if (cur && cur->subpictureSync[n & 31] == 0) {
            cur->subpictureSyncFlag[n & 31] = 0;
            cur->subpictureSync[n & 31] = 0x7FFFFFFF;
        }
        if (!contains(subpictureNumbers_, n)) {
            subpictureNumbers_.push_back(n);
            SubpictureScan sp;
            sp.sid = number;
            scan_.subpictures.push_back(sp);
        }
        for (size_t k = 0; k < scan_.subpictures.size(); ++k)
            if (scan_.subpictures[k].sid == number)
                noteStream(scan_.fileSubpictures.back(), k);
    }
}

// The end of a pack: the pack count moves on (the file's last pack keeps
// it for the next file) and a VOBU that a navigation pack or the end of
// the last file closed gets its reference ends and length.
void VobScanner::endPack(bool atEnd, bool lastFile)
{
    if (atEnd) {
        prevNav_ = curNav_;
        if (lastFile)
            finalize_ = true;
    } else {
        ++scan_.packCount;
    }
    if (!finalize_)
        return;
    if (NavPack* prev = navAt(prevNav_)) {
        prev->firstref = firstref_;
        prev->secondref = secondref_;
        prev->thirdref = thirdref_;
        prev->vobuEnd = endvobu_;
        prev->elmtype = elmtype_;
    }
    firstref_ = secondref_ = thirdref_ = 0;
    finalize_ = false;
}

// The end of the file: its last cell that started ends with its last pack,
// its last VOBU with the title's end.
void VobScanner::endFile()
{
    std::vector<std::vector<CellScan>>& cells = scan_.cells;
    if (fileIndex_ < s32(cells.size()) && cellIndex_ > 0 && size_t(cellIndex_) <= cells[size_t(fileIndex_)].size())
        cells[size_t(fileIndex_)][size_t(cellIndex_ - 1)].endlast = scan_.packCount;
    ++fileIndex_;
    if (log_) {
        out_ << "number of titles = " << scan_.titles.size() << logdebug;
        for (size_t i = 0; i < scan_.titles.size(); ++i) {
            const TitleScan& t = scan_.titles[i];
            const int rest = t.frames - t.framesAtLastPts;
            out_ << "Title " << i << " : " << logdebug << "number of frames " << t.frames << logdebug
                 << "number of frames in last GOP : " << rest << logdebug
                 << "rest time in last GOP        : " << rest / scan_.frameRate << logdebug
                 << "rest time in last GOP * 90000: " << rest / scan_.frameRate * 90000 << logdebug << "videostartptm["
                 << i << "] = " << t.videostartptm << logdebug << "videoendptm[" << i << "] = " << t.videoendptm
                 << logdebug;
        }
    }
    // A scan stopped before the end leaves its title open: the last VOBU
    // seen ends with what was scanned of it.
    NavPack* prev = navAt(prevNav_);
    if (navAt(curNav_) && prev) {
        if (scan_.stopped)
            prev->endptm = current_.videoendptm;
        prev->vobuEnd = scan_.packCount - lastNavPack_;
    }
}

void logNavPacks(DvdLogFn log, const std::vector<NavPack>& list)
{
    if (!log)
        return;
    LogCallback out(log);
    out << "size = " << list.size() << logdebug;
    for (size_t i = 0; i < list.size(); ++i) {
        const NavPack& n = list[i];
        out << i << " 0x" << std::hex << n.lbn << std::dec << " ( " << n.lbn << " )"
            << ", startptm = " << n.startptm << ", endptm = " << n.endptm << ", endsequenceptm = " << n.endsequenceptm
            << ", vobid = " << n.vobid << ", cellid = " << n.cellid << ", elmtype = " << n.elmtype
            << ", piccnt = " << n.piccnt << ", scrbase = " << n.scrbase << ", 1stRef = " << n.firstref
            << ", 2ndRef = " << n.secondref << ", 3rdRef = " << n.thirdref << logdebug;
    }
}

}  // namespace qorv
