#include "IfoGeneration.h"

#include "ByteCursor.h"
#include "IfoWriter.h"

#include <algorithm>
#include <cmath>

namespace qorv {
namespace ifo {

namespace navcmd {

CommandInfo setRegister(int reg, int value)
{
    return CommandInfo(3, true, 1, false, 0, 0, reg, value, 0);
}
CommandInfo jumpTitle(int title)
{
    return CommandInfo(1, true, 0, false, 0, 2, 0, title, 0);
}
CommandInfo jumpVtsTitle(int title)
{
    return CommandInfo(1, true, 0, false, 0, 3, 0, title, 0);
}
CommandInfo exitPlay()
{
    return CommandInfo(1, true, 0, false, 0, 1, 0, 0, 0);
}
CommandInfo jumpRootMenu()
{
    return CommandInfo(1, true, 0, false, 0, 6, 1, 0x183, 0);
}
CommandInfo callRootMenu()
{
    return CommandInfo(1, true, 0, false, 0, 8, 0, 0x183, 0);
}
CommandInfo nop()
{
    return CommandInfo(0, false, 0, false, 0, 0, 0, 0, 0);
}
CommandInfo gotoIf(int reg, int cmp, int value, int line)
{
    return CommandInfo(0, false, 0, true, cmp, 1, reg, value, line);
}
CommandInfo linkProgram(int program)
{
    return CommandInfo(1, false, 0, false, 0, 6, 0, 0, program);
}

}  // namespace navcmd

namespace {

using namespace navcmd;

constexpr int kEqual = 2, kNotEqual = 3, kGreater = 5;
// The root menu's page choice covers at least this many pages.
constexpr int kMinMenuPages = 5;
// Menu cells: an infinite still, played for 10 frames before it.
constexpr int kStillForever = 255;
constexpr int kMenuCellFrames = 10;
constexpr int kTimeUnitSeconds = 3;

const ColorInfo kPalette1[16] = {{0x51, 0xF0, 0x5A}, {0x80, 0xC4, 0x49}, {0x9D, 0xB9, 0x33}, {0xBE, 0xA1, 0x1C},
                                 {0x9B, 0x7C, 0x3D}, {0x7C, 0x63, 0x55}, {0x91, 0x22, 0x36}, {0xAA, 0x10, 0xA6},
                                 {0x29, 0x6E, 0xF0}, {0x2E, 0x9E, 0x9C}, {0x50, 0xD5, 0x8E}, {0xEB, 0x80, 0x80},
                                 {0xAA, 0x80, 0x80}, {0x7E, 0x80, 0x80}, {0x53, 0x80, 0x80}, {0x10, 0x80, 0x80}};
// The title-set menu's: its first eight entries for the button highlights.
const ColorInfo kPalette2Head[8] = {{0xEA, 0x80, 0x80}, {0x51, 0xEF, 0x5A}, {0xEA, 0x80, 0x80}, {0xA9, 0x11, 0xA6},
                                    {0xEA, 0x80, 0x80}, {0x51, 0xEF, 0x5A}, {0xEA, 0x80, 0x80}, {0xA9, 0x11, 0xA6}};

void setPalette1(PgcInfo& pgc)
{
    std::copy(kPalette1, kPalette1 + 16, pgc.palette);
}
void setPalette2(PgcInfo& pgc)
{
    std::copy(kPalette2Head, kPalette2Head + 8, pgc.palette);
    std::copy(kPalette1 + 8, kPalette1 + 16, pgc.palette + 8);
}

// The root menu's pre-commands: with g0 = 0 and g1 = p (2 <= p <= pages)
// link to page p's program; else (page 1, or a call from elsewhere) reset
// g0 and g1 and play from the first page.
std::vector<CommandInfo> rootMenuPageCommands(int pages)
{
    const int end = 2 * pages + 2;
    std::vector<CommandInfo> commands = {gotoIf(0, kNotEqual, 0, end), gotoIf(1, kEqual, 1, end)};
    for (int k = 1; k < pages; ++k) {
        commands.push_back(gotoIf(1, kGreater, k, 2 * k + 3));
        commands.push_back(linkProgram(k));
    }
    commands.push_back(linkProgram(pages));
    commands.push_back(setRegister(0, 0));
    commands.push_back(setRegister(1, 1));
    return commands;
}

int rate(const VobScan* s)
{
    return s ? int(s->frameRate + 0.5) : 0;
}
int aspect(const VobScan* s)
{
    return s && !s->sequences.empty() && s->sequences[0].aspectr == 3 ? 3 : 0;
}
int packCount(const VobScan* s)
{
    return s ? s->packCount : 0;
}

int palFlag(const VobScan* mscan, const VobScan* tscan)
{
    const VobScan* s = mscan && mscan->scanned ? mscan : tscan;
    return s && s->frameRate <= 25.0 ? 1 : 0;
}

// The cells of title t whose chapter start was reached.
std::vector<CellScan> startedCells(const VobScan* s, size_t t)
{
    std::vector<CellScan> cells;
    if (s && t < s->cells.size())
        for (const CellScan& c : s->cells[t])
            if (c.started)
                cells.push_back(c);
    return cells;
}

size_t titleCount(const VobScan* s)
{
    return s ? s->cells.size() : 0;
}

// The picture count of the title's file at a navigation pack index, or the
// title's frames at its end.
int picturesAt(const VobScan* s, size_t t, int navIndex)
{
    const int end = t < s->titles.size() ? s->titles[t].navPackCount : int(s->navPacks.size());
    if (navIndex >= 0 && navIndex < end && size_t(navIndex) < s->navPacks.size())
        return s->navPacks[size_t(navIndex)].piccnt;
    return t < s->titles.size() ? s->titles[t].frames : 0;
}

// The frames of cell j of the started cells of title t: from its first
// navigation pack to the next cell's first one (the title's end for the
// last), so that the cells add up to the title.
int cellFrames(const VobScan* s, size_t t, const std::vector<CellScan>& cells, size_t j)
{
    const int from = picturesAt(s, t, cells[j].firstNavPack);
    const int to = j + 1 < cells.size() ? picturesAt(s, t, cells[j + 1].firstNavPack) : picturesAt(s, t, -1);
    return std::max(0, to - from);
}

int titleFrames(const VobScan* s, size_t t)
{
    return t < s->titles.size() ? s->titles[t].frames : 0;
}

// The audio attributes of a scan's audio catalogue.
void addAudio(AttrSetInfo& a, const VobScan* s, bool withLanguage)
{
    if (!s)
        return;
    for (const AudioScan& r : s->audio) {
        AudioAttrInfo info(r.codingmode, 0, r.channels, r.quant, r.type);
        if (withLanguage) {
            info.language[0] = char(r.language[0]);
            info.language[1] = char(r.language[1]);
        }
        a.audio.push_back(info);
    }
}

// The video, audio and sub-picture attributes of a scan's VOBs. A menu has
// one sub-picture stream (its buttons) and audio without language; titles
// one sub-picture attribute per catalogued stream and the audio languages.
AttrSetInfo attributes(const VobScan* scan, int pal, bool titles)
{
    AttrSetInfo a;
    a.videocompressionmode = 1;
    a.tvsystem = pal;
    a.aspectRation = aspect(scan);
    a.displaymode = a.aspectRation == 3 ? 2 : 3;
    addAudio(a, scan, titles);
    const size_t subpictures = !titles ? 1 : scan ? std::min<size_t>(scan->subpictures.size(), 32) : 0;
    a.subpictures.assign(subpictures, SubpictureAttrInfo(0, 0));
    return a;
}

AttrSetInfo menuAttributes(const VobScan* mscan, int pal)
{
    return attributes(mscan, pal, false);
}
AttrSetInfo titleAttributes(const VobScan* tscan, int pal)
{
    return attributes(tscan, pal, true);
}

// The stream controls of a title PGC: logical stream k plays the stream
// number of the k-th catalogued stream, when the title's file holds it
// (every stream for the play-all chain, t = -1).
void setStreamControls(PgcInfo& pgc, const VobScan* tscan, int t)
{
    const auto holds = [t](const std::vector<std::vector<size_t>>& files, size_t k) {
        if (t < 0 || size_t(t) >= files.size())
            return true;
        const std::vector<size_t>& f = files[size_t(t)];
        return std::find(f.begin(), f.end(), k) != f.end();
    };
    for (size_t k = 0; k < tscan->audio.size() && k < 8; ++k) {
        const AudioScan& a = tscan->audio[k];
        if (holds(tscan->fileAudio, k))
            pgc.audiocontrol[k] = (a.codingmode == 2 ? a.id : a.sid) & 7;
    }
    for (size_t k = 0; k < tscan->subpictures.size() && k < 32; ++k) {
        const int n = tscan->subpictures[k].sid & 31;
        if (holds(tscan->fileSubpictures, k))
            pgc.subpicturecontrol[k] = SubpictureControlInfo(n, n, n, n);
    }
}

// A menu language unit "en" holding one menu PGC of the menu id.
constexpr int kTitleMenu = 2, kRootMenu = 3;
PgciUtInfo englishMenu(int menuId, const PgcInfo& pgc)
{
    PgciUtInfo ut;
    PgciLuHdrInfo header(1, 0, 0, 0, 0);
    header.language[0] = 'e';
    header.language[1] = 'n';
    ut.headers.push_back(header);
    PgciLuInfo unit;
    unit.srps.push_back(LuPgciSrpInfo(1, menuId, 0, 0, 0));
    unit.pgcs.push_back(pgc);
    ut.units.push_back(unit);
    return ut;
}

bool hasMenuPages(const VobScan* mscan)
{
    return mscan && mscan->scanned && !mscan->titles.empty();
}

// Cell j of title t as a cell playback record.
CellPlaybackInfo titleCell(const VobScan* tscan, size_t t, const std::vector<CellScan>& cells, size_t j)
{
    CellPlaybackInfo c;
    const bool firstCell = j == 0;
    c.seamlessplayback = firstCell ? 0 : 1;
    c.stcdiscontinuity = firstCell ? 1 : 0;
    c.commandnumber = j + 1 == cells.size() ? 1 : 0;
    c.startcfvobu = u32(cells[j].startfirst);
    c.startclvobu = u32(cells[j].startlast);
    c.endclvobu = u32(cells[j].endlast);
    c.numframes = cellFrames(tscan, t, cells, j);
    c.framerate = rate(tscan);
    return c;
}

// The next and previous PGC of title PGC i (0-based; i = N is the play-all
// chain): each chain repeats itself, or with playTitleFirst titles 2 to N
// (and the play-all chain) form a ring that title 1 stands apart from.
// Without a menu to return to, the titles follow each other and the last
// one (and the play-all chain) leads nowhere.
void linkPgc(PgcInfo& pgc, int i, int n, bool ring, bool menus)
{
    if (!menus) {
        pgc.prevpgcn = i < n ? i : 0;
        pgc.nextpgcn = i + 1 < n ? i + 2 : 0;
    } else if (!ring) {
        pgc.nextpgcn = pgc.prevpgcn = i + 1;
    } else if (i == 0) {
        pgc.nextpgcn = pgc.prevpgcn = 1;
    } else {
        pgc.prevpgcn = i >= 2 ? i : n;
        pgc.nextpgcn = i < n - 1 ? i + 2 : 2;
    }
    pgc.gouppgcn = 0;
}

// What a title PGC does at its end, after setting its menu page: back to
// the root menu, or without one on to the next title, the last title (and
// the play-all chain, i = N) ending the play.
void addEndCommands(PgcInfo& pgc, int i, int n, bool menus)
{
    if (menus)
        pgc.postcommands.push_back(callRootMenu());
    else if (i + 1 < n)
        pgc.postcommands.push_back(jumpVtsTitle(i + 2));
    else
        pgc.postcommands.push_back(exitPlay());
}

void finishTitlePgc(PgcInfo& pgc, int cells, int frames, int frameRate)
{
    pgc.numprograms = pgc.numcells = cells;
    pgc.framerate = frameRate;
    pgc.useroperationcontrol = 0;
    pgc.numframes = frames;
    pgc.numentrycell = 1;
    pgc.hascmdt = 1;
    pgc.haspgmap = pgc.hascpbit = pgc.hascposit = 1;
}

// The sector of navigation pack index i of a scan (0 outside the list).
u32 navSector(const VobScan* s, int i)
{
    return i >= 0 && size_t(i) < s->navPacks.size() ? u32(s->navPacks[size_t(i)].lbn) : 0;
}

// The time-map entries of title t, as entries of a chain in which
// `before` pictures precede the title: entry n (counted on from `n`) names
// the VOBU that presents the time n time units after the chain's start,
// while that time lies inside the title. A VOBU presents the pictures
// from its own picture count to the next one's.
void addTimeMapEntries(const VobScan* tscan, size_t t, int before, int& n, TmapInfo& map)
{
    const std::vector<NavPack>& list = tscan->navPacks;
    const auto navEnd = [tscan, &list](size_t title) {
        return title < tscan->titles.size()
                   ? std::min(list.size(), size_t(std::max(0, tscan->titles[title].navPackCount)))
                   : list.size();
    };
    const size_t first = t == 0 ? 0 : navEnd(t - 1);
    const size_t end = navEnd(t);
    const double perUnit = tscan->frameRate * kTimeUnitSeconds;
    const int frames = titleFrames(tscan, t);
    if (perUnit <= 0 || first >= end)
        return;
    size_t vobu = first;
    for (;; ++n) {
        // The picture shown at that time (the small allowance keeps an
        // exact multiple of a rate like 29.97 on its own picture).
        const long long picture = (long long)std::floor(n * perUnit + 1e-6) - before;
        if (picture >= frames)
            return;
        while (vobu + 1 < end && list[vobu + 1].piccnt <= picture)
            ++vobu;
        map.entries.push_back(TmapEntryInfo(0, u32(list[vobu].lbn)));
    }
}

}  // namespace

int buildVmgInfo(VmgInfo& vmg, const VobScan* vmgScan, const VobScan* mscan, const VobScan* tscan, int playTitleFirst)
{
    const int pal = palFlag(mscan, tscan);
    const bool menus = hasMenuPages(mscan);
    vmg.version = 0x10;
    vmg.region = 0xC0;
    vmg.numvolumes = 1;
    vmg.volume = 1;
    vmg.diskside = 1;
    vmg.numtitles = 1;

    vmg.menuattr.videocompressionmode = 1;
    vmg.menuattr.tvsystem = pal;
    vmg.menuattr.displaymode = 3;
    vmg.menuattr.aspectRation = 0;
    vmg.menuattr.subpictures.push_back(SubpictureAttrInfo(0, 0));

    PgcInfo& fp = vmg.firstplaypgc;
    fp.framerate = rate(vmgScan);
    fp.useroperationcontrol = 0;
    fp.hascmdt = 1;
    // Without a menu there is no root menu to go to: the disc starts title 1.
    if (playTitleFirst == 0 && menus) {
        fp.precommands = {setRegister(0, 0), setRegister(1, 1), jumpRootMenu()};
    } else {
        fp.precommands = {setRegister(6, 0), jumpTitle(1)};
    }

    const size_t n = titleCount(tscan);
    int allCells = 0;
    for (size_t i = 0; i < n; ++i) {
        const int cells = int(startedCells(tscan, i).size());
        allCells += cells;
        vmg.titles.push_back(TitleInfo(0x14, 1, cells, 0, 1, int(i) + 1, 0));
    }
    vmg.titles.push_back(TitleInfo(0x14, 1, allCells, 0, 1, int(n) + 1, 0));

    PgcInfo menu;
    menu.numprograms = 1;
    menu.numcells = 1;
    menu.framerate = rate(vmgScan);
    menu.useroperationcontrol = 0;
    setPalette1(menu);
    menu.precommands = {setRegister(0, 1), menus ? jumpRootMenu() : jumpTitle(1)};
    menu.cellpositions.push_back(CellPositionInfo(1, 1));
    CellPlaybackInfo cell;
    cell.stcdiscontinuity = 1;
    cell.seamlessanglechange = 1;
    cell.stilltime = kStillForever;
    const int vmgPacks = packCount(vmgScan);
    const u32 vmgLast = u32(std::max(vmgPacks - 1, 0));
    cell.startclvobu = vmgScan && !vmgScan->navPacks.empty() ? u32(vmgScan->navPacks.back().lbn) : 0;
    cell.endclvobu = vmgLast;
    cell.numframes = kMenuCellFrames;
    cell.framerate = rate(vmgScan);
    menu.cells.push_back(cell);
    menu.numentrycell = 1;
    menu.numframes = kMenuCellFrames;
    menu.hascmdt = menu.haspgmap = menu.hascpbit = menu.hascposit = 1;
    vmg.menupgciut.push_back(englishMenu(kTitleMenu, menu));

    // The copy of the title set's attributes is the title set's own.
    VtsAttrInfo attrs;
    attrs.menu = menuAttributes(mscan, pal);
    attrs.title = titleAttributes(tscan, pal);
    vmg.vtsattrs.push_back(attrs);

    vmg.menucelladdresses.push_back(CellAddressInfo(1, 1, 0, vmgLast));
    if (vmgScan && !vmgScan->navPacks.empty()) {
        for (const NavPack& p : vmgScan->navPacks)
            vmg.menuvobus.push_back(u32(p.lbn));
    } else {
        vmg.menuvobus.push_back(0);
    }
    vmg.vobsize = vmgPacks;
    return 0;
}

int buildVtsInfo(VtsInfo& vts, const VobScanPair* scans, int playTitleFirst)
{
    const VobScan* mscan = scans ? scans->menu : nullptr;
    const VobScan* tscan = scans ? scans->title : nullptr;
    static const VobScan empty;
    if (!tscan)
        tscan = &empty;
    const int pal = palFlag(mscan, tscan);
    const bool menus = hasMenuPages(mscan);
    const bool ring = playTitleFirst != 0;
    vts.version = 0x10;
    vts.applicationtype = 0;
    vts.menuattr = menuAttributes(mscan, pal);
    vts.titleattr = titleAttributes(tscan, pal);

    const size_t n = titleCount(tscan);
    const int frameRate = rate(tscan);
    std::vector<CommandInfo> post;
    PgcInfo all;
    int allFrames = 0;
    std::vector<PttInfo> allPtts;
    for (size_t i = 0; i < n; ++i) {
        const std::vector<CellScan> cells = startedCells(tscan, i);
        std::vector<PttInfo> ptts;
        for (size_t j = 0; j < cells.size(); ++j) {
            ptts.push_back(PttInfo(int(i) + 1, int(j) + 1));
            allPtts.push_back(PttInfo(int(n) + 1, int(allPtts.size()) + 1));
        }
        vts.ptts.push_back(ptts);

        PgcInfo pgc;
        vts.pgcisrps.push_back(PgciSrpInfo(1, int(i) + 1, 0, 0, 0));
        setStreamControls(pgc, tscan, int(i));
        linkPgc(pgc, int(i), int(n), ring, menus);
        setPalette1(pgc);
        const int page = scans && i < scans->titlePages.size() && scans->titlePages[i] > 0 ? scans->titlePages[i] : 1;
        pgc.postcommands = {setRegister(0, 0), setRegister(1, page)};
        addEndCommands(pgc, int(i), int(n), menus);
        pgc.cellcommands = {nop()};
        for (size_t j = 0; j < cells.size(); ++j) {
            const CellPlaybackInfo c = titleCell(tscan, i, cells, j);
            pgc.cells.push_back(c);
            pgc.cellpositions.push_back(CellPositionInfo(int(i) + 1, int(j) + 1));
            all.cells.push_back(c);
            all.cellpositions.push_back(CellPositionInfo(int(i) + 1, int(j) + 1));
        }
        finishTitlePgc(pgc, int(cells.size()), titleFrames(tscan, i), frameRate);
        allFrames += titleFrames(tscan, i);
        vts.pgcs.push_back(pgc);
    }

    vts.pgcisrps.push_back(PgciSrpInfo(1, int(n) + 1, 0, 0, 0));
    setStreamControls(all, tscan, -1);
    linkPgc(all, int(n), int(n), ring, menus);
    setPalette1(all);
    all.postcommands = {setRegister(0, 0), setRegister(1, 1)};
    addEndCommands(all, int(n), int(n), menus);
    all.cellcommands = {nop()};
    finishTitlePgc(all, int(all.cells.size()), allFrames, frameRate);
    vts.pgcs.push_back(all);
    vts.ptts.push_back(allPtts);

    // The root menu: one still cell per menu page; its pre-commands pick
    // the page of g1 (page 1 after the disc start or the VMG menu).
    if (menus) {
        PgcInfo menu;
        setPalette2(menu);
        menu.subpicturecontrol[0] = SubpictureControlInfo(0, 0, 0, 0);
        menu.useroperationcontrol = 0;
        const size_t pages = mscan->titles.size();
        menu.precommands = rootMenuPageCommands(std::max(int(pages), kMinMenuPages));
        const int menuRate = rate(mscan);
        for (size_t k = 0; k < pages; ++k) {
            const int firstNav = k == 0 ? 0 : mscan->titles[k - 1].navPackCount;
            const int endNav = mscan->titles[k].navPackCount;
            CellPlaybackInfo c;
            c.stcdiscontinuity = 1;
            c.stilltime = kStillForever;
            c.numframes = kMenuCellFrames;
            c.framerate = menuRate;
            c.startcfvobu = k == 0 ? 0 : navSector(mscan, firstNav);
            c.startclvobu = endNav > 0 ? navSector(mscan, endNav - 1) : 0;
            const bool last = k + 1 == pages || size_t(endNav) >= mscan->navPacks.size();
            c.endclvobu = u32((last ? mscan->packCount : s32(navSector(mscan, endNav))) - 1);
            menu.cells.push_back(c);
            menu.cellpositions.push_back(CellPositionInfo(int(k) + 1, 1));
            vts.menucelladdresses.push_back(CellAddressInfo(int(k) + 1, 1, c.startcfvobu, c.endclvobu));
        }
        menu.numprograms = menu.numcells = int(pages);
        menu.framerate = menuRate;
        menu.numframes = kMenuCellFrames;
        menu.numentrycell = 1;
        menu.hascmdt = menu.haspgmap = menu.hascpbit = menu.hascposit = 1;
        vts.menupgciut.push_back(englishMenu(kRootMenu, menu));
    }

    // Time maps, one entry per 3 seconds: one map per title, then one for
    // the play-all chain.
    for (size_t t = 0; t < n; ++t) {
        TmapInfo map;
        map.timeunit = kTimeUnitSeconds;
        int entry = 1;
        addTimeMapEntries(tscan, t, 0, entry, map);
        vts.tmaps.push_back(map);
    }
    // The play-all chain's time runs on across its titles.
    TmapInfo allMap;
    allMap.timeunit = kTimeUnitSeconds;
    int entry = 1, before = 0;
    for (size_t t = 0; t < n; ++t) {
        addTimeMapEntries(tscan, t, before, entry, allMap);
        before += titleFrames(tscan, t);
    }
    vts.tmaps.push_back(allMap);

    if (mscan)
        for (const NavPack& p : mscan->navPacks)
            vts.menuvobus.push_back(u32(p.lbn));
    for (size_t i = 0; i < n; ++i) {
        const std::vector<CellScan> cells = startedCells(tscan, i);
        for (size_t j = 0; j < cells.size(); ++j)
            vts.celladdresses.push_back(
                CellAddressInfo(int(i) + 1, int(j) + 1, u32(cells[j].startfirst), u32(cells[j].endlast)));
    }
    for (const NavPack& p : tscan->navPacks)
        vts.vobus.push_back(u32(p.lbn));
    vts.menuvobsize = packCount(mscan);
    vts.titlevobsize = packCount(tscan);
    return 0;
}

namespace {

int imageSectors(u8* buffer, const ByteCursor& cursor)
{
    return int((cursor.pos() - buffer) / 2048);
}

}  // namespace

int makeVideoTsIfo(u8* buffer, int bufferSize, const VobScan* vmgScan, const VobScan* mscan, const VobScan* tscan,
                   int playTitleFirst)
{
    VmgInfo vmg(0, 0, 0, 0, 0, 0, 0);
    ByteCursor cursor(buffer);
    buildVmgInfo(vmg, vmgScan, mscan, tscan, playTitleFirst);
    writeVmgi(cursor, vmg, u32(std::max(bufferSize, 0)));
    return imageSectors(buffer, cursor);
}

int makeVtsIfo(u8* buffer, int bufferSize, const VobScanPair* scans, int playTitleFirst)
{
    VtsInfo vts(0, 0, 0, 0, 0);
    ByteCursor cursor(buffer);
    buildVtsInfo(vts, scans, playTitleFirst);
    writeVtsi(cursor, vts, u32(std::max(bufferSize, 0)));
    return imageSectors(buffer, cursor);
}

}  // namespace ifo
}  // namespace qorv
