// The editable model's round trip: the dvdauthor fixture's IFO files loaded
// and written back, table by table, with every byte the writer normalises
// listed; and built models that survive write, load and write unchanged.
#include "IfoTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "IfoReader.h"
#include "IfoWriter.h"

#include <gtest/gtest.h>

#include <map>

using namespace qorv;
using namespace qorv::ifo;
using ifotest::Bytes;

namespace {

u32 be32(const Bytes& b, std::size_t at)
{
    return readBE32(b.data() + at);
}

// The bytes of sector 0 (header and attributes) that differ.
std::map<std::size_t, std::pair<int, int>> headerDifferences(const Bytes& a, const Bytes& b)
{
    // Keyed by offset, with the byte of the first image before that of the second, so a failure
    // can print what became what. Both images must hold at least one whole sector.
    std::map<std::size_t, std::pair<int, int>> out;
    for (std::size_t i = 0; i < 2048; ++i)
        if (a[i] != b[i])
            out[i] = {a[i], b[i]};
    return out;
}

// Compares a table of the original with the rewritten one, both found by
// the sector pointer at the header offset, over the whole sectors the
// original's table takes (its end address at lastByteAt).
void expectSameTable(const Bytes& original, const Bytes& rewritten, std::size_t pointer, std::size_t lastByteAt,
                     const char* name, const std::vector<std::size_t>& skip = {})
{
    // The header stores sector numbers, so a pointer of 1 means byte 2048. The two images may keep
    // the table in different sectors; just the contents are compared, and every offset below
    // counts from the table's own start.
    const std::size_t o = std::size_t(be32(original, pointer)) * 2048, r = std::size_t(be32(rewritten, pointer)) * 2048;
    ASSERT_NE(0u, o) << name;
    ASSERT_NE(0u, r) << name;
    // The end address names the last byte, hence the + 1, and the sum is rounded up to whole
    // sectors: an end address of 2047 gives 2048 bytes, one of 2048 gives 4096. Comparing the
    // whole sectors covers the padding behind the table as well.
    const std::size_t length = (be32(original, o + lastByteAt) + 1 + 2047) / 2048 * 2048;
    // Both ranges are asserted before the loop, which indexes the images without further checks.
    ASSERT_LE(o + length, original.size()) << name;
    ASSERT_LE(r + length, rewritten.size()) << name;
    for (std::size_t i = 0; i < length; ++i) {
        if (std::find(skip.begin(), skip.end(), i) != skip.end())
            continue;
        EXPECT_EQ(int(original[o + i]), int(rewritten[r + i])) << name << " byte " << i;
    }
}

// An empty table the writer adds where the original has none.
void expectEmptyTable(const Bytes& original, const Bytes& rewritten, std::size_t pointer, std::vector<u8> bytes,
                      const char* name)
{
    // A pointer of 0 means that the table is absent. The original must lack it, or the table
    // belongs in expectSameTable instead.
    EXPECT_EQ(0u, be32(original, pointer)) << name;
    const std::size_t r = std::size_t(be32(rewritten, pointer)) * 2048;
    ASSERT_NE(0u, r) << name;
    // The caller gives just the table's leading bytes; the rest of the sector is expected to be
    // zero.
    bytes.resize(2048, 0);
    EXPECT_EQ(bytes, Bytes(rewritten.begin() + r, rewritten.begin() + r + 2048)) << name;
}

// A model with every table and record kind in use.
VtsInfo richTitleSet()
{
    // The values differ between neighbouring fields and entries where they can, so that a swapped
    // or shifted field changes the written image. The VOB sizes of 12 and 300 sectors agree with
    // the last sectors, 11 and 299, in the cell address tables below.
    VtsInfo v(0x11, 1, 12, 300, 0);
    v.menuattr.videocompressionmode = 1;
    v.menuattr.tvsystem = 1;
    v.menuattr.displaymode = 2;
    v.menuattr.aspectRation = 3;
    v.menuattr.subpictures = {SubpictureAttrInfo(0, 1)};
    v.titleattr = v.menuattr;
    v.titleattr.resolution = 2;
    v.titleattr.videoflags = 0x81;
    AudioAttrInfo lpcm(4, 1, 2, 2, 1);
    lpcm.language[0] = 'f';
    lpcm.language[1] = 'r';
    lpcm.code = 1;
    v.titleattr.audio = {AudioAttrInfo(0, 0, 6), lpcm};
    v.ptts = {{PttInfo(1, 1), PttInfo(1, 2)}, {PttInfo(2, 1)}};
    v.pgcisrps = {PgciSrpInfo(1, 1, 0, 0, 0), PgciSrpInfo(1, 2, 1, 2, 0x00FF)};
    // The two PGCs differ in rate, program count, links and still time. The first runs 1 h and 24
    // frames, the highest frame number at 25 per second; the second runs 61 s and 7 frames at 30.
    for (int k = 0; k < 2; ++k) {
        PgcInfo p;
        p.numprograms = 2 - k;
        p.numcells = 2;
        p.framerate = k ? 30 : 25;
        p.numframes = k ? 30 * 61 + 7 : 25 * 3600 + 24;
        p.useroperationcontrol = 0x01000123;
        p.palette[3] = ColorInfo(0x10, 0x80, 0x90);
        p.precommands = {CommandInfo(1, true, 2, false, 3, 4, 5, 6, 7)};
        // The operands 0xFFFF and 0x8001 have their top bit set, so reading them back as signed
        // 16-bit numbers would show.
        p.postcommands = {CommandInfo(3, false, 1, true, 7, 1, 0xFFFF, 0, 0x8001)};
        p.cellcommands = {CommandInfo(2, false, 0, false, 0, 1, 0, 0, 0)};
        p.audiocontrol[1] = 1;
        p.subpicturecontrol[0] = SubpictureControlInfo(0, 1, 2, 3);
        p.programmap = k ? std::vector<unsigned>{1} : std::vector<unsigned>{1, 2};
        p.numentrycell = 1;
        // Any value other than 0 asks the writer for the table. The loader puts the table's offset
        // here instead of 1, and a second write gives the same image from either.
        p.hascmdt = p.haspgmap = p.hascpbit = p.hascposit = 1;
        p.nextpgcn = k ? 0 : 2;
        p.prevpgcn = k ? 1 : 0;
        p.gouppgcn = 1;
        p.stilltime = k ? 255 : 0;
        p.playbackmode = k ? 0x81 : 0;
        for (int c = 0; c < 2; ++c) {
            CellPlaybackInfo cell;
            cell.seamlessplayback = c;
            cell.stcdiscontinuity = !c;
            cell.seamlessanglechange = k;
            cell.stilltime = c * 10;
            cell.commandnumber = c;
            cell.framerate = p.framerate;
            cell.numframes = p.framerate * (c + 1) + 3;
            // The cells start at sectors 0, 50, 100 and 150, and the last VOBU of each begins 20
            // sectors later. These eight numbers are the entries of v.vobus below.
            cell.startcfvobu = u32(100 * k + 50 * c);
            cell.endcfilvu = 0;
            cell.startclvobu = cell.startcfvobu + 20;
            cell.endclvobu = cell.startcfvobu + 49;
            p.cells.push_back(cell);
            // The VOB and cell numbers follow the same order as the title cell address table: VOB
            // k + 1, cell c + 1. Two VOB ids therefore occur, the count the loader is expected to
            // derive.
            p.cellpositions.push_back(CellPositionInfo(k + 1, c + 1));
        }
        v.pgcs.push_back(p);
    }
    // This has to come after the PGC loop, because each language unit takes a copy of the first
    // title PGC as its menu. Each round adds an element with one header and one unit, first for
    // "en" and then for "de".
    for (int unit = 0; unit < 2; ++unit) {
        PgciUtInfo ut;
        PgciLuHdrInfo h(1, unit, 0, 1, 0);
        h.language[0] = unit ? 'd' : 'e';
        h.language[1] = unit ? 'e' : 'n';
        ut.headers.push_back(h);
        ut.units.resize(1);
        ut.units[0].srps = {LuPgciSrpInfo(1, 3, 1, 0, 2)};
        ut.units[0].pgcs = {v.pgcs[0]};
        v.menupgciut.push_back(ut);
    }
    TmapInfo map;
    map.timeunit = 4;
    // The second entry pairs a large sector number with a set discontinuity flag, so the test can
    // see that the two come apart again on loading. The map behind it has no entries, which must
    // survive as well.
    map.entries = {TmapEntryInfo(0, 20), TmapEntryInfo(1, 0x3FFFFFFF)};
    v.tmaps = {map, TmapInfo()};
    v.menucelladdresses = {CellAddressInfo(1, 1, 0, 5), CellAddressInfo(2, 1, 6, 11)};
    v.menuvobus = {0, 6};
    v.celladdresses = {CellAddressInfo(1, 1, 0, 49), CellAddressInfo(1, 2, 50, 99), CellAddressInfo(2, 1, 100, 149),
                       CellAddressInfo(2, 2, 150, 299)};
    v.vobus = {0, 20, 50, 70, 100, 120, 150, 170};
    return v;
}

VmgInfo richVideoManager()
{
    VmgInfo m(0x11, 0xFE, 1, 1, 1, 1, 25);
    // The field holds 32 characters; the writer cuts the rest, and the round trip expects the
    // first 32 back.
    m.providerid = "Morvantix provider id longer than thirty-two";
    m.menuattr.videocompressionmode = 1;
    m.menuattr.audio = {AudioAttrInfo(2, 0, 2)};
    m.vtsattrs.resize(2);
    m.vtsattrs[0].title.aspectRation = 3;
    m.vtsattrs[1].menu.tvsystem = 1;
    // The first-play PGC has commands but neither programs nor cells.
    m.firstplaypgc.hascmdt = 1;
    m.firstplaypgc.framerate = 25;
    m.firstplaypgc.precommands = {CommandInfo(3, false, 0, false, 0, 1, 0, 0, 0),
                                  CommandInfo(1, true, 0, false, 0, 2, 0, 1, 0)};
    // The start sector 999 is a dummy: the writer works out the real one from the menu VOB and the
    // image size, as the round trip checks.
    m.titles = {TitleInfo(0x3C, 1, 3, 0, 1, 1, 999), TitleInfo(0x3C, 1, 2, 0, 1, 2, 999)};
    m.menupgciut = richTitleSet().menupgciut;
    m.menucelladdresses = {CellAddressInfo(1, 1, 0, 24)};
    m.menuvobus = {0, 12};
    return m;
}

}  // namespace

