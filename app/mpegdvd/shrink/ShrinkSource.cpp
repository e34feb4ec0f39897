// Steps 1 and 2 of the shrink: the IFO images of the source folder, and
// the title VOBs split into pack information, VOBU records and temporary
// video streams.
#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "FileWriter.h"
#include "MultiFileStream.h"
#include "NavViews.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace qorv {

namespace {

// Below this an IFO image cannot hold the header fields the shrink reads.
constexpr int kMinIfoSize = 0x100;
// Title sets of fewer packs go into the first temporary file alone.
constexpr s32 kPacksForSplit = 50000;
constexpr size_t kHeldPayload = 1 << 20;

std::string withSlash(const char* dir)
{
    std::string s = dir ? dir : "";
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += '/';
    return s;
}

// The whole file, or null when it is missing, too short to be an IFO or
// too large to be one.
std::unique_ptr<u8[]> loadIfo(const std::string& name, s32& size)
{
    u8* data = nullptr;
    const int n = readFile(name, &data);
    std::unique_ptr<u8[]> image(data);
    if (!data || n < kMinIfoSize || n >= kReadFileLimit) {
        size = 0;
        return nullptr;
    }
    size = n;
    return image;
}

void closeRecord(VobuRecord& r, const StartCodeIndex& index, s32 p)
{
    r.numgop = s32(index.gopCount()) - r.gopstartnum;
    r.numseq = s32(index.sequenceCount()) - r.seqstartnum;
    r.numpic = s32(index.pictureCount()) - r.picstartnum;
    r.numpacks = p - r.start;
    r.vessize = s32(index.bytesFed() - r.vesstart);
}

}  // namespace

int shrinkdvdparams::readSource(const char* dir)
{
    if (dir)
        inDir = withSlash(dir);
    const std::string vmgName = inDir + "VIDEO_TS.IFO";
    vmgImage = loadIfo(vmgName, vmgSize);
    if (!vmgImage) {
        logError("could not read " + vmgName + ".");
        return 1;
    }
    vmgi.parse(vmgImage.get(), u32(vmgSize));
    const int n = vmgImage[0x3F] & 0x3F;
    totalSectors = s32(readBE32(vmgImage.get() + 12));
    titleSets.clear();
    titleSets.resize(n);
    for (int i = 0; i < n; ++i) {
        ShrinkTitleSet& ts = titleSets[i];
        const std::string nn = titleSetDigits(i + 1);
        const std::string name = inDir + "VTS_" + nn + "_0.IFO";
        ts.ifoImage = loadIfo(name, ts.ifoSize);
        if (!ts.ifoImage) {
            logError("could not read " + name + ".");
            return 1;
        }
        ts.vtsi.parse(ts.ifoImage.get(), u32(ts.ifoSize));
        totalSectors += s32(readBE32(ts.ifoImage.get() + 12));
        for (int k = 1; k <= 9; ++k)
            ts.origvoblist.push_back(inDir + "VTS_" + nn + "_" + std::to_string(k) + ".VOB");
    }
    return 0;
}

namespace {

void reportLists(dvdcl::LogCBCallback* log, const ShrinkTitleSet& ts)
{
    std::stringstream ss;
    dvdcl::LogLine line(dvdcl::debug, log, &ss);
    if (!line.isEnabled())
        return;
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {{"origvoblist", &ts.origvoblist},
                                                                             {"targetvoblist", &ts.targetvoblist},
                                                                             {"dmxm2vlist", &ts.dmxm2vlist},
                                                                             {"reqm2vlist", &ts.reqm2vlist}};
    for (const auto& l : lists) {
        ss << l.first << ".size() = " << l.second->size() << "\n";
        for (const std::string& s : *l.second)
            ss << " \"" << s << "\"\n";
    }
}

}  // namespace

