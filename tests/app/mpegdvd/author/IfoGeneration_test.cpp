// IFO generation from scans: the navigation commands as written bytes,
// titles, chapters and cells, program chain links, attributes, time maps,
// and images that do not fit the buffer.
#include "AuthorTestUtil.h"

#include "support/GuardedBuffer.h"

#include "IfoGeneration.h"
#include "IfoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using qorv::VobScan;
using Bytes = std::vector<qorv::u8>;

namespace {

// Appends a title (one scanned file) to a scan: VOBUs of 12 pictures and
// 20 packs, a cell starting at each of the given VOBUs.
void addTitle(VobScan& s, int vobus, const std::vector<int>& cellStarts, double fps = 25.0)
{
    // Both offsets are taken before anything is appended, so a further title continues the pack
    // numbers and navigation pack indices of the titles already in the scan.
    const int firstNav = int(s.navPacks.size());
    const int base = s.packCount;
    for (int v = 0; v < vobus; ++v) {
        qorv::NavPack n;
        n.lbn = base + 20 * v;
        n.piccnt = 12 * v;
        n.vobid = int(s.titles.size()) + 1;
        // 3600 ticks of the 90 kHz clock are one picture at 25 fps. The times start again at 0 for
        // each title and do not follow the fps argument.
        n.startptm = 3600 * 12 * v;
        s.navPacks.push_back(n);
    }
    std::vector<qorv::CellScan> cells;
    for (size_t j = 0; j < cellStarts.size(); ++j) {
        // A cell runs up to the start of the next one, the last cell to the end of the title:
        // starts {0, 2, 4} in 6 VOBUs give the ranges 0-2, 2-4 and 4-6, the end not included.
        const int from = cellStarts[j], to = j + 1 < cellStarts.size() ? cellStarts[j + 1] : vobus;
        qorv::CellScan c;
        c.firstNavPack = firstNav + from;
        c.startfirst = base + 20 * from;
        // startlast is the first pack of the cell's last VOBU and endlast the last pack of that
        // VOBU. For VOBUs 2 and 3 of a first title these are 60 and 79.
        c.startlast = base + 20 * (to - 1);
        c.endlast = base + 20 * to - 1;
        // Counts only up to the start of the cell's last VOBU, so a cell of two VOBUs records 12
        // pictures, not 24. The generator has to make up the difference, which
        // OneTitleOfThreeCells checks.
        c.numframes = 12 * (to - 1 - from);
        c.started = 1;
        cells.push_back(c);
    }
    s.cells.push_back(cells);
    qorv::TitleScan t;
    // A running total over the whole scan, not the number of navigation packs in this title.
    t.navPackCount = int(s.navPacks.size());
    t.frames = 12 * vobus;
    s.titles.push_back(t);
    s.packCount = base + 20 * vobus;
    s.frameRate = fps;
    s.scanned = true;
    if (s.sequences.empty())
        s.sequences.push_back(qorv::SequenceScan());
}

// The three scans of a disc: a one-VOBU video-manager menu, one menu page
// and the given titles (VOBU counts, cell starts).
struct Disc {
    VobScan vmg, menu, titles;
    // The menu page of each title's button (empty: none given).
    std::vector<int> pages;
    // With menuPages 0 the menu scan stays as constructed, without titles or packs, which is how
    // the tests describe a disc without a menu. The video-manager menu is there in either case and
    // stays at 25 fps.
    explicit Disc(const std::vector<std::pair<int, std::vector<int>>>& t, int menuPages = 1, double fps = 25.0)
    {
        addTitle(vmg, 1, {0}, 25.0);
        for (int p = 0; p < menuPages; ++p)
            addTitle(menu, 1, {0}, fps);
        for (const auto& title : t)
            addTitle(titles, title.first, title.second, fps);
    }
    qorv::VobScanPair pair()
    {
        // The pair points at the scans inside this Disc, so it must not be used after the Disc is
        // gone.
        qorv::VobScanPair p{&menu, &titles, nullptr};
        p.titlePages = pages;
        return p;
    }
    // Stops at the structure the builder fills in, so tests can check fields by name; vmgImage()
    // goes on to the written bytes.
    qorv::ifo::VmgInfo vmgInfo(int playTitleFirst = 0)
    {
        qorv::ifo::VmgInfo v(0, 0, 0, 0, 0, 0, 0);
        qorv::ifo::buildVmgInfo(v, &vmg, &menu, &titles, playTitleFirst);
        return v;
    }
    qorv::ifo::VtsInfo vtsInfo(int playTitleFirst = 0)
    {
        qorv::ifo::VtsInfo v(0, 0, 0, 0, 0);
        const qorv::VobScanPair p = pair();
        qorv::ifo::buildVtsInfo(v, &p, playTitleFirst);
        return v;
    }
    Bytes vmgImage(int playTitleFirst = 0)
    {
        // The buffer has room for 146 whole sectors. The function returns the sectors the image
        // needs, and the resize cuts the unused tail off, so a disc used here must need no more
        // than that.
        Bytes b(300000, 0);
        const int sectors = qorv::ifo::makeVideoTsIfo(b.data(), int(b.size()), &vmg, &menu, &titles, playTitleFirst);
        b.resize(size_t(sectors) * 2048);
        return b;
    }
    Bytes vtsImage(int playTitleFirst = 0)
    {
        Bytes b(300000, 0);
        const qorv::VobScanPair p = pair();
        const int sectors = qorv::ifo::makeVtsIfo(b.data(), int(b.size()), &p, playTitleFirst);
        b.resize(size_t(sectors) * 2048);
        return b;
    }
};

// Puts the 8 bytes of each command end to end, so a whole command list can be compared in one
// expectation, its length and order included.
Bytes bytesOf(const std::vector<qorv::ifo::Command>& commands)
{
    Bytes b;
    for (const qorv::ifo::Command& c : commands)
        b.insert(b.end(), c.data(), c.data() + 8);
    return b;
}

// Takes unsigned values so that computed bytes can stand beside literals; a plain int variable
// would be a narrowing error inside the braces. Values above 255 would lose their upper bits.
Bytes hex(std::initializer_list<unsigned> v)
{
    return Bytes(v.begin(), v.end());
}

// The expected commands are spelled out as bytes instead of being made with the generator's own
// code, so an encoding mistake there cannot appear on both sides of a comparison.
const Bytes kC1 = hex({0x71, 0, 0, 0, 0, 0, 0, 0});
// Byte 5 carries the menu page: the title tests below build the same command with other pages in
// that place, so this one stands for page 1.
const Bytes kC2 = hex({0x71, 0, 0, 1, 0, 1, 0, 0});
const Bytes kC3 = hex({0x71, 0, 0, 0, 0, 1, 0, 0});
const Bytes kC4 = hex({0x71, 0, 0, 6, 0, 0, 0, 0});
const Bytes kJ1 = hex({0x30, 0x02, 0, 0, 0, 1, 0, 0});
const Bytes kJ2 = hex({0x30, 0x06, 0, 1, 0x01, 0x83, 0, 0});
const Bytes kJ3 = hex({0x30, 0x08, 0, 0, 0x01, 0x83, 0, 0});

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

}  // namespace

