// Step 4 of the shrink: the requantised streams indexed, each VOBU's new
// size and first sector, and the IFO images patched to that layout.
#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "MultiFileStream.h"
#include "NavViews.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace qorv {

namespace {

// The requantised bytes of the VOBU: its source sequence headers matched one
// to one with those of the requantised stream.
s64 requantisedSize(const VobuRecord& r, const StartCodeIndex& result)
{
    s64 size = 0;
    const s64 have = s64(result.sequences.size());
    for (s64 s = r.seqstartnum; s < s64(r.seqstartnum) + r.numseq; ++s)
        if (s >= 0 && s < have)
            size += result.sequences[size_t(s)].length;
    return size;
}

}  // namespace

int shrinkdvdparams::scanResult()
{
    // A: index the requantised video.
    for (ShrinkTitleSet& ts : titleSets) {
        MultiFileStream stream(ts.reqm2vlist);
        const u32 c = u32(ts.vobuCount);
        ts.resultIndex.reset(new StartCodeIndex(c ? c : 1, c ? c : 1, c ? 20 * c : 1));
        const s64 blocks = stream.size() / kBufferSize;
        s64 b = 0;
        while (!stream.eof()) {
            if (progress && (*progress)(int(b), int(blocks)) != 0)
                return -1;
            ++b;
            const int got = stream.read(readBuffer, kBufferSize);
            if (got <= 0)
                break;
            ts.resultIndex->feed(readBuffer, got);
        }
        stream.close();
        ts.resultIndex->finish();
    }

    // B: new sizes and starts; a VOBU keeps the video packs, from its
    // first on, whose source payloads cover its requantised video.
    for (ShrinkTitleSet& ts : titleSets) {
        s32 dropped = 0;
        ts.oldStarts.clear();
        ts.newStarts.clear();
        ts.oldStarts.reserve(ts.vobus.size());
        ts.newStarts.reserve(ts.vobus.size());
        for (VobuRecord& r : ts.vobus) {
            ts.oldStarts.push_back(u32(r.start));
            const s64 size = requantisedSize(r, *ts.resultIndex);
            r.vessize = s32(size);
            s64 counted = 0;
            s32 droppedHere = 0;
            for (s64 p = r.start; p < s64(r.start) + r.numpacks && p < ts.packCount; ++p) {
                const u32 word = ts.packInfo[size_t(p)];
                if (packInfoType(word) != PACK_VIDEO)
                    continue;
                if (counted >= size)
                    ++droppedHere;
                else
                    counted += packInfoLength(word);
            }
            r.numpacks -= droppedHere;
            r.start -= dropped;
            ts.newStarts.push_back(u32(r.start));
            dropped += droppedHere;
        }
        ts.droppedPacks = dropped;
        ts.sectorMap.clear();
        for (size_t j = 0; j < ts.oldStarts.size(); ++j)
            ts.sectorMap[ts.oldStarts[j]] = ts.newStarts[j];
    }

    // C: the title set IFOs. Addresses that are not VOBU starts (a damaged
    // IFO) go to the VOBU that holds them and are reported once per set.
    int number = 0;
    for (ShrinkTitleSet& ts : titleSets) {
        ++number;
        const s32 oldCount = ts.packCount;
        const s32 newCount = ts.packCount - ts.droppedPacks;
        ts.oldPackCount = oldCount;
        ts.newPackCount = newCount;
        int inside = 0;
        auto map = [&](u32 sector) { return mapSector(ts.sectorMap, sector, inside); };
        // An inclusive end: the sector before the next VOBU's new start.
        auto mapEnd = [&](u32 sector) {
            return s64(sector) + 1 < s64(oldCount) ? map(sector + 1) - 1 : u32(newCount - 1);
        };
        ifo::Vtsi& vtsi = ts.vtsi;
        if (vtsi.mat.isBound())
            vtsi.mat.setLastSector(u32(s64(vtsi.mat.lastSector()) + newCount - oldCount));
        // Search pointers may share a program chain or a time map: each
        // address is rewritten once.
        std::set<const u8*> done;
        for (ifo::PgcData& pgc : vtsi.pgcs)
            for (ifo::CellPlayback& cell : pgc.cells) {
                if (!done.insert(cell.data()).second)
                    continue;
                cell.setFirstVobuStart(map(cell.firstVobuStart()));
                cell.setLastVobuStart(map(cell.lastVobuStart()));
                cell.setLastVobuEnd(mapEnd(cell.lastVobuEnd()));
            }
        for (ifo::TmapData& tmap : vtsi.tmaps)
            for (ifo::TmapEntry& e : tmap.entries) {
                if (!done.insert(e.data()).second)
                    continue;
                // The discontinuity flag stays with the entry.
                const u32 word = readBE32(e.data());
                writeBE32(e.data(), (word & 0xC0000000u) | (map(word & 0x3FFFFFFFu) & 0x3FFFFFFFu));
            }
        for (ifo::VtsCellAdr& a : vtsi.cellAdrs) {
            if (!done.insert(a.data()).second)
                continue;
            a.setStartSector(map(a.startSector()));
            a.setLastSector(mapEnd(a.lastSector()));
        }
        std::vector<ifo::VobuAdr> entries = vtsi.titleVobus();
        for (size_t j = 0; j < entries.size() && j < ts.newStarts.size(); ++j)
            entries[j].setSector(ts.newStarts[j]);
        if (inside > 0 && log) {
            std::stringstream ss;
            dvdcl::LogLine line(dvdcl::warning, log, &ss);
            if (line.isEnabled())
                ss << "title set " << number << ": " << inside
                   << " addresses are not VOBU starts; they now point at the VOBU that holds them.";
        }
    }

    // D: where each title set now starts, and the result's size. A set
    // takes the sectors of its files, or more when its IFO declares more
    // (authoring tools leave room behind the VMG files, and mastering keeps
    // it): the start sectors then agree with the last-sector fields of the
    // same images.
    if (!vmgImage || vmgSize <= 0)
        return 0;
    auto declared = [](const u8* image) { return s64(readBE32(image + 12)) + 1; };
    s64 sectors =
        std::max((sourceFileSize(inDir + "VIDEO_TS.VOB") + 2 * s64(vmgSize)) / 2048, declared(vmgImage.get()));
    number = 0;
    for (ShrinkTitleSet& ts : titleSets) {
        ++number;
        const std::string nn = titleSetDigits(number);
        const s64 files =
            (2 * s64(ts.ifoSize) + sourceFileSize(inDir + "VTS_" + nn + "_0.VOB")) / 2048 + ts.newPackCount;
        const s64 t = std::max(files, declared(ts.ifoImage.get()));
        ts.setSectors = t;
        ts.startSector = s32(sectors);
        sectors += t;
    }
    const unsigned n = unsigned(titleSets.size());
    for (ifo::TtSrp& srp : vmgi.ttSrps) {
        const unsigned vts = srp.vtsNumber();
        if (vts >= 1 && vts <= n)
            srp.setVtsStartSector(u32(titleSets[vts - 1].startSector));
    }
    // A result that would not fit is refused before anything is written.
    if (destSize > 0 && sectors * 2048 > destSize) {
        logError("can not reduce VIDEO_TS folder to desired size.");
        return 1;
    }
    return 0;
}

}  // namespace qorv
