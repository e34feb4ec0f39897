// Step 5 of the shrink: the result folder. IFO images as step 4 patched
// them, menu VOBs as they were, and title VOBs in which each VOBU carries
// its requantised video in as many of its video packs as that needs.
#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "MultiFileStream.h"
#include "NavViews.h"
#include "SplitWriter.h"

#include <mpegcore/StartCodes.h>
#include <mpegcore/Timestamps.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace qorv {

namespace {

constexpr u32 kNoVobu = 0x3FFFFFFFu;
constexpr int kForwardEntries = 21;
constexpr size_t kMaxHeldVobu = 32u << 20;

}  // namespace

int trimVideoPack(u8* pack, unsigned offset, unsigned length, unsigned remaining)
{
    const unsigned excess = length - remaining;
    if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA && (pack[4] & 0xC0) == 0x40))
        return -1;
    const unsigned q = 14 + (pack[13] & 7u);
    if (!(pack[q] == 0 && pack[q + 1] == 0 && pack[q + 2] == 1))
        return -2;
    if (excess > 6) {
        writeBE16(pack + q + 4, readBE16(pack + q + 4) - excess);
        u8* pad = pack + offset + remaining;
        pad[0] = 0;
        pad[1] = 0;
        pad[2] = 1;
        pad[3] = 0xBE;
        writeBE16(pad + 4, excess - 6);
        std::memset(pad + 6, 0xFF, excess - 6);
        return int(offset);
    }
    pack[q + 8] = u8(pack[q + 8] + excess);
    std::memset(pack + offset, 0xFF, excess);
    return int(offset + excess);
}

namespace {

// A VOBU as it is rebuilt, held until it is complete: its reference
// picture end addresses can only be set once its video packs are filled.
struct VobuOutput {
    std::vector<u8> packs;
    bool navFirst = false;  // packs begins with its rewritten navigation pack
    struct Video {
        size_t at;  // payload offset in packs
        size_t size;
        size_t header;  // offset of its PES header in packs
    };
    std::vector<Video> video;
    // The source's video of the VOBU, and where each of its packs began in
    // it with the time stamps its PES header carried.
    struct Stamps {
        size_t at;
        unsigned flags;  // PTS_DTS_flags: 2 PTS, 3 PTS and DTS, else none
        u64 pts, dts;
    };
    std::vector<u8> sourceVideo;
    std::vector<Stamps> sourcePacks;

    void clear()
    {
        packs.clear();
        navFirst = false;
        video.clear();
        sourceVideo.clear();
        sourcePacks.clear();
    }
};

// The offset of the first 00 00 01 at or after from in d[0, n), or n.
// The bytes of coded pictures between prefixes are passed over many at a
// time: a VOBU's video is searched three times per rebuilt VOBU.
size_t nextPrefix(const u8* d, size_t from, size_t n)
{
    while (from + 2 < n) {
        from = size_t(mpegcore::resumeAtPrefix(d, int(from), int(n)));
        if (from + 2 >= n)
            break;
        if (mpegcore::isStartCodePrefix(d + from))
            return from;
        ++from;
    }
    return n;
}

// Offsets of the picture start codes in a video elementary stream.
std::vector<size_t> pictureStarts(const std::vector<u8>& v)
{
    std::vector<size_t> at;
    const size_t n = v.size();
    for (size_t i = nextPrefix(v.data(), 0, n); i + 3 < n; i = nextPrefix(v.data(), i + 3, n))
        if (v[i + 3] == mpegcore::kPictureStartCode)
            at.push_back(i);
    return at;
}

// The first of the sorted offsets in [from, to), or -1.
long firstIn(const std::vector<size_t>& sorted, size_t from, size_t to)
{
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), from);
    return it != sorted.end() && *it < to ? long(it - sorted.begin()) : -1;
}

// Rewrites the PTS and DTS fields of the MPEG-2 PES header at h: flags
// 2 or 3 write PTS (and DTS) into the fields the header has (a header
// without room for a DTS keeps the PTS only), 0 removes them; the fields
// behind them move up and the header's end is stuffed, its length stays.
void setPesStamps(u8* h, unsigned flags, u64 pts, u64 dts)
{
    const unsigned had = h[7] >> 6;
    const unsigned oldBytes = had == 3 ? 10 : had == 2 ? 5 : 0;
    if (flags == 3 && had == 2)
        flags = 2;
    if (had < 2 || flags > had)
        flags = had < 2 ? 0 : flags;
    const unsigned newBytes = flags == 3 ? 10 : flags == 2 ? 5 : 0;
    const unsigned length = h[8];
    if (oldBytes > length)
        return;
    u8* fields = h + 9;
    if (newBytes < oldBytes) {
        std::memmove(fields + newBytes, fields + oldBytes, length - oldBytes);
        std::memset(fields + length - (oldBytes - newBytes), 0xFF, oldBytes - newBytes);
    }
    h[7] = u8((h[7] & 0x3F) | (flags << 6));
    if (flags == 2) {
        mpegcore::encodePts(fields, pts, 0x20);
    } else if (flags == 3) {
        mpegcore::encodePts(fields, pts, 0x30);
        mpegcore::encodePts(fields + 5, dts, 0x10);
    }
}

