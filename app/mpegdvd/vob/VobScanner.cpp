#include "VobScanner.h"

#include "HeaderText.h"
#include "IFileStream.h"
#include "LogCallback.h"
#include "NavViews.h"

#include <algorithm>
#include <cstring>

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

} // namespace pes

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

// Reads one whole pack; fewer bytes only at the end of the file.
int readPack(IFileStream& file, u8* buffer)
{
    int have = 0;
    while (have < kPackSize) {
        const int n = file.read(buffer + have, kPackSize - have);
        if (n <= 0)
            break;
        have += n;
    }
    return have;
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

} // namespace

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
    : log(log), progress(progress), third(third), curNav(nullptr), prevNav(nullptr), lastNavPack(0), elmtype(0),
      endvobu(0), finalize(false), tracker(new PictureTracker), firstref(0), secondref(0), thirdref(0), vobid(0),
      cellid(0), vobidx(0), cellidx(0), cellStartPictures(0), frameRate(30.0), packCount(0), numsends(0), scanned(0),
      damagedBlocks(0), stopped(false)
{
}

VobScanner::~VobScanner()
{
    delete tracker;
    for (NavPack* n : npacklist)
        delete n;
}

int VobScanner::addChapters(const std::vector<u32>& chapterStarts)
{
    chapter.emplace_back(chapterStarts.begin(), chapterStarts.end());
    cell.emplace_back(chapterStarts.size());
    return 0;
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

void logChapterLists(LogCallback& out, const VobScanner& s)
{
    out << "chapter.size() = " << s.chapter.size() << logdebug;
    for (size_t i = 0; i < s.chapter.size(); ++i) {
        out << "chapter[" << i << "].size() = " << s.chapter[i].size() << logdebug;
        for (size_t j = 0; j < s.chapter[i].size(); ++j)
            out << "chapter[" << i << "][" << j << "] = " << s.chapter[i][j] << logdebug;
    }
    out << "cell.size() = " << s.cell.size() << logdebug;
    for (size_t i = 0; i < s.cell.size(); ++i) {
        out << "cell[" << i << "].size() = " << s.cell[i].size() << logdebug;
        for (const CellScan& c : s.cell[i])
            out << "startfirst = " << c.startfirst << ", startlast = " << c.startlast << ", endlast = " << c.endlast
                << ", numframes = " << c.numframes << logdebug;
    }
}

} // namespace