TEST(IfoModel, TitleSetOfTheFixtureWrittenBackTableByTable)
{
    const Bytes original = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_0.IFO");
    VtsInfo model;
    ASSERT_EQ(0, loadVtsInfo(original.data(), int(original.size()), &model));
    EXPECT_EQ(943, model.titlevobsize);  // the title VOB's sectors, from the header
    EXPECT_EQ(0, model.menuvobsize);
    const Bytes rewritten = ifotest::rewriteVts(original);
    ASSERT_FALSE(rewritten.empty());
    const u32 s = u32(rewritten.size() / 2048);
    // The start sectors and end addresses checked below all depend on this count, so a change in
    // the writer's layout shows here first.
    EXPECT_EQ(8u, s);  // the menu cell and VOBU tables the original leaves out are written empty

    // The header differs only in the layout fields the writer derives.
    const std::map<std::size_t, std::pair<int, int>> diff = headerDifferences(original, rewritten);
    for (const auto& d : diff) {
        const std::size_t at = d.first;
        // The three ranges are the last sector of the title set, the last sector of the IFO, and
        // the sector pointers to the VOBs and tables. A difference elsewhere means that an
        // attribute or a header field was lost or altered.
        const bool layout = (at >= 0x0C && at < 0x10) || (at >= 0x1C && at < 0x20) || (at >= 0xC0 && at < 0xE8);
        EXPECT_TRUE(layout) << "header byte " << at << ": " << d.second.first << " became " << d.second.second;
    }
    // The IFO, the 943 VOB sectors and the backup copy of the IFO make 8 + 943 + 8 = 959 sectors,
    // so the last one is number 958.
    EXPECT_EQ(943 + 2 * s - 1, be32(rewritten, 0x0C));  // last sector of the title set
    EXPECT_EQ(s - 1, be32(rewritten, 0x1C));            // last sector of the VTSI
    EXPECT_EQ(0u, be32(original, 0xC0));                // no menu VOB...
    EXPECT_EQ(s, be32(rewritten, 0xC0));                // ...its start is written all the same
    EXPECT_EQ(s, be32(rewritten, 0xC4));                // title VOBs
    // Taking both IFO copies off the total leaves the VOB sectors, which must be equal although
    // the two images differ in length. Without a menu VOB the title VOB pointer equals the IFO's
    // size, so it can stand in for it on the original's side.
    EXPECT_EQ(be32(original, 0x0C) + 1 - 2 * be32(original, 0xC4), be32(rewritten, 0x0C) + 1 - 2 * s);

    expectSameTable(original, rewritten, 0xC8, 4, "VTS_PTT_SRPT");
    expectSameTable(original, rewritten, 0xCC, 4, "VTS_PGCIT");
    expectSameTable(original, rewritten, 0xD4, 4, "VTS_TMAPTI");
    expectSameTable(original, rewritten, 0xE0, 4, "VTS_C_ADT");
    // The VOBU map begins with its end address, so that is found at byte 0; the tables above have
    // a count in front and keep it at byte 4.
    expectSameTable(original, rewritten, 0xE4, 0, "VTS_VOBU_ADMAP");
    EXPECT_EQ(0u, be32(rewritten, 0xD0));  // no menus: no VTSM_PGCI_UT, as in the original
    // An empty cell table is its 8-byte header, so the last byte is 7. The VOBU map's header is
    // the 4-byte end address alone, hence 3.
    expectEmptyTable(original, rewritten, 0xD8, {0, 0, 0, 0, 0, 0, 0, 7}, "VTSM_C_ADT");
    expectEmptyTable(original, rewritten, 0xDC, {0, 0, 0, 3}, "VTSM_VOBU_ADMAP");
}