// Gives each refilled video pack the time stamps of the picture that now
// begins in it. The source stamped the packs its pictures began in; with
// less video per picture they begin in earlier packs, so kept headers
// would date the wrong pictures (players pace by them). A pack in which
// no stamped picture begins loses its stamps; a picture beginning in a
// pack whose header has no stamp fields goes unstamped, as MPEG allows.
void setPictureStamps(VobuOutput& o, const std::vector<u8>& video)
{
    const std::vector<size_t> before = pictureStarts(o.sourceVideo);
    const std::vector<size_t> after = pictureStarts(video);
    if (before.size() != after.size())
        return;  // not the same pictures: leave the headers as they came
    std::vector<const VobuOutput::Stamps*> stamp(before.size(), nullptr);
    for (size_t k = 0; k < o.sourcePacks.size(); ++k) {
        const VobuOutput::Stamps& s = o.sourcePacks[k];
        if (s.flags < 2)
            continue;
        const size_t end = k + 1 < o.sourcePacks.size() ? o.sourcePacks[k + 1].at : o.sourceVideo.size();
        const long i = firstIn(before, s.at, end);
        if (i >= 0 && !stamp[size_t(i)])
            stamp[size_t(i)] = &s;
    }
    size_t at = 0;
    for (const VobuOutput::Video& v : o.video) {
        u8* h = o.packs.data() + v.header;
        const unsigned flags = h[7] >> 6;
        if (flags >= 2) {
            const long i = firstIn(after, at, at + v.size);
            const VobuOutput::Stamps* s = i >= 0 ? stamp[size_t(i)] : nullptr;
            if (s)
                setPesStamps(h, s->flags, s->pts, s->flags == 3 ? s->dts : s->pts);
            else
                setPesStamps(h, 0, 0, 0);
        }
        at += v.size;
    }
}

bool endsPicture(u8 code)
{
    return code == 0x00 || code == 0xB3 || code == 0xB7 || code == 0xB8;
}

// Sets the navigation pack's first, second and third reference picture end
// addresses to the packs that now hold the ends of the VOBU's first three
// I or P pictures; the source's were counted in the source's packs, which
// dropped video packs no longer match. A field the source left 0 stays 0;
// a VOBU left without video gets 0 in all three.
void setReferenceEnds(VobuOutput& o)
{
    if (!o.navFirst || o.packs.size() < size_t(kPackSize))
        return;
    ifo::Pci pci;
    ifo::Dsi dsi;
    if (!bindNavPack(o.packs.data(), pci, dsi) || !dsi.isBound())
        return;
    std::vector<u8> video;
    std::vector<size_t> ends;  // video bytes up to and with each video pack
    for (const VobuOutput::Video& v : o.video) {
        video.insert(video.end(), o.packs.begin() + std::ptrdiff_t(v.at),
                     o.packs.begin() + std::ptrdiff_t(v.at + v.size));
        ends.push_back(video.size());
    }
    setPictureStamps(o, video);
    std::vector<size_t> refEnds;
    bool inReference = false;
    const size_t n = video.size();
    for (size_t i = nextPrefix(video.data(), 0, n); i + 5 < n && refEnds.size() < 3;
         i = nextPrefix(video.data(), i + 1, n)) {
        if (!endsPicture(video[i + 3]))
            continue;
        if (inReference) {
            refEnds.push_back(i);
            inReference = false;
        }
        if (video[i + 3] == 0x00) {
            const unsigned type = (video[i + 5] >> 3) & 7u;
            inReference = type == 1 || type == 2;
        }
        i += 3;
    }
    if (inReference && refEnds.size() < 3)
        refEnds.push_back(video.size());
    const u32 last = u32(o.packs.size() / size_t(kPackSize) - 1);
    const u32 old[3] = {dsi.firstRefEa(), dsi.secondRefEa(), dsi.thirdRefEa()};
    u32 now[3];
    for (size_t k = 0; k < 3; ++k) {
        // A VOBU of fewer reference pictures repeats the last one's end,
        // as authoring tools write it.
        // A VOBU left without video has no reference picture at all.
        if (refEnds.empty())
            now[k] = 0;
        else
            now[k] = k > 0 && k >= refEnds.size() ? now[k - 1] : (old[k] < last ? old[k] : last);
        if (old[k] == 0 || k >= refEnds.size() || refEnds[k] == 0)
            continue;
        for (size_t j = 0; j < ends.size(); ++j)
            if (ends[j] >= refEnds[k]) {
                now[k] = u32(o.video[j].at / size_t(kPackSize));
                break;
            }
    }
    dsi.setFirstRefEa(old[0] ? now[0] : 0);
    dsi.setSecondRefEa(old[1] ? now[1] : 0);
    dsi.setThirdRefEa(old[2] ? now[2] : 0);
}

}  // namespace

