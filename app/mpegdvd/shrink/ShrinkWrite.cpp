// Step 5 of the shrink: the result folder. IFO images as step 4 patched
// them, menu VOBs as they were, and title VOBs in which each VOBU carries
// its requantised video in as many of its video packs as that needs.
#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "MultiFileStream.h"
#include "NavViews.h"
#include "SplitWriter.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace qorv {

namespace {

constexpr u32 kNoVobu = 0x3FFFFFFFu;
constexpr int kForwardEntries = 21;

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
    while (!source.eof()) {
        if (progress && (*progress)(int(p), int(total)) != 0)
            return -1;
        const int got = source.read(readBuffer, kBufferSize);
        if (got <= 0)
            break;
        u8* outPos = writeBuffer;
        for (int k = 0; k + kPackSize <= got && p < ts.packCount; k += kPackSize, ++p) {
            u8* pack = readBuffer + k;
            if (v + 1 < vobus && p >= s64(ts.oldStarts[size_t(v + 1)])) {
                if (!vobuFits())
                    return 1;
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
                }
            } else if (type == PACK_VIDEO && v >= 0) {
                const s64 remaining = s64(ts.vobus[size_t(v)].vessize) - w;
                if (remaining <= 0)
                    continue;  // dropped
                const unsigned offset = packInfoOffset(word);
                const unsigned length = packInfoLength(word);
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
                if (read > 0)
                    w += read;
            }
            std::memcpy(outPos, pack, kPackSize);
            outPos += kPackSize;
        }
        out.write(writeBuffer, int(outPos - writeBuffer));
        if (!out.good())
            return writeFailed();
    }
    if (!vobuFits())
        return 1;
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