TEST(IfoGeneration, FirstPlayAndVideoManagerMenuCommands)
{
    Disc d({{4, {0}}});
    // The setting changes only the first-play chain. The commands of the video-manager menu must
    // come out the same in both rounds.
    for (int playTitleFirst : {0, 1}) {
        const Bytes image = d.vmgImage(playTitleFirst);
        qorv::ifo::Vmgi vmgi;
        vmgi.parse(image.data(), qorv::u32(image.size()));
        // Fatal, because the checks below index into tables that are filled only from a readable
        // image.
        ASSERT_TRUE(vmgi.mat.isValid());
        EXPECT_EQ(playTitleFirst ? join({kC4, kJ1}) : join({kC1, kC2, kJ2}), bytesOf(vmgi.firstPlayPgc.preCommands));
        ASSERT_EQ(1u, vmgi.menuPgcs.size());
        ASSERT_EQ(1u, vmgi.menuPgcs[0].size());
        EXPECT_EQ(join({kC3, kJ2}), bytesOf(vmgi.menuPgcs[0][0].preCommands));
        EXPECT_EQ(0x10u, vmgi.mat.version());
        EXPECT_EQ(0xC0u, vmgi.mat.region());
    }
}

TEST(IfoGeneration, RootMenuPreCommands)
{
    Disc d({{4, {0}}}, 2);
    const Bytes image = d.vtsImage();
    qorv::ifo::Vtsi vtsi;
    vtsi.parse(image.data(), qorv::u32(image.size()));
    ASSERT_EQ(1u, vtsi.menuPgciUt.units.size());
    ASSERT_EQ(1u, vtsi.menuPgciUt.units[0].pgcs.size());
    const qorv::ifo::PgcData& menu = vtsi.menuPgciUt.units[0].pgcs[0];
    // Two leading commands, a comparison and a link for each of programs 1 to 4, a plain link to
    // program 5, then kC1 and kC2: 13 commands. Links to five programs are written although this
    // menu has only two pages.
    const Bytes want = join({hex({0x00, 0xB1, 0, 0, 0, 0, 0, 12}), hex({0x00, 0xA1, 0, 1, 0, 1, 0, 12}),
                             hex({0x00, 0xD1, 0, 1, 0, 1, 0, 5}), hex({0x20, 0x06, 0, 0, 0, 0, 0, 1}),
                             hex({0x00, 0xD1, 0, 1, 0, 2, 0, 7}), hex({0x20, 0x06, 0, 0, 0, 0, 0, 2}),
                             hex({0x00, 0xD1, 0, 1, 0, 3, 0, 9}), hex({0x20, 0x06, 0, 0, 0, 0, 0, 3}),
                             hex({0x00, 0xD1, 0, 1, 0, 4, 0, 11}), hex({0x20, 0x06, 0, 0, 0, 0, 0, 4}),
                             hex({0x20, 0x06, 0, 0, 0, 0, 0, 5}), kC1, kC2});
    EXPECT_EQ(want, bytesOf(menu.preCommands));
    // One still cell per menu page, back to back in the menu VOBs.
    ASSERT_EQ(2u, menu.cells.size());
    EXPECT_EQ(255u, menu.cells[0].stillTime());
    EXPECT_EQ(0u, menu.cells[0].firstVobuStart());
    EXPECT_EQ(19u, menu.cells[0].lastVobuEnd());
    EXPECT_EQ(20u, menu.cells[1].firstVobuStart());
    EXPECT_EQ(39u, menu.cells[1].lastVobuEnd());
    // The program count follows the real pages, 2 here, and not the five programs the commands can
    // link to.
    EXPECT_EQ(2u, menu.pgc.numPrograms());
}