TEST(IfoModel, VideoManagerOfTheFixtureWrittenBackTableByTable)
{
    const Bytes original = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VIDEO_TS.IFO");
    const Bytes rewritten = ifotest::rewriteVmg(original);
    ASSERT_FALSE(rewritten.empty());
    const u32 s = u32(rewritten.size() / 2048);
    EXPECT_EQ(5u, s);

    const std::map<std::size_t, std::pair<int, int>> diff = headerDifferences(original, rewritten);
    for (const auto& d : diff) {
        const std::size_t at = d.first;
        // The pointer range ends at 0xE0 here, since the video manager's header has no entries in
        // the last two positions the title set uses.
        const bool layout = (at >= 0x0C && at < 0x10) || (at >= 0x1C && at < 0x20) || (at >= 0xC0 && at < 0xE0);
        EXPECT_TRUE(layout) << "header byte " << at << ": " << d.second.first << " became " << d.second.second;
    }
    // The title set follows VIDEO_TS.IFO, VIDEO_TS.VOB (none) and VIDEO_TS.BUP.
    EXPECT_EQ(2 * s - 1, be32(rewritten, 0x0C));
    EXPECT_EQ(s - 1, be32(rewritten, 0x1C));
    EXPECT_EQ(s, be32(rewritten, 0xC0));

    // TT_SRPT differs in the start sectors of the two titles only.
    expectSameTable(original, rewritten, 0xC4, 4, "TT_SRPT", {16, 17, 18, 19, 28, 29, 30, 31});
    const std::size_t tt = std::size_t(be32(rewritten, 0xC4)) * 2048;
    EXPECT_EQ(32u, be32(original, 2048 + 16));
    // Both titles lie in the one title set, so both get the same start: sector 10, right behind
    // the two copies of the IFO.
    EXPECT_EQ(2 * s, be32(rewritten, tt + 16));
    EXPECT_EQ(2 * s, be32(rewritten, tt + 28));
    expectSameTable(original, rewritten, 0xD0, 4, "VTS_ATRT");
    EXPECT_EQ(0u, be32(rewritten, 0xC8));  // no menus: no VMGM_PGCI_UT
    expectEmptyTable(original, rewritten, 0xD8, {0, 0, 0, 0, 0, 0, 0, 7}, "VMGM_C_ADT");
    expectEmptyTable(original, rewritten, 0xDC, {0, 0, 0, 3}, "VMGM_VOBU_ADMAP");
}