int shrinkdvdparams::writeResult(const char* dir)
{
    outDir = dir ? dir : "";
    if (!outDir.empty() && outDir.back() != '/' && outDir.back() != '\\')
        outDir += '/';
    // Every result file is checked: a short write must not end as a
    // finished disc.
    auto written = [&](const std::string& name, s64 got, s64 want) {
        if (got == want)
            return true;
        logError("could not write " + name + ".");
        return false;
    };
    auto writeImage = [&](const std::string& name, const u8* image, s32 size) {
        return written(name, writeFile(name, image, size), size);
    };
    auto copy = [&](const std::string& from, const std::string& to, u8* buffer) {
        return written(to, copyFile(from, to, buffer, kBufferSize), sourceFileSize(from));
    };
    if (!writeImage(outDir + "VIDEO_TS.IFO", vmgImage.get(), vmgSize) ||
        !copy(inDir + "VIDEO_TS.VOB", outDir + "VIDEO_TS.VOB", writeBuffer) ||
        !writeImage(outDir + "VIDEO_TS.BUP", vmgImage.get(), vmgSize))
        return 1;
    if (!outDir.empty() && vmgImage && vmgSize > 0) {
        for (size_t i = 0; i < titleSets.size(); ++i) {
            ShrinkTitleSet& ts = titleSets[i];
            if (ts.ifoSize <= 0)
                continue;
            const std::string nn = titleSetDigits(int(i) + 1);
            ts.targetvoblist.clear();
            for (int k = 1; k <= 9; ++k)
                ts.targetvoblist.push_back(outDir + "VTS_" + nn + "_" + std::to_string(k) + ".VOB");
            if (!writeImage(outDir + "VTS_" + nn + "_0.IFO", ts.ifoImage.get(), ts.ifoSize) ||
                !copy(inDir + "VTS_" + nn + "_0.VOB", outDir + "VTS_" + nn + "_0.VOB", readBuffer) ||
                !writeImage(outDir + "VTS_" + nn + "_0.BUP", ts.ifoImage.get(), ts.ifoSize))
                return 1;
        }
    }
    for (size_t i = 0; i < titleSets.size(); ++i) {
        const int r = rebuildTitleVobs(titleSets[i], int(i) + 1);
        if (r != 0)
            return r;
        if (deleteTemporaries)
            for (const std::string& name : titleSets[i].reqm2vlist)
                std::remove(name.c_str());
    }
    return 0;
}