TEST(IfoGeneration, EveryTitleReturnsToTheMenuPageHoldingItsButton)
{
    struct Case {
        int titles, menuPages;
        std::vector<int> pages;  // given
        // The page expected in each title's post commands, in title order.
        std::vector<unsigned> returns;
    } cases[] = {
        // One page of ten buttons: all ten return to it.
        {10, 1, std::vector<int>(10, 1), std::vector<unsigned>(10, 1)},
        {7, 1, {}, std::vector<unsigned>(7, 1)},
        {12, 7, {1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 7}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 7}},
        // A title without a button goes to the first page.
        {3, 2, {2}, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles);
        // Each title is two VOBUs in a single cell; only the number of titles and menu pages
        // matters here.
        Disc d(std::vector<std::pair<int, std::vector<int>>>(size_t(c.titles), {2, {0}}), c.menuPages);
        d.pages = c.pages;
        const Bytes image = d.vtsImage();
        qorv::ifo::Vtsi vtsi;
        vtsi.parse(image.data(), qorv::u32(image.size()));
        ASSERT_EQ(size_t(c.titles) + 1, vtsi.pgcs.size());  // the titles and the play-all chain
        for (size_t i = 0; i < size_t(c.titles); ++i) {
            const Bytes page = hex({0x71, 0, 0, 1, 0, c.returns[i], 0, 0});
            EXPECT_EQ(join({kC1, page, kJ3}), bytesOf(vtsi.pgcs[i].postCommands)) << i;
            // One cell command is present and all its bytes are zero.
            EXPECT_EQ(Bytes(8, 0), bytesOf(vtsi.pgcs[i].cellCommands)) << i;
            // Next and previous both name the title's own chain, numbered from 1, so skipping
            // never leaves the title.
            EXPECT_EQ(i + 1, vtsi.pgcs[i].pgc.nextPgc());
            EXPECT_EQ(i + 1, vtsi.pgcs[i].pgc.prevPgc());
        }
        // The play-all chain comes after the titles and has no button of its own, so it returns to
        // page 1.
        EXPECT_EQ(join({kC1, kC2, kJ3}), bytesOf(vtsi.pgcs[size_t(c.titles)].postCommands));
        // The root menu reaches every page: g1 = p links to program p.
        const qorv::ifo::PgcData& menu = vtsi.menuPgciUt.units[0].pgcs[0];
        // Five pages are the least the commands are written for. The list has 2 leading commands,
        // 2 for each page but the last, 1 for the last page and 2 closing ones, so 2 * pages + 3:
        // 13 for one page, 17 for seven.
        const int pages = std::max(c.menuPages, 5);
        const std::vector<qorv::ifo::Command>& pre = menu.preCommands;
        ASSERT_EQ(size_t(2 * pages + 3), pre.size());
        // Counting from 0, the link to the last page follows 2 + 2 * (pages - 1) commands, which
        // puts it at index 2 * pages.
        EXPECT_EQ(hex({0x20, 0x06, 0, 0, 0, 0, 0, unsigned(pages)}),
                  Bytes(pre[size_t(2 * pages)].data(), pre[size_t(2 * pages)].data() + 8));
        EXPECT_EQ(unsigned(c.menuPages), menu.pgc.numPrograms());
    }
}

