/*
 * Re-indexes a finished one-title-set VIDEO_TS folder from its VOBs. The sizes of the video
 * manager files are checked first, then the menu VOB and the title VOBs are scanned in memory. The
 * folder's existing VTS_01_0.IFO is read for its title and cell starts, by which the title scan is
 * regrouped. Only then does writing begin: navigation packs, VIDEO_TS.IFO with its BUP, and a
 * newly generated VTS_01_0.IFO with its BUP. The navigation packs and the new IFO must come from
 * the same regrouped scan, so that their VOB ids, cell ids and times agree.
 */
#include "VideoTsCheck.h"

#include "FileUtil.h"
#include "IFileStream.h"
#include "IfoGeneration.h"
#include "IfoReader.h"
#include "LogCallback.h"
#include "VobScanner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qorv {
namespace ifo {

namespace {

constexpr int kMaxVmgiSectors = 500;
// Bytes for the first try at the title set image; a longer image makes checkVideoTs allocate
// again.
constexpr int kVtsBuffer = 1000000;
constexpr int kTitleVobs = 10;  // VTS_01_0.VOB (menu) to VTS_01_9.VOB

// Counts whole sectors, so a partial one at the end is dropped. A file that does not open gives 0,
// like an empty one; opened tells the two apart.
s64 sectorsOf(const std::string& name, bool& opened)
{
    IFileStream in(name.c_str());
    opened = in.isOpen();
    return opened ? in.size() / kPackSize : 0;
}

// One title of the folder's own VTS_01_0.IFO: the first sectors of its
// cells and the audio and sub-picture streams its chain names.
struct OldTitle {
    std::vector<u32> cellStarts;
    // Logical stream numbers, 0 to 7 for audio and 0 to 31 for sub-pictures. They end up in the
    // scan's fileAudio and fileSubpictures, where setStreamControls looks them up as catalogue
    // indexes.
    std::vector<size_t> audio, subpictures;
};

// The titles of the folder's own VTS_01_0.IFO, one per title PGC. A chain
// that starts again at or before the previous chain's cells (a play-all
// chain) is left out.
std::vector<OldTitle> titlesOf(const std::string& vtsIfo)
{
    std::vector<OldTitle> titles;
    u8* data = nullptr;
    const int size = readFile(vtsIfo, &data);
    if (size <= 0 || !data)
        return titles;
    // Takes over the buffer from readFile, so each return below frees it; the parser works on this
    // memory.
    std::unique_ptr<u8[]> image(data);
    Vtsi vtsi;
    vtsi.parse(image.get(), u32(size));
    // An image the parser could not bind yields no titles, which makes retitle return false.
    if (!vtsi.mat.isBound())
        return titles;
    u32 after = 0;
    for (const PgcData& pgc : vtsi.pgcs) {
        OldTitle t;
        for (const CellPlayback& c : pgc.cells)
            t.cellStarts.push_back(c.firstVobuStart());
        // retitle needs cells in rising sector order, so a chain without cells or with cells out
        // of order cannot serve as a title.
        if (t.cellStarts.empty() || !std::is_sorted(t.cellStarts.begin(), t.cellStarts.end()))
            continue;
        // With titles starting at 0 and 1500, a play-all chain starts at 0 again, and 0 <= 1500
        // drops it. The first title is exempt because its start 0 would also fail against the
        // initial 0.
        if (!titles.empty() && t.cellStarts.front() <= after)
            continue;
        for (unsigned k = 0; k < 8; ++k)
            if (pgc.pgc.audioStreamAvailable(k))
                t.audio.push_back(k);
        for (unsigned k = 0; k < 32; ++k)
            if (pgc.pgc.subpictureStreamAvailable(k))
                t.subpictures.push_back(k);
        // The start of the last cell, not its end: the next title must begin beyond it.
        after = t.cellStarts.back();
        titles.push_back(t);
    }
    return titles;
}

// Regroups the title scan (one title per part file) into the titles and
// cells of the folder: navigation pack records get their title's VOB id,
// cell id and picture counts from the title's start. False, leaving the
// scan as it was, when the cells do not start at navigation packs.
bool retitle(VobScan& scan, const std::vector<OldTitle>& old)
{
    std::vector<NavPack>& list = scan.navPacks;
    if (old.empty() || list.empty())
        return false;
    // Index of the navigation pack exactly at this sector, or -1. The binary search relies on the
    // list being in sector order.
    auto indexOf = [&](u32 sector) -> int {
        const auto it =
            std::lower_bound(list.begin(), list.end(), sector, [](const NavPack& n, u32 s) { return u32(n.lbn) < s; });
        return it != list.end() && u32(it->lbn) == sector ? int(it - list.begin()) : -1;
    };
    std::vector<std::vector<int>> cellNav;
    int previous = -1;
    for (const OldTitle& title : old) {
        std::vector<int> idx;
        for (u32 s : title.cellStarts) {
            const int i = indexOf(s);
            // One test covers three cases: a sector with no navigation pack (-1), a cell start
            // used twice, and one lying before the previous cell. Nothing in the scan has been
            // changed yet, so returning is harmless.
            if (i <= previous)
                return false;
            idx.push_back(i);
            previous = i;
        }
        cellNav.push_back(idx);
    }
    // The first title must start at the first navigation pack, or the packs before it would belong
    // to no title.
    if (cellNav.front().front() != 0)
        return false;

    // Pictures from the start of the set at each navigation pack.
    std::vector<s64> fileStart(scan.titles.size() + 1, 0);
    // Running sum of the frames of the part files: entry f is the number of pictures before part
    // f, and the last entry is the total.
    for (size_t f = 0; f < scan.titles.size(); ++f)
        fileStart[f + 1] = fileStart[f] + scan.titles[f].frames;
    // Here vobid still means the part number from the scan. With 1000 frames in part 1, a pack of
    // part 2 with piccnt 40 is at picture 1040. An index past the list gives the total, which
    // closes the last title.
    auto absolute = [&](int i) -> s64 {
        if (size_t(i) >= list.size())
            return fileStart.back();
        const size_t f = size_t(std::max(list[size_t(i)].vobid - 1, 0));
        return (f < fileStart.size() ? fileStart[f] : 0) + list[size_t(i)].piccnt;
    };
    // Saved now because scan.titles is replaced at the end.
    const s32 lastVideoEnd = scan.titles.empty() ? 0 : scan.titles.back().videoendptm;
    const int total = int(list.size());

    std::vector<TitleScan> titles;
    std::vector<std::vector<CellScan>> cells;
    for (size_t t = 0; t < cellNav.size(); ++t) {
        const int first = cellNav[t].front();
        const int end = t + 1 < cellNav.size() ? cellNav[t + 1].front() : total;
        // Must be taken before the loop below rewrites this pack's piccnt and vobid, from which it
        // is computed.
        const s64 base = absolute(first);
        TitleScan title;
        // An end index into the whole list, not the title's own count: the IFO generation takes
        // the previous title's value as the first pack of the next.
        title.navPackCount = end;
        title.frames = s32(absolute(end) - base);
        title.framesAtLastPts = title.frames;
        title.videostartptm = list[size_t(first)].startptm;
        // In the title's own clock: the next title's VOBUs run on another.
        title.videoendptm = end < total ? list[size_t(end - 1)].startptm +
                                              s32(std::llround(double(absolute(end) - absolute(end - 1)) * 90000.0 /
                                                               (scan.frameRate > 0 ? scan.frameRate : 25.0)))
                                        : lastVideoEnd;
        std::vector<CellScan> titleCellList;
        for (size_t j = 0; j < cellNav[t].size(); ++j) {
            const int from = cellNav[t][j];
            const int to = j + 1 < cellNav[t].size() ? cellNav[t][j + 1] : end;
            CellScan c;
            c.firstNavPack = from;
            c.startfirst = list[size_t(from)].lbn;
            // First sector of the cell's last VOBU, whereas endlast is the last sector of the
            // cell, just before the next cell's navigation pack or at the end of the set.
            c.startlast = list[size_t(to - 1)].lbn;
            c.endlast = to < total ? list[size_t(to)].lbn - 1 : scan.packCount - 1;
            c.numframes = s32(absolute(to - 1) - absolute(from));
            // The IFO generation skips cells that are not marked as started, so without this the
            // title would have no chapters.
            c.started = 1;
            const s64 cellBase = absolute(from) - base;
            for (int i = from; i < to; ++i) {
                NavPack& n = list[size_t(i)];
                // In a title that starts at picture 900, the pack at picture 1040 gets 140; if its
                // cell starts at picture 100 of the title, cellPictures becomes 40. piccnt is
                // changed before vobid, since absolute reads both.
                n.piccnt = s32(absolute(i) - base);
                n.cellPictures = s32(n.piccnt - cellBase);
                n.vobid = s32(t + 1);
                n.cellid = s32(j + 1);
                n.endsequenceptm = 0;
            }
            titleCellList.push_back(c);
        }
        // Each VOBU ends where the next of its title starts, also across
        // the parts of the title VOBs; the last with the title's video.
        for (int i = first; i + 1 < end; ++i)
            list[size_t(i)].endptm = list[size_t(i + 1)].startptm;
        // Set only on the title's last pack, after the loop above has cleared the field on all of
        // them. endptm is 0 there because no VOBU of the title follows.
        list[size_t(end - 1)].endsequenceptm = title.videoendptm;
        list[size_t(end - 1)].endptm = 0;
        titles.push_back(title);
        cells.push_back(titleCellList);
    }
    // Every picture count above is taken before it is changed: the counts
    // of a pack are read only while its own title is rebuilt.
    scan.titles = titles;
    scan.cells = cells;
    // The streams of each title are those its chain named before.
    scan.fileAudio.clear();
    scan.fileSubpictures.clear();
    for (const OldTitle& t : old) {
        scan.fileAudio.push_back(t.audio);
        scan.fileSubpictures.push_back(t.subpictures);
    }
    return true;
}

}  // namespace

// Returns 0 when everything was written and 1 at the first failure, with an error line sent to the
// context's log if there is one. A null context works with default highlights. The caller's
// context is modified: the menu highlight is enabled, the title one disabled, and both get the
// times of the scan.
int checkVideoTs(std::string folder, NavRewriteContext* context)
{
    LogCallback silent;
    LogCallback& out = context && context->log ? *context->log : silent;
    const bool talk = out.callback != nullptr;
    if (folder.empty() || folder.back() != '/')
        folder += "/";

    bool opened = false;
    const s64 ifoSectors = sectorsOf(folder + "VIDEO_TS.IFO", opened);
    if (!opened) {
        out << "could not open VIDEO_TS.IFO." << logerror;
        return 1;
    }
    if (ifoSectors < 1) {
        out << "VIDEO_TS.IFO missing." << logerror;
        return 1;
    }
    if (ifoSectors > kMaxVmgiSectors) {
        out << "VIDEO_TS.IFO too big." << logerror;
        return 1;
    }
    const s64 bupSectors = sectorsOf(folder + "VIDEO_TS.BUP", opened);
    if (!opened) {
        out << "could not open VIDEO_TS.BUP." << logerror;
        return 1;
    }
    // Compares whole sectors only; the contents of the BUP do not matter, as it is later
    // overwritten with the IFO.
    if (bupSectors != ifoSectors) {
        out << "VIDEO_TS.IFO and VIDEO_TS.BUP have different size." << logerror;
        return 1;
    }
    const s64 vobSectors = sectorsOf(folder + "VIDEO_TS.VOB", opened);
    if (!opened) {
        out << "could not open VIDEO_TS.VOB." << logerror;
        return 1;
    }
    if (vobSectors < 1) {
        out << "VIDEO_TS.VOB missing." << logerror;
        return 1;
    }

    std::vector<std::string> names;
    std::vector<s64> sectors;
    for (int k = 0; k < kTitleVobs; ++k) {
        names.push_back(folder + "VTS_01_" + std::to_string(k) + ".VOB");
        // A missing VOB counts as 0 sectors and is skipped in the loops below, so neither the menu
        // VOB nor a title part is required.
        sectors.push_back(sectorsOf(names.back(), opened));
    }
    VobScanner mscan(nullptr, nullptr, nullptr);
    // One scanner runs through all title parts, so its pack list and pack count continue from part
    // to part; the menu VOB has a scanner of its own.
    VobScanner tscan(nullptr, nullptr, nullptr);
    struct Range {
        int first = 0, count = 0;
        s32 firstPack = 0;  // a part may start inside a VOBU
    };
    std::vector<Range> ranges(kTitleVobs);
    for (int k = 0; k < kTitleVobs; ++k) {
        if (talk)
            out << "v01_vob[" << k << "] = " << sectors[size_t(k)] << logdebug;
        if (sectors[size_t(k)] <= 0)
            continue;
        VobScanner& scan = k == 0 ? mscan : tscan;
        // Tells the scanner that no further part follows. The test for the final k comes before
        // sectors[k + 1], which would otherwise read past the vector.
        const bool last = k == 0 || k == kTitleVobs - 1 || sectors[size_t(k + 1)] <= 0;
        IFileStream in(names[size_t(k)].c_str());
        const int before = int(scan.result().navPacks.size());
        const s32 firstPack = scan.result().packCount;
        scan.addChapters({0});
        scan.scan(in, last);
        in.close();
        // The share of the joined pack list that lies in this part, and the number of packs before
        // the part, so that writeNavPacks can treat each file separately.
        ranges[size_t(k)] = {before, int(scan.result().navPacks.size()) - before, firstPack};
        // A VOB without a navigation pack is damaged: re-indexing it would
        // replace a good VTS_01_0.IFO with one that cannot play.
        if (ranges[size_t(k)].count == 0) {
            out << "VTS_01_" << k << ".VOB holds no navigation pack." << logerror;
            return 1;
        }
    }
    const VobScan menus = mscan.result();
    VobScan titles = tscan.result();
    // Must run before VTS_01_0.IFO is overwritten, since the old title layout is read from it. A
    // mismatch is only a warning: the scan keeps its one title per part.
    if (!retitle(titles, titlesOf(folder + "VTS_01_0.IFO")))
        out << "the titles of VTS_01_0.IFO do not match the title VOBs; every title VOB becomes a title." << logwarning;

    NavRewriteContext defaults;
    NavRewriteContext& ctx = context ? *context : defaults;
    ctx.menu.enabled = 1;
    if (!menus.titles.empty()) {
        ctx.menu.menuStartPtm = menus.titles[0].videostartptm;
        ctx.menu.menuEndPtm = menus.titles[0].videoendptm;
    }
    ctx.title.enabled = 0;
    if (!titles.titles.empty()) {
        ctx.title.menuStartPtm = titles.titles[0].videostartptm;
        ctx.title.menuEndPtm = titles.titles[0].videoendptm;
    }
    for (int k = 0; k < kTitleVobs; ++k) {
        if (sectors[size_t(k)] <= 0)
            continue;
        const VobScan& scan = k == 0 ? menus : titles;
        const MenuHighlight& hl = k == 0 ? ctx.menu : ctx.title;
        // First write to the folder: every return above leaves its files as they were.
        if (writeNavPacks(&scan, &hl, ranges[size_t(k)].first, ranges[size_t(k)].count, names[size_t(k)], out.callback,
                          ranges[size_t(k)].firstPack) != 0) {
            out << "could not rewrite the navigation packs of " << names[size_t(k)] << "." << logerror;
            return 1;
        }
    }

    u8* vmgi = nullptr;
    const int vmgiSize = readFile(folder + "VIDEO_TS.IFO", &vmgi);
    std::unique_ptr<u8[]> vmgiImage(vmgi);
    // Requires the length to be exactly the sectors counted earlier, so an IFO with a partial last
    // sector is refused here. The same bytes go to both files, which makes the BUP an exact copy.
    if (!vmgi || vmgiSize != int(ifoSectors * kPackSize) ||
        writeFile(folder + "VIDEO_TS.IFO", vmgi, vmgiSize) != vmgiSize ||
        writeFile(folder + "VIDEO_TS.BUP", vmgi, vmgiSize) != vmgiSize) {
        out << "could not write VIDEO_TS.IFO and VIDEO_TS.BUP." << logerror;
        return 1;
    }

    std::vector<u8> buffer(kVtsBuffer, 0);
    VobScanPair scans;
    scans.menu = &menus;
    scans.title = &titles;
    scans.log = &out;
    // No titlePages are set, so each title returns to menu page 1.
    int vtsSectors = makeVtsIfo(buffer.data(), int(buffer.size()), &scans, 0);
    // The result is the number of sectors needed even when the image did not fit. In that case the
    // buffer grows to that size, zero-filled again as makeVtsIfo expects, and the image is built a
    // second time.
    if (s64(vtsSectors) * kPackSize > s64(buffer.size())) {
        buffer.assign(size_t(vtsSectors) * kPackSize, 0);
        vtsSectors = makeVtsIfo(buffer.data(), int(buffer.size()), &scans, 0);
    }
    const int bytes = vtsSectors * kPackSize;
    if (writeFile(folder + "VTS_01_0.IFO", buffer.data(), bytes) != bytes ||
        writeFile(folder + "VTS_01_0.BUP", buffer.data(), bytes) != bytes) {
        out << "could not write VTS_01_0.IFO and VTS_01_0.BUP." << logerror;
        return 1;
    }
    return 0;
}

// Runs checkVideoTs with a fixed menu highlight: one button in one group, spanning 8 to 142 across
// and 137 to 237 down, using colour set 1. The highlight's start and end times are left to
// checkVideoTs, which takes them from the menu scan.
int checkVideoTsDefault(std::string folder)
{
    LogCallback log(nullptr);
    NavRewriteContext context;
    context.log = &log;
    MenuHighlight& menu = context.menu;
    menu.enabled = 1;
    menu.keepExisting = 1;
    menu.buttonCount = 1;
    menu.buttonGroups = 1;
    const s32 set1[16] = {3, 7, 2, 7, 1, 7, 0, 0, 7, 7, 6, 7, 5, 7, 4, 0};
    std::copy(set1, set1 + 16, menu.colors[0]);
    s32* b = menu.buttons[0];
    b[BTN_COLOR_SET] = 1;
    b[BTN_X0] = 8;
    b[BTN_X1] = 142;
    b[BTN_Y0] = 137;
    b[BTN_Y1] = 237;
    context.title.enabled = 0;
    return checkVideoTs(folder, &context);
}

}  // namespace ifo
}  // namespace qorv