// Equal images alone would not show a field that the writer leaves out, since both writes would
// lack it. The single values are therefore compared with the built model too.
TEST(IfoModel, BuiltModelsSurviveWriteLoadAndWrite)
{
    const VtsInfo vts = richTitleSet();
    const Bytes first = ifotest::writeModel(vts);
    ASSERT_FALSE(first.empty());
    VtsInfo loaded;
    ASSERT_EQ(0, loadVtsInfo(first.data(), int(first.size()), &loaded));
    EXPECT_EQ(first, ifotest::writeModel(loaded));
    EXPECT_EQ(vts.menuvobsize, loaded.menuvobsize);
    EXPECT_EQ(vts.titlevobsize, loaded.titlevobsize);
    EXPECT_EQ(2, loaded.numvobs);  // derived from the title cells' VOB ids
    ASSERT_EQ(2u, loaded.pgcs.size());
    EXPECT_EQ(vts.pgcs[1].numframes, loaded.pgcs[1].numframes);
    EXPECT_EQ(30, loaded.pgcs[1].framerate);
    EXPECT_EQ(0xEC, loaded.pgcs[1].hascmdt);  // a present table keeps its offset as flag
    EXPECT_EQ(255, loaded.pgcs[1].stilltime);
    EXPECT_EQ(3, loaded.pgcs[0].subpicturecontrol[0].panscan);
    // A stream slot the model did not set comes back as -1, which keeps it apart from a present
    // stream whose value is 0.
    EXPECT_EQ(-1, loaded.pgcs[0].subpicturecontrol[1].fourbythree);
    EXPECT_EQ(1, loaded.pgcs[0].audiocontrol[1]);
    EXPECT_EQ(-1, loaded.pgcs[0].audiocontrol[0]);
    EXPECT_EQ(0x8001, loaded.pgcs[0].postcommands[0].op3);
    EXPECT_TRUE(loaded.pgcs[0].postcommands[0].dirCmp);
    EXPECT_EQ(1, loaded.titleattr.audio[1].freq);
    EXPECT_EQ(2, loaded.titleattr.resolution);
    EXPECT_EQ(0x81, loaded.titleattr.videoflags);
    ASSERT_EQ(2u, loaded.menupgciut.size());
    EXPECT_EQ('d', loaded.menupgciut[1].headers[0].language[0]);
    ASSERT_EQ(1u, loaded.menupgciut[1].units.size());
    // The menu PGC is a copy of the first title PGC, so its two cells show that menu PGCs are read
    // in full and not by their headers alone.
    EXPECT_EQ(2, loaded.menupgciut[1].units[0].pgcs[0].numcells);
    ASSERT_EQ(2u, loaded.tmaps.size());
    EXPECT_EQ(0x3FFFFFFFu, loaded.tmaps[0].entries[1].sector);
    EXPECT_EQ(1, loaded.tmaps[0].entries[1].discontinuity);
    EXPECT_EQ(2u, loaded.menucelladdresses.size());
    EXPECT_EQ(vts.vobus, loaded.vobus);
    EXPECT_EQ(vts.menuvobus, loaded.menuvobus);

    const VmgInfo vmg = richVideoManager();
    const Bytes image = ifotest::writeModel(vmg);
    ASSERT_FALSE(image.empty());
    VmgInfo back;
    ASSERT_EQ(0, loadVmgInfo(image.data(), int(image.size()), &back));
    EXPECT_EQ(image, ifotest::writeModel(back));
    EXPECT_EQ(0x11, back.version);
    EXPECT_EQ(0xFE, back.region);
    EXPECT_EQ(1, back.numvolumes);
    EXPECT_EQ(1, back.volume);
    EXPECT_EQ(1, back.diskside);
    EXPECT_EQ(1, back.numtitles);
    EXPECT_EQ(vmg.providerid.substr(0, 32), back.providerid);
    EXPECT_EQ(25, back.vobsize);
    ASSERT_EQ(1u, back.menuattr.audio.size());
    EXPECT_EQ(2, back.menuattr.audio[0].codingmode);
    EXPECT_EQ(2u, back.vtsattrs.size());
    EXPECT_EQ(3, back.vtsattrs[0].title.aspectRation);
    ASSERT_EQ(2u, back.titles.size());
    EXPECT_EQ(3, back.titles[0].numparts);
    // The start sector comes back as written: menu VOB sectors + 2 x image sectors.
    EXPECT_EQ(u32(25 + 2 * image.size() / 2048), back.titles[1].startvts);
    EXPECT_EQ(2u, back.firstplaypgc.precommands.size());
    EXPECT_EQ(2u, back.menupgciut.size());
}