TEST(IfoGeneration, PlayTitleFirstLinksTitlesTwoToNInARing)
{
    Disc d({{2, {0}}, {2, {0}}, {2, {0}}, {2, {0}}});
    const qorv::ifo::VtsInfo vts = d.vtsInfo(1);
    ASSERT_EQ(5u, vts.pgcs.size());
    // Title 1 links to itself and stays outside the ring 2, 3, 4, 2. The play-all chain in the
    // last row leads into the ring, to 2 going forward and to 4 going back.
    const int want[5][2] = {{1, 1}, {3, 4}, {4, 2}, {2, 3}, {2, 4}};  // next, prev
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i][0], vts.pgcs[i].nextpgcn) << i;
        EXPECT_EQ(want[i][1], vts.pgcs[i].prevpgcn) << i;
    }
}

TEST(IfoGeneration, WithoutAMenuEachTitleGoesOnToTheNextAndTheLastEndsThePlay)
{
    Disc d({{2, {0}}, {2, {0}}, {2, {0}}}, 0);
    const Bytes exit = hex({0x30, 0x01, 0, 0, 0, 0, 0, 0});
    const Bytes page1 = hex({0x71, 0, 0, 1, 0, 1, 0, 0});
    // Titles 1 and 2 end with a jump that carries the next title's number in byte 5. Title 3 and
    // the play-all chain have nothing to follow them and end with the exit command.
    const Bytes ends[4] = {hex({0x30, 0x03, 0, 0, 0, 2, 0, 0}), hex({0x30, 0x03, 0, 0, 0, 3, 0, 0}), exit, exit};
    // 0 means no link. Unlike the ring made when there is a menu, this order is the same for both
    // values of playTitleFirst.
    const int links[4][2] = {{2, 0}, {3, 1}, {0, 2}, {0, 0}};  // next, prev; the play-all chain last
    for (int playTitleFirst : {0, 1}) {
        const Bytes image = d.vtsImage(playTitleFirst);
        qorv::ifo::Vtsi vtsi;
        vtsi.parse(image.data(), qorv::u32(image.size()));
        ASSERT_EQ(4u, vtsi.pgcs.size());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(join({kC1, page1, ends[i]}), bytesOf(vtsi.pgcs[i].postCommands)) << i;
            EXPECT_EQ(unsigned(links[i][0]), vtsi.pgcs[i].pgc.nextPgc()) << i;
            EXPECT_EQ(unsigned(links[i][1]), vtsi.pgcs[i].pgc.prevPgc()) << i;
        }
    }
}