int shrinkdvdparams::rebuildTitleVobs(ShrinkTitleSet& ts, int number)
{
    MultiFileStream source(ts.origvoblist);
    MultiFileStream video(ts.reqm2vlist);
    SplitWriter out(ts.targetvoblist, SplitWriter::kShrinkVobLimit, true);
    const s64 total = source.size() / kPackSize;
    const s32 vobus = s32(ts.vobus.size());
    s32 v = -1;
    s64 p = 0;
    s64 w = 0;
    int inside = 0;
    // A VOBU whose requantised video did not fit its packs would shift all
    // the video after it into the wrong VOBUs.
    auto vobuFits = [&]() {
        if (v < 0 || w >= ts.vobus[size_t(v)].vessize)
            return true;
        std::stringstream ss;
        ss << "title set " << number << ": the requantised video of VOBU " << v + 1 << " does not fit its packs.";
        logError(ss.str());
        return false;
    };
    auto map = [&](u32 sector) { return mapSector(ts.sectorMap, sector, inside); };
    auto writeFailed = [&]() {
        const size_t part = out.currentPart();
        logError("could not write " + (part < ts.targetvoblist.size() ? ts.targetvoblist[part] : inDir) + ".");
        return 1;
    };
    VobuOutput vobu;
    auto flush = [&]() {
        setReferenceEnds(vobu);
        if (!vobu.packs.empty())
            out.write(vobu.packs.data(), int(vobu.packs.size()));
        vobu.clear();
        return out.good();
    };
    while (!source.eof()) {
        if (progress && (*progress)(int(p), int(total)) != 0)
            return -1;
        const int got = source.read(readBuffer, kBufferSize);
        if (got <= 0)
            break;
        for (int k = 0; k + kPackSize <= got && p < ts.packCount; k += kPackSize, ++p) {
            u8* pack = readBuffer + k;
            if (v + 1 < vobus && p >= s64(ts.oldStarts[size_t(v + 1)])) {
                if (!vobuFits())
                    return 1;
                if (!flush())
                    return writeFailed();
                ++v;
                w = 0;
            }
            const u32 word = ts.packInfo[size_t(p)];
            const unsigned type = packInfoType(word);
            if (type == PACK_NAVIGATION && v >= 0) {
                const VobuRecord& r = ts.vobus[size_t(v)];
                ifo::Pci pci;
                ifo::Dsi dsi;
                if (bindNavPack(pack, pci, dsi) && dsi.isBound()) {
                    pci.setNvPckLbn(u32(r.start));
                    dsi.setNvPckLbn(u32(r.start));
                    // Inclusive, as players read it: the VOBU's last pack.
                    dsi.setVobuEa(u32(r.numpacks > 0 ? r.numpacks - 1 : 0));
                    const u32 oldStart = ts.oldStarts[size_t(v)];
                    const u32 newStart = ts.newStarts[size_t(v)];
                    for (int e = 0; e < ifo::Dsi::kVobuSriEntries; ++e) {
                        ifo::VobuSriEntry entry = dsi.vobuSri(unsigned(e));
                        const u32 d = entry.offset();
                        if (d == kNoVobu)
                            continue;
                        if (e < kForwardEntries)
                            entry.setOffset(map(oldStart + d) - newStart);
                        else
                            entry.setOffset(newStart - map(d <= oldStart ? oldStart - d : 0));
                    }
                    vobu.navFirst = vobu.packs.empty();
                }
            } else if (type == PACK_VIDEO && v >= 0) {
                const unsigned offset = packInfoOffset(word);
                const unsigned length = packInfoLength(word);
                const unsigned q = 14 + (pack[13] & 7u);
                const bool pes = offset + length <= unsigned(kPackSize) && q + 9 <= offset;
                if (pes) {
                    const unsigned flags = pack[q + 7] >> 6;
                    const bool stamped = flags >= 2 && q + 9 + (flags == 3 ? 10 : 5) <= offset;
                    vobu.sourcePacks.push_back({vobu.sourceVideo.size(), stamped ? flags : 0,
                                                stamped ? mpegcore::decodePts(pack + q + 9) : 0,
                                                stamped && flags == 3 ? mpegcore::decodePts(pack + q + 14) : 0});
                    vobu.sourceVideo.insert(vobu.sourceVideo.end(), pack + offset, pack + offset + length);
                }
                const s64 remaining = s64(ts.vobus[size_t(v)].vessize) - w;
                if (remaining <= 0)
                    continue;  // dropped
                if (offset + length > unsigned(kPackSize))
                    continue;
                int at = int(offset);
                if (s64(length) > remaining) {
                    at = trimVideoPack(pack, offset, length, unsigned(remaining));
                    if (at < 0) {
                        logError(at == -1 ? "could not read pack header ." : "could not read packet header .");
                        return 1;
                    }
                }
                const int want = int(remaining < s64(length) ? remaining : s64(length));
                const int read = video.read(pack + at, want);
                if (read > 0) {
                    w += read;
                    vobu.video.push_back({vobu.packs.size() + size_t(at), size_t(read), vobu.packs.size() + q});
                }
            }
            vobu.packs.insert(vobu.packs.end(), pack, pack + kPackSize);
            // A VOBU far longer than any a disc holds (a damaged address
            // map) is written on without its reference ends set.
            if (vobu.packs.size() >= kMaxHeldVobu) {
                vobu.navFirst = false;
                if (!flush())
                    return writeFailed();
            }
        }
    }
    if (!vobuFits())
        return 1;
    if (!flush())
        return writeFailed();
    out.close();
    if (!out.good())
        return writeFailed();
    if (inside > 0 && log) {
        std::stringstream ss;
        dvdcl::LogLine line(dvdcl::warning, log, &ss);
        if (line.isEnabled())
            ss << "title set " << number << ": " << inside
               << " search entries did not point at VOBU starts; they now point at the VOBU that holds them.";
    }
    return 0;
}

}  // namespace qorv