TEST(IfoModel, LoaderDecodesTimesMapsChannelsAndMenuUnits)
{
    VtsInfo v(0x11, 0, 0, 10, 1);
    v.pgcisrps = {PgciSrpInfo(1, 1, 0, 0, 0)};
    PgcInfo p;
    p.numprograms = p.numcells = 1;
    p.hascpbit = 1;
    p.cells.resize(1);
    v.pgcs = {p};
    v.titleattr.audio = {AudioAttrInfo(0, 0, 1)};
    // These elements have a header each but no unit. The loader must still deliver one unit per
    // header, without PGCs, so that headers and units can be walked together.
    for (int i = 0; i < 3; ++i) {
        PgciUtInfo ut;
        ut.headers.resize(1);
        v.menupgciut.push_back(ut);
    }
    Bytes image = ifotest::writeModel(v);
    Vtsi views;
    views.parse(image.data(), u32(image.size()));
    const std::size_t pgc = std::size_t(views.pgcs[0].pgc.data() - image.data());
    // The title audio attributes start here, behind the two video bytes at 0x200 and the stream
    // count. The low three bits of an entry's second byte hold the channels less one, so 0x05
    // means 6, where the model was built with 1.
    const std::size_t audio = 0x204;
    image[audio + 1] = 0x05;
    for (u8 code : {0xC0, 0x40}) {
        // The digits are binary-coded decimal: 1 h, 2 min, 3 s and 12 frames, with the rate code
        // in the top two bits of the last byte. Reading 0x12 as plain binary would give 18 frames
        // and fail.
        const u8 time[4] = {0x01, 0x02, 0x03, u8(code | 0x12)};
        std::copy(time, time + 4, image.begin() + pgc + 4);
        VtsInfo loaded;
        ASSERT_EQ(0, loadVtsInfo(image.data(), int(image.size()), &loaded));
        const int rate = code == 0xC0 ? 30 : 25;
        EXPECT_EQ(rate, loaded.pgcs[0].framerate);
        // 1:02:03 is 3723 s, so the totals are 30 * 3723 + 12 = 111702 and 25 * 3723 + 12 = 93087.
        EXPECT_EQ(rate * 3723 + 12, loaded.pgcs[0].numframes);
        EXPECT_EQ(0, loaded.pgcs[0].haspgmap);  // program map offset 0
        EXPECT_TRUE(loaded.pgcs[0].programmap.empty());
        EXPECT_EQ(0, loaded.pgcs[0].numentrycell);
        EXPECT_EQ(6, loaded.titleattr.audio[0].channels);
        ASSERT_EQ(3u, loaded.menupgciut.size());
        for (const PgciUtInfo& ut : loaded.menupgciut) {
            EXPECT_EQ(1u, ut.headers.size());
            ASSERT_EQ(1u, ut.units.size());
            EXPECT_TRUE(ut.units[0].pgcs.empty());
        }
    }
}