TEST(IfoGeneration, OneTitleOfThreeCells)
{
    Disc d({{6, {0, 2, 4}}});
    const qorv::ifo::VmgInfo vmg = d.vmgInfo();
    // One title still gives two entries: the title itself and the play-all chain, which here has
    // the same three chapters.
    ASSERT_EQ(2u, vmg.titles.size());
    EXPECT_EQ(3, vmg.titles[0].numparts);
    EXPECT_EQ(3, vmg.titles[1].numparts);
    EXPECT_EQ(1, vmg.titles[0].vtstitlenumber);
    EXPECT_EQ(2, vmg.titles[1].vtstitlenumber);
    EXPECT_EQ(0x14, vmg.titles[0].playbacktype);

    const qorv::ifo::VtsInfo vts = d.vtsInfo();
    ASSERT_EQ(2u, vts.pgcs.size());
    ASSERT_EQ(2u, vts.ptts.size());
    for (int t = 0; t < 2; ++t)
        for (int j = 0; j < 3; ++j) {
            // Chapter j + 1 of title t + 1 is program j + 1 of chain t + 1, as every cell starts a
            // program of its own.
            EXPECT_EQ(t + 1, vts.ptts[size_t(t)][size_t(j)].pgcn);
            EXPECT_EQ(j + 1, vts.ptts[size_t(t)][size_t(j)].pgn);
        }
    const qorv::ifo::PgcInfo& pgc = vts.pgcs[0];
    EXPECT_EQ(3, pgc.numprograms);
    EXPECT_EQ(3, pgc.numcells);
    EXPECT_EQ(72, pgc.numframes);
    ASSERT_EQ(3u, pgc.cells.size());
    // The clock starts anew at the first cell, so that one cannot be joined seamlessly; the middle
    // cell can.
    EXPECT_EQ(1, pgc.cells[0].stcdiscontinuity);
    EXPECT_EQ(0, pgc.cells[0].seamlessplayback);
    EXPECT_EQ(1, pgc.cells[1].seamlessplayback);
    EXPECT_EQ(0, pgc.cells[1].commandnumber);
    // The cell command hangs on the last cell, so it cannot run while chapters are still to come.
    EXPECT_EQ(1, pgc.cells[2].commandnumber);
    // The middle cell covers VOBUs 2 and 3 of 20 packs each: it starts at 40, its last VOBU at 60,
    // and it ends at 79.
    EXPECT_EQ(40u, pgc.cells[1].startcfvobu);
    EXPECT_EQ(60u, pgc.cells[1].startclvobu);
    EXPECT_EQ(79u, pgc.cells[1].endclvobu);
    // Each cell lasts to the next one, so the cells add up to the title.
    EXPECT_EQ(24, pgc.cells[1].numframes);
    for (size_t j = 0; j < 3; ++j) {
        // The play-all chain refers to the same sectors as the title; no video is stored twice.
        EXPECT_EQ(pgc.cells[j].startcfvobu, vts.pgcs[1].cells[j].startcfvobu);
        EXPECT_EQ(int(j) + 1, vts.celladdresses[j].cellid);
    }
    // VOBUs and sectors are counted once although two chains play them: 6 VOBUs of 20 packs are
    // 120 sectors.
    EXPECT_EQ(6u, vts.vobus.size());
    EXPECT_EQ(120, vts.titlevobsize);
}

TEST(IfoGeneration, FrameRatesGiveTheTvSystemAndTheTimeMapInterval)
{
    {
        // 25 fps: PAL; one entry each 75 pictures, at the VOBU holding it.
        Disc d({{20, {0}}});
        const qorv::ifo::VtsInfo vts = d.vtsInfo();
        EXPECT_EQ(1, vts.titleattr.tvsystem);
        EXPECT_EQ(25, vts.pgcs[0].framerate);
        ASSERT_EQ(2u, vts.tmaps.size());
        EXPECT_EQ(3, vts.tmaps[0].timeunit);
        // 240 pictures last 9.6 s, which holds three full steps of 3 s.
        ASSERT_EQ(3u, vts.tmaps[0].entries.size());
        EXPECT_EQ(120u, vts.tmaps[0].entries[0].sector);  // picture 75 lies in VOBU 6 (72-83)
        EXPECT_EQ(240u, vts.tmaps[0].entries[1].sector);  // 150: VOBU 12 starts at 144
        EXPECT_EQ(vts.tmaps[0].entries.size(), vts.tmaps[1].entries.size());
        const qorv::ifo::VmgInfo vmg = d.vmgInfo();
        EXPECT_EQ(1, vmg.menuattr.tvsystem);
        EXPECT_EQ(1, vmg.vtsattrs.at(0).title.tvsystem);
    }
    {
        // 29.97 fps: NTSC, rate 30, interval 89 pictures.
        Disc d({{20, {0}}}, 1, 29.97);
        const qorv::ifo::VtsInfo vts = d.vtsInfo();
        EXPECT_EQ(0, vts.titleattr.tvsystem);
        EXPECT_EQ(30, vts.pgcs[0].framerate);
        // 240 pictures last about 8 s at this rate, so a third entry at 9 s would lie beyond the
        // end.
        ASSERT_EQ(2u, vts.tmaps[0].entries.size());
        EXPECT_EQ(140u, vts.tmaps[0].entries[0].sector);  // picture 89 lies in VOBU 7 (84-95)
    }
    {
        // An NTSC hour: entry n at n x 3 s = n x 89.91 pictures, not n x 89
        // (which drifts a VOBU behind every 13 entries and 36 s an hour).
        Disc d({{9000, {0}}}, 1, 30000.0 / 1001);
        const qorv::ifo::VtsInfo vts = d.vtsInfo();
        ASSERT_EQ(1201u, vts.tmaps[0].entries.size());  // 108000 pictures: every 3 s of 3603.6
        for (int n : {1, 13, 100, 1200}) {
            // Entry 13 falls on picture 1168, in VOBU 97, sector 1940. Steps of 89 whole pictures
            // would give 1157, in VOBU 96, sector 1920. The small addend keeps a whole product
            // from being cut to one less.
            const int picture = int(n * 3 * 30000.0 / 1001 + 1e-6);
            EXPECT_EQ(qorv::u32(20 * (picture / 12)), vts.tmaps[0].entries[size_t(n - 1)].sector) << n;
        }
    }
    {
        // An unscanned menu scan: the TV system follows the titles.
        Disc d({{4, {0}}}, 0, 29.97);
        // Set by hand without adding a page: were this rate used, the result would be PAL.
        d.menu.frameRate = 25.0;
        EXPECT_EQ(0, d.vtsInfo().menuattr.tvsystem);
        EXPECT_TRUE(d.vtsInfo().menupgciut.empty());
    }
}