int shrinkdvdparams::demultiplex(const char* dir)
{
    if (dir)
        tmpDir = withSlash(dir);
    const s32 n = s32(titleSets.size());
    for (s32 i = 0; i < n; ++i) {
        ShrinkTitleSet& ts = titleSets[i];
        const std::string nn = titleSetDigits(i + 1);
        ts.dmxm2vlist.clear();
        ts.reqm2vlist.clear();
        for (int k = 0; k <= 9; ++k) {
            ts.dmxm2vlist.push_back(tmpDir + "track" + nn + "_" + std::to_string(k) + ".m2v");
            ts.reqm2vlist.push_back(tmpDir + "track" + nn + "_" + std::to_string(k) + "_q.m2v");
        }
        reportLists(log, ts);

        MultiFileStream stream(ts.origvoblist);
        const s64 packs = stream.size() / 2048;
        ts.packCount = packs > 0x7FFFFFFF ? 0x7FFFFFFF : s32(packs);
        ts.packInfo.assign(size_t(ts.packCount), 0);

        // The map's own count, but never more entries than the image holds:
        // a damaged end address must not size the records.
        const ifo::VobuAdmap& map = ts.vtsi.vobuAdmap;
        s64 count = map.isBound() ? (s64(map.lastByte()) + 1) / 4 - 1 : 0;
        const s64 held = s64(ts.vtsi.titleVobus().size());
        if (count > held)
            count = held;
        ts.vobuCount = count > 0 ? s32(count) : 0;
        ts.vobus.assign(size_t(ts.vobuCount), VobuRecord());

        const u32 c = u32(ts.vobuCount);
        ts.sourceIndex.reset(new StartCodeIndex(c ? c : 1, c ? c : 1, c ? 20 * c : 1));
        const s64 bytes =
            demultiplexTitleSet(stream, ts.packInfo.data(), ts.packCount, ts.vobus, ts.dmxm2vlist, *ts.sourceIndex,
                                i * ts.packCount, n * ts.packCount, log, progress, &abort);
        stream.close();
        if (bytes == -1)
            return -1;
        if (bytes <= 0) {
            logError("demultiplexing failed.");
            return 1;
        }
        ts.sourceIndex->finish();
        ts.videoBytes = bytes;
    }
    return 0;
}

s64 demultiplexTitleSet(MultiFileStream& input, u32* packInfo, s32 packCount, std::vector<VobuRecord>& vobus,
                        std::vector<std::string> outputs, StartCodeIndex& index, s32 progressBase, s32 progressTotal,
                        dvdcl::LogCBCallback*, dvdcl::ProgressCBCallback* progress, dvdcl::AbortCBCallback*)
{
    const s32 names = s32(outputs.size());
    s32 perFile = names ? packCount / names : 0;
    if (packCount < kPacksForSplit)
        perFile = packCount;
    std::vector<u8> pack(kPackSize);
    s32 v = -1;
    s32 inFile = 0;
    s32 f = 0;
    std::unique_ptr<FileWriter> writer;
    s64 total = 0;
    bool failed = false;
    // Payloads are gathered and written in large pieces: a platform write
    // per pack costs more under Wine than the rest of the pack's work.
    std::vector<u8> held;
    held.reserve(kHeldPayload + kPackSize);
    auto writeHeld = [&]() {
        if (held.empty() || !writer)
            return true;
        const int written = writer->write(held.data(), int(held.size()));
        total += written > 0 ? written : 0;
        const bool whole = written == int(held.size());
        held.clear();
        return whole;
    };
    const s32 records = s32(vobus.size());
    for (s32 p = 0; p < packCount; ++p, ++inFile) {
        if (progress && (*progress)(progressBase + p, progressTotal) != 0)
            return -1;
        if (input.read(pack.data(), kPackSize) < kPackSize)
            break;
        NavInfo nav;
        const unsigned type = classifyPack(pack.data(), packInfo[p], nav);
        if (type == PACK_NAVIGATION) {
            if (v >= 0)
                closeRecord(vobus[v], index, p);
            // More navigation packs than the address map has entries: the
            // records cannot describe this VOB set.
            if (v + 1 >= records) {
                failed = true;
                break;
            }
            ++v;
            VobuRecord& r = vobus[v];
            r.start = p;
            r.vesstart = index.bytesFed();
            r.vessize = 0;
            r.gopstartnum = s32(index.gopCount());
            r.seqstartnum = s32(index.sequenceCount());
            r.picstartnum = s32(index.pictureCount());
            if (writer && inFile >= perFile && f < names - 1) {
                if (!writeHeld()) {
                    failed = true;
                    break;
                }
                writer.reset();
                ++f;
                inFile = 0;
            }
            if (!writer && f < names)
                writer.reset(new FileWriter(outputs[f].c_str(), true));
        } else if (type == PACK_VIDEO) {
            const u32 word = packInfo[p];
            const u8* payload = pack.data() + packInfoOffset(word);
            const s32 length = s32(packInfoLength(word));
            if (packInfoOffset(word) + u32(length) > u32(kPackSize))
                continue;
            index.feed(payload, length);
            if (writer) {
                held.insert(held.end(), payload, payload + length);
                if (held.size() >= kHeldPayload && !writeHeld()) {
                    failed = true;
                    break;
                }
            }
        }
    }
    if (!failed && !writeHeld())
        failed = true;
    if (!failed && v >= 0) {
        // The pack count of the last VOBU reaches to the last pack read.
        closeRecord(vobus[v], index, s32(input.tell() / kPackSize));
    }
    // Fewer navigation packs than the map has entries would leave empty
    // records that later map addresses to sector 0.
    if (v + 1 != records)
        failed = true;
    writer.reset();
    return failed ? -2 : total;
}

}  // namespace qorv