int VobScanner::scan(IFileStream& file, bool lastFile)
{
    LogCallback out(log);
    // Nothing is composed without a log function: the stream would keep it.
    const bool talk = log != nullptr;
    ves::VideoParser& parser = tracker->parser;
    scanned = 1;
    u8 buffer[kPackSize];
    if (talk && lastFile)
        out << "LASTFILE" << logdebug;
    file.seek(0);
    if (file.eof())
        return -1;
    const s64 size = file.size();
    const int total = int(size / kPackSize);
    int done = 0;
    if (talk) {
        out << "**START SCAN**" << logdebug;
        logChapterLists(out, *this);
    }
    cellidx = 0;
    fileAspects.push_back(0);
    fileAudio.emplace_back();
    fileSubpictures.emplace_back();
    bool fileHasVideo = false;
    if (talk)
        out << "vobid = " << vobid << logdebug << "vobidx = " << vobidx << logdebug << "cellid = " << cellid
            << logdebug << "cellidx = " << cellidx << logdebug;

    Timestamp vpts, lvpts;
    s64 position = 0;
    for (;;) {
        const int got = readPack(file, buffer);
        if (got < kPackSize) {
            // The file has ended: close the title.
            if (talk)
                out << "SEQUENCE END CODE FOUND IN VIDEO ELEMENTARY STREAM" << loginfo << "numpics = "
                    << parser.pictureCount << logdebug << "pcnt = " << packCount << logdebug << "numsends = "
                    << numsends << logdebug << "videoenptm = " << current.videoendptm << logdebug;
            if (curNav)
                curNav->endsequenceptm = current.videoendptm;
            current.frames = parser.pictureCount;
            current.navPackCount = s32(npacklist.size());
            titles.push_back(current);
            current = TitleScan();
            parser.pictureCount = 0;
            ++vobid;
            if (talk)
                out << "titlenum = " << titles.size() << logdebug;
            break;
        }
        position += kPackSize;
        // No further whole pack: this one is the file's last.
        const bool atEnd = position + kPackSize > size;

        if (!prs::PackHeader(buffer).isSync()) {
            // Not a pack. It keeps its number, so that the numbers of the
            // packs after it stay their sectors in the file.
            ++damagedBlocks;
            if (talk)
                out << "block " << packCount << " is not an MPEG-2 pack." << logwarning;
        } else if (isNavPack(buffer, kPackSize)) {
            prevNav = curNav;
            finalize = true;
            if (talk)
                out << parser.pictureCount << logdebug << "fps = " << frameRate << logdebug;
            endvobu = packCount - lastNavPack - 1;
            NavPack* nav = new NavPack;
            curNav = nav;
            nav->lbn = packCount;
            nav->piccnt = parser.pictureCount;
            if (vobidx < s32(chapter.size())) {
                const std::vector<unsigned>& starts = chapter[size_t(vobidx)];
                std::vector<CellScan>& cells = cell[size_t(vobidx)];
                if (cellidx < s32(starts.size()) && u32(std::max(nav->piccnt, 0)) >= starts[size_t(cellidx)]) {
                    if (cellidx > 0)
                        cells[size_t(cellidx - 1)].endlast = nav->lbn - 1;
                    cells[size_t(cellidx)].startfirst = nav->lbn;
                    cells[size_t(cellidx)].firstNavPack = s32(npacklist.size());
                    cells[size_t(cellidx)].started = 1;
                    cellStartPictures = nav->piccnt;
                    ++cellidx;
                }
                if (cellidx > 0) {
                    cells[size_t(cellidx - 1)].startlast = nav->lbn;
                    cells[size_t(cellidx - 1)].numframes = nav->piccnt - cellStartPictures;
                }
            }
            nav->cellPictures = nav->piccnt - cellStartPictures;
            nav->vobid = vobidx + 1;
            nav->cellid = cellidx;
            nav->scrbase = prs::PackHeader(buffer).scr().low();
            nav->fps = frameRate;
            nav->endsequenceptm = 0;
            npacklist.push_back(nav);
            if (talk)
                out << "nav->lbn = " << nav->lbn << logdebug;
            lastNavPack = packCount;
        } else {
            const VideoPacketInfo video(buffer);
            if (video.valid) {
                if (video.stream.ptsFlag()) {
                    lvpts = vpts;
                    vpts = video.pts.value();
                    if (curNav && curNav->startptm == 0) {
                        if (prevNav) {
                            if (talk)
                                out << "picsInGop() = " << parser.picturesInGop << ", picsInLastGop() = "
                                    << parser.picturesInLastGop << ", fps = " << frameRate << logdebug
                                    << "lvpts = " << lvpts.low() << ", vpts = " << vpts.low() << logdebug;
                            curNav->startptm = s32(vpts.low() - u32(90000.0 / frameRate));
                            prevNav->endptm = curNav->startptm;
                        } else {
                            curNav->startptm = s32(vpts.low());
                        }
                    }
                    if (current.videostartptm == 0)
                        current.videostartptm = s32(vpts.low());
                }
                const int oldType = tracker->pictureType;
                const int oldCount = parser.pictureCount;
                parser.parse(video.payload, video.payloadLength);
                const ves::PictureHeader picture = parser.pictureHeader();
                tracker->pictureType = picture.isBound() ? int(picture.codingType()) : 0;
                current.videoendptm =
                    current.videostartptm + s32(s64(double(parser.pictureCount) * 90000.0 / frameRate));
                if (parser.frameRate > 0) {
                    frameRate = parser.frameRate;
                } else {
                    frameRate = 25.0;
                    if (talk) {
                        out << "Couldn't detect framerate, using default of " << 25 << " fps." << logwarning;
                        if (tracker->pictureType != 1)
                            out << "Frame " << parser.pictureCount << " is not an I-Frame." << logwarning;
                    }
                }
                if (video.stream.ptsFlag())
                    current.framesAtLastPts = parser.pictureCount;
                elmtype = frameRate > 25.0 ? 3 : 1;
                if (parser.pictureCount != oldCount) {
                    if (talk)
                        out << "llpictype " << oldType << " lpictype " << tracker->pictureType << logdebug;
                    bool reference = false;
                    const s32 here = packCount - lastNavPack;
                    if (oldType == ves::PICTURE_I) {
                        if (talk)
                            out << "--> I <--" << logdebug;
                        if (firstref == 0)
                            firstref = here;
                        else
                            reference = true;
                    } else if (oldType == ves::PICTURE_P && firstref != 0) {
                        if (talk)
                            out << "--> P <--" << logdebug;
                        reference = true;
                    }
                    if (reference) {
                        if (secondref == 0)
                            secondref = here;
                        else if (thirdref == 0)
                            thirdref = here;
                    }
                }
                const int number = pes::streamNumber(video.pes.streamId());
                if (talk)
                    out << "firstref = " << firstref << logdebug << "secondref = " << secondref << logdebug
                        << "thirdref = " << thirdref << logdebug << "video stream nr = " << number << logdebug;
                if (sequences.empty()) {
                    SequenceScan s;
                    s.id = number;
                    s.aspectr = parser.aspectRatio;
                    sequences.push_back(s);
                }
                if (!fileHasVideo) {
                    fileHasVideo = true;
                    fileAspects.back() = parser.aspectRatio;
                }
            } else if (const int at = firstPacketAt(buffer); at >= 0 && pes::Header(buffer + at).isSync()) {
                const pes::Header header(buffer + at);
                const unsigned id = header.streamId();
                const int end = packetEnd(buffer, at);
                const int ext = at + pes::Header::kSize;
                pes::StreamHeader sh;
                int payload = -1;
                if ((pes::isAudioStreamId(id) || id == 0xBD) && ext + pes::StreamHeader::kSize <= end) {
                    sh = pes::StreamHeader(buffer + ext);
                    if (sh.isSync()) {
                        payload = ext + pes::StreamHeader::kSize + int(sh.headerDataLength());
                        if (sh.ptsFlag() && ext + pes::StreamHeader::kSize + pes::TimestampField::kSize <= payload &&
                            payload <= end) {
                            const u32 pts =
                                pes::TimestampField(buffer + ext + pes::StreamHeader::kSize).value().low();
                            if (current.audioStartPtm == 0 || pts < u32(current.audioStartPtm))
                                current.audioStartPtm = s32(pts);
                        }
                    }
                }
                if (pes::isAudioStreamId(id)) {
                    const unsigned n = id & 31u;
                    if (talk)
                        out << "mpeg audio stream nr = " << n << logdebug;
                    if (!contains(mpegAudioNumbers, n)) {
                        mpegAudioNumbers.push_back(n);
                        audio.push_back(audioOfKind(-1, n));
                    }
                    noteStream(fileAudio.back(), audioIndex(audio, 2, int(n)));
                } else if (id == 0xBD && payload >= 0 && payload < end) {
                    int kind = 0, number = 0;
                    const pes::SubstreamId sub(buffer + payload);
                    sub.classify(kind, number);
                    const unsigned n = unsigned(number);
                    if (talk)
                        out << pes::SubstreamClass(kind) << "(" << number << ")" << logdebug;
                    if (kind == pes::SUBSTREAM_PCM) {
                        if (talk && payload + 1 + pes::LpcmHeader::kSize <= end)
                            out << "[ " << pes::LpcmHeader(buffer + payload + 1) << " ]" << logdebug;
                        if (talk)
                            out << "pcm audio stream nr = " << n << logdebug;
                        if (!contains(lpcmNumbers, n)) {
                            lpcmNumbers.push_back(n);
                            audio.push_back(audioOfKind(kind, n));
                        }
                        noteStream(fileAudio.back(), audioIndex(audio, 4, int(n)));
                    } else if (kind == pes::SUBSTREAM_AC3) {
                        if (talk && payload + 1 + pes::Ac3Header::kSize <= end)
                            out << "[ " << pes::Ac3Header(buffer + payload + 1) << " ]" << logdebug;
                        if (talk)
                            out << "ac3 audio stream nr = " << n << logdebug;
                        if (curNav && curNav->audioSync[n & 7] == 0) {
                            curNav->audioSyncFlag[n & 7] = 0;
                            curNav->audioSync[n & 7] = packCount - curNav->lbn;
                        }
                        if (!contains(ac3Numbers, n)) {
                            ac3Numbers.push_back(n);
                            audio.push_back(audioOfKind(kind, n));
                        }
                        noteStream(fileAudio.back(), audioIndex(audio, 0, int(n)));
                    } else if (kind == pes::SUBSTREAM_SUBPICTURE) {
                        if (talk)
                            out << "subpicture stream nr = " << n << logdebug;
                        if (curNav && curNav->subpictureSync[n & 31] == 0) {
                            curNav->subpictureSyncFlag[n & 31] = 0;
                            curNav->subpictureSync[n & 31] = 0x7FFFFFFF;
                        }
                        if (!contains(subpictureNumbers, n)) {
                            subpictureNumbers.push_back(n);
                            SubpictureScan s;
                            s.sid = number;
                            subpictures.push_back(s);
                        }
                        for (size_t k = 0; k < subpictures.size(); ++k)
                            if (subpictures[k].sid == number)
                                noteStream(fileSubpictures.back(), k);
                    }
                }
            }
        }

        // End of the pack.
        if (atEnd) {
            prevNav = curNav;
            if (lastFile)
                finalize = true;
        } else {
            ++packCount;
        }
        if (finalize) {
            if (prevNav) {
                prevNav->firstref = firstref;
                prevNav->secondref = secondref;
                prevNav->thirdref = thirdref;
                prevNav->vobuEnd = endvobu;
                prevNav->elmtype = elmtype;
            }
            firstref = secondref = thirdref = 0;
            finalize = false;
        }
        ++done;
        if (progress && progress(done, total) == -1) {
            stopped = true;
            break;
        }
    }

    // End of the file: its last cell that started ends with its last pack.
    if (vobidx < s32(cell.size()) && cellidx > 0 && size_t(cellidx) <= cell[size_t(vobidx)].size())
        cell[size_t(vobidx)][size_t(cellidx - 1)].endlast = packCount;
    ++vobidx;
    if (talk) {
        out << "endvobu = " << endvobu << logdebug << "elmtype = " << elmtype << logdebug << "packcount = "
            << packCount << logdebug << "picsInGop() = " << parser.picturesInGop << logdebug
            << "picsInLastGop() = " << parser.picturesInLastGop << logdebug << "number of titles = " << titles.size()
            << logdebug;
        for (size_t i = 0; i < titles.size(); ++i) {
            const TitleScan& t = titles[i];
            const int rest = t.frames - t.framesAtLastPts;
            out << "Title " << i << " : " << logdebug << "number of frames " << t.frames << logdebug
                << "number of frames in last GOP : " << rest << logdebug
                << "rest time in last GOP        : " << rest / frameRate << logdebug
                << "rest time in last GOP * 90000: " << rest / frameRate * 90000 << logdebug << "videostartptm["
                << i << "] = " << t.videostartptm << logdebug << "videoendptm[" << i << "] = " << t.videoendptm
                << logdebug;
        }
    }
    if (curNav && prevNav) {
        prevNav->endptm = current.videoendptm;
        prevNav->vobuEnd = packCount - lastNavPack;
    }
    if (talk) {
        out << "**END SCAN**" << logdebug;
        logChapterLists(out, *this);
    }
    ++packCount;
    return packCount;
}

void logNavPacks(DvdLogFn log, const std::vector<NavPack*>& list)
{
    if (!log)
        return;
    LogCallback out(log);
    out << "size = " << list.size() << logdebug;
    for (size_t i = 0; i < list.size(); ++i) {
        const NavPack* n = list[i];
        if (!n) {
            out << i << " NULL" << logdebug;
            continue;
        }
        out << i << " 0x" << std::hex << n->lbn << std::dec << " ( " << n->lbn << " )"
            << ", startptm = " << n->startptm << ", endptm = " << n->endptm << ", endsequenceptm = "
            << n->endsequenceptm << ", vobid = " << n->vobid << ", cellid = " << n->cellid << ", elmtype = "
            << n->elmtype << ", piccnt = " << n->piccnt << ", scrbase = " << n->scrbase << ", 1stRef = "
            << n->firstref << ", 2ndRef = " << n->secondref << ", 3rdRef = " << n->thirdref << logdebug;
    }
}

} // namespace qorv