TEST(IfoGeneration, TimeMapsOfSeveralTitlesStayInsideEachTitle)
{
    // Two titles of 96 pictures (3.84 s).
    Disc d({{8, {0}}, {8, {0}}});
    const qorv::ifo::VtsInfo vts = d.vtsInfo();
    ASSERT_EQ(3u, vts.tmaps.size());
    ASSERT_EQ(1u, vts.tmaps[0].entries.size());
    ASSERT_EQ(1u, vts.tmaps[1].entries.size());
    EXPECT_EQ(120u, vts.tmaps[0].entries[0].sector);
    // Sectors count from the start of all the title VOBs, and title 2 begins after 8 VOBUs of 20
    // packs, at 160.
    EXPECT_EQ(160u + 120u, vts.tmaps[1].entries[0].sector);
    // The play-all chain's time runs on: 6 s is picture 150 of the chain,
    // picture 54 of title 2, in its VOBU 4.
    ASSERT_EQ(2u, vts.tmaps[2].entries.size());
    EXPECT_EQ(120u, vts.tmaps[2].entries[0].sector);
    EXPECT_EQ(160u + 80u, vts.tmaps[2].entries[1].sector);
}

TEST(IfoGeneration, AnImageLargerThanTheBufferIsNotWrittenPastIt)
{
    std::vector<std::pair<int, std::vector<int>>> titles(40, {60, {0, 10, 20, 30, 40, 50}});
    Disc d(titles);
    // Two sectors and twenty sectors, so the writing runs out of room at different places in the
    // image.
    for (int size : {4096, 40960}) {
        mvxtest::GuardedBuffer vmg(static_cast<size_t>(size));
        mvxtest::GuardedBuffer vts(static_cast<size_t>(size));
        const int vmgSectors = qorv::ifo::makeVideoTsIfo(vmg.data(), size, &d.vmg, &d.menu, &d.titles, 0);
        const qorv::VobScanPair p = d.pair();
        const int vtsSectors = qorv::ifo::makeVtsIfo(vts.data(), size, &p, 0);
        // The return value is the size the whole image needs, not what was written, so a result
        // above the buffer size tells the caller that the image did not fit.
        EXPECT_GT(vtsSectors * 2048, size);
        if (size == 4096) {
            EXPECT_GT(vmgSectors * 2048, size);
        }
    }
    // Built in a buffer of the size it reports, the image is complete.
    const Bytes image = d.vtsImage();
    qorv::ifo::Vtsi vtsi;
    vtsi.parse(image.data(), qorv::u32(image.size()));
    // 40 titles and the play-all chain.
    EXPECT_EQ(41u, vtsi.pgcs.size());
}
