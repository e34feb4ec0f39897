// The IFO reader on the dvdauthor fixture (against the libdvdread checker's
// report) and on built images, and its bounds: truncated and damaged
// images parsed from guard-page buffers.
#include "IfoTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "DvdTitleInfo.h"
#include "IfoPrint.h"
#include "IfoReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace qorv;
using namespace qorv::ifo;
using ifotest::Bytes;

namespace {

// The space after the kind keeps "title" from picking up a line that begins with "titles". Lines
// keep the order of the file, which the tests that pair them with a vector by index rely on. A
// file that cannot be opened gives an empty list, not an error.
std::vector<std::string> checkReport(const std::string& kind)
{
    std::ifstream in(mpegdvdtest::fixture("dvd.check").c_str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, kind.size() + 1, kind + " ") == 0)
            lines.push_back(line);
    return lines;
}

// Fields of a record such as "cell 1 2 1 first=..." by position.
int field(const std::string& line, int index)
{
    // Word 0 is the kind itself, so in "cell 1 2 1 first=..." index 2 gives the PGC number 2 and
    // index 3 the cell number 1. Both count from 1, and the callers subtract 1 before indexing.
    std::istringstream in(line);
    std::string word;
    for (int i = 0; i <= index; ++i)
        in >> word;
    return std::atoi(word.c_str());
}

std::string time(unsigned h, unsigned m, unsigned s, unsigned f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "time=%02u:%02u:%02u.%02u", h, m, s, f);
    return buf;
}

// One title PGC with the given cells, each of one VOBU.
PgcInfo titlePgc(int cells, u32 firstSector)
{
    PgcInfo p;
    // One program per cell, and 25 frames for each cell, so the PGC's own frame count is the sum
    // over its cells.
    p.numprograms = p.numcells = cells;
    p.framerate = 25;
    p.numframes = 25 * cells;
    p.hascmdt = 1;
    p.postcommands.push_back(CommandInfo(1, false, 0, false, 0, 1, 0, 0, 0));
    // These flags say which tables the PGC has and must match what is filled in: a test below
    // clears hascmdt and hascposit and then finds both tables gone from the written image.
    p.haspgmap = p.hascpbit = p.hascposit = 1;
    for (int c = 0; c < cells; ++c) {
        CellPlaybackInfo cell;
        cell.framerate = 25;
        cell.numframes = 25;
        // First and last VOBU start at the same sector, which makes the cell a single VOBU of ten
        // sectors. With firstSector 30, cell 0 covers 30 to 39 and cell 1 covers 40 to 49.
        cell.startcfvobu = cell.startclvobu = firstSector + 10 * c;
        cell.endclvobu = firstSector + 10 * c + 9;
        p.cells.push_back(cell);
        p.cellpositions.push_back(CellPositionInfo(1, c + 1));
        p.programmap.push_back(c + 1);
    }
    return p;
}

VtsInfo twoTitleSet()
{
    // The tables agree with each other: 50 title sectors, filled by three cells at 0 to 29 and two
    // at 30 to 49, with a VOBU for each cell. Tests below count on the three and two parts and the
    // five VOBUs.
    VtsInfo v(0x11, 0, 0, 50, 1);
    v.titleattr.videocompressionmode = 1;
    v.titleattr.tvsystem = 1;
    v.ptts = {{PttInfo(1, 1), PttInfo(1, 2), PttInfo(1, 3)}, {PttInfo(2, 1), PttInfo(2, 2)}};
    v.pgcisrps = {PgciSrpInfo(1, 1, 0, 0, 0), PgciSrpInfo(1, 2, 0, 0, 0)};
    v.pgcs = {titlePgc(3, 0), titlePgc(2, 30)};
    for (u32 s = 0; s < 50; s += 10)
        v.vobus.push_back(s);
    TmapInfo map;
    map.timeunit = 1;
    map.entries = {TmapEntryInfo(0, 10), TmapEntryInfo(1, 20)};
    v.tmaps = {map};
    return v;
}

// Every kind of model a reader may meet, so that truncation meets every table.
std::vector<std::pair<std::string, Bytes>> ifoImages()
{
    std::vector<std::pair<std::string, Bytes>> out;
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"})
        out.emplace_back(name, mvxtest::readWholeFile(ifotest::dvdFile(name)));
    VtsInfo v = twoTitleSet();
    PgciUtInfo menus;
    menus.headers.push_back(PgciLuHdrInfo(1, 0, 0, 0, 0));
    menus.units.resize(1);
    menus.units[0].srps.push_back(LuPgciSrpInfo(1, 3, 0, 0, 0));
    menus.units[0].pgcs.push_back(titlePgc(2, 0));
    v.menupgciut = {menus, menus};
    v.menucelladdresses = {CellAddressInfo(1, 1, 0, 9), CellAddressInfo(1, 2, 10, 19)};
    v.menuvobus = {0, 10};
    v.celladdresses = {CellAddressInfo(1, 1, 0, 9)};
    out.emplace_back("built VTS", ifotest::writeModel(v));
    VmgInfo m(0x11, 0, 1, 1, 1, 1, 20);
    m.vtsattrs.resize(1);
    m.titles = {TitleInfo(0x3C, 1, 3, 0, 1, 1, 0)};
    m.menupgciut = {menus};
    m.menucelladdresses = {CellAddressInfo(1, 1, 0, 19)};
    m.menuvobus = {0, 10};
    m.firstplaypgc.hascmdt = 1;
    m.firstplaypgc.precommands.push_back(CommandInfo(1, true, 0, false, 0, 2, 0, 1, 0));
    out.emplace_back("built VMG", ifotest::writeModel(m));
    return out;
}

// Everything a caller does with a parsed image.
void useImage(const Bytes& bytes, std::size_t length)
{
    // The first length bytes go into a guard-page buffer, so a read past the cut faults instead of
    // passing unseen. Both parsers and both loaders get the same bytes whatever kind of image they
    // hold. Nothing is asserted here: the check is that the calls return.
    mvxtest::GuardedBuffer image(bytes.data(), length);
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(length));
    DvdTitleInfo title;
    fillTitleInfo(vtsi, &title);
    VtsInfo vts;
    loadVtsInfo(image.data(), int(length), &vts);
    Vmgi vmgi;
    vmgi.parse(image.data(), u32(length));
    VmgInfo vmg;
    loadVmgInfo(image.data(), int(length), &vmg);
    std::ostringstream dump;
    printVtsInfo(dump, &vts);
    printVmgInfo(dump, &vmg);
}

}  // namespace

// Compares the parsed tables with the checker's report on the same fixture, so the two files have
// to be changed together. Constants such as the table sectors and the five cells are tied to the
// fixture too.
TEST(IfoReader, TitleSetOfTheFixtureAsTheCheckerReportsIt)
{
    const Bytes image = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_0.IFO");
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(image.size()));
    ASSERT_TRUE(vtsi.mat.isValid());
    EXPECT_EQ(1u, vtsi.mat.pttSrptSector());
    EXPECT_EQ(2u, vtsi.mat.pgcitSector());
    // A sector of 0 means the table is absent, and the parser then leaves its view unbound.
    EXPECT_EQ(0u, vtsi.mat.pgciUtSector());
    EXPECT_FALSE(vtsi.menuPgciUt.ut.isBound());

    const std::vector<std::string> vts = checkReport("vts");
    ASSERT_EQ(1u, vts.size());
    EXPECT_EQ(mpegdvdtest::reportValue(vts[0], "titles"), long(vtsi.ptts.size()));
    EXPECT_EQ(mpegdvdtest::reportValue(vts[0], "pgcs"), long(vtsi.pgcs.size()));
    EXPECT_EQ(mpegdvdtest::reportValue(vts[0], "c_adt_cells"), long(vtsi.cellAdrs.size()));

    for (const std::string& line : checkReport("ptt")) {
        // The result is stored unsigned, so a zero number becomes a huge index and is stopped by
        // the bound checks below.
        const unsigned t = field(line, 2) - 1, c = field(line, 3) - 1;
        ASSERT_LT(t, vtsi.ptts.size()) << line;
        ASSERT_LT(c, vtsi.ptts[t].size()) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "pgc"), long(vtsi.ptts[t][c].pgcNumber())) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "pg"), long(vtsi.ptts[t][c].programNumber())) << line;
    }
    for (const std::string& line : checkReport("pgc")) {
        const PgcData& d = vtsi.pgcs.at(field(line, 2) - 1);
        EXPECT_EQ(mpegdvdtest::reportValue(line, "programs"), long(d.pgc.numPrograms())) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "cells"), long(d.cells.size())) << line;
        EXPECT_NE(std::string::npos, line.find(time(d.pgc.playbackHours(), d.pgc.playbackMinutes(),
                                                    d.pgc.playbackSeconds(), d.pgc.playbackFrames())))
            << line;
    }
    const std::vector<std::string> cells = checkReport("cell");
    // Without the fixed count an empty report would let the loop pass with nothing compared.
    ASSERT_EQ(5u, cells.size());
    for (const std::string& line : cells) {
        const CellPlayback& c = vtsi.pgcs.at(field(line, 2) - 1).cells.at(field(line, 3) - 1);
        EXPECT_EQ(mpegdvdtest::reportValue(line, "first"), long(c.firstVobuStart())) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "first_ilvu_end"), long(c.firstIlvuEnd())) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "last_vobu_start"), long(c.lastVobuStart())) << line;
        EXPECT_EQ(mpegdvdtest::reportValue(line, "last"), long(c.lastVobuEnd())) << line;
        EXPECT_NE(std::string::npos,
                  line.find(time(c.playbackHours(), c.playbackMinutes(), c.playbackSeconds(), c.playbackFrames())))
            << line;
    }
    const std::vector<VobuAdr> vobus = vtsi.titleVobus();
    const std::vector<std::string> report = checkReport("vobu");
    ASSERT_EQ(report.size(), vobus.size());
    for (std::size_t i = 0; i < vobus.size(); ++i)
        EXPECT_EQ(mpegdvdtest::reportValue(report[i], "sector"), long(vobus[i].sector())) << report[i];
    // The cell address table agrees with the cells.
    ASSERT_EQ(5u, vtsi.cellAdrs.size());
    EXPECT_EQ(2u, vtsi.cadt.numVobIds());
    // The second cell of the second PGC has to end at the same sector as the last of the five
    // address entries.
    EXPECT_EQ(vtsi.pgcs[1].cells[1].lastVobuEnd(), vtsi.cellAdrs[4].lastSector());
    ASSERT_EQ(2u, vtsi.tmaps.size());
    EXPECT_EQ(3u, vtsi.tmaps[0].entries.size());
}

TEST(IfoReader, VideoManagerOfTheFixtureAsTheCheckerReportsIt)
{
    const Bytes image = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VIDEO_TS.IFO");
    Vmgi vmgi;
    vmgi.parse(image.data(), u32(image.size()));
    ASSERT_TRUE(vmgi.mat.isValid());
    const std::vector<std::string> vmg = checkReport("vmg");
    ASSERT_EQ(1u, vmg.size());
    EXPECT_EQ(mpegdvdtest::reportValue(vmg[0], "titlesets"), long(vmgi.mat.numTitleSets()));
    EXPECT_EQ(mpegdvdtest::reportValue(vmg[0], "titles"), long(vmgi.ttSrps.size()));
    const std::vector<std::string> titles = checkReport("title");
    ASSERT_EQ(titles.size(), vmgi.ttSrps.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const TtSrp& t = vmgi.ttSrps[i];
        EXPECT_EQ(mpegdvdtest::reportValue(titles[i], "start_sector"), long(t.vtsStartSector())) << titles[i];
        EXPECT_EQ(mpegdvdtest::reportValue(titles[i], "vts"), long(t.vtsNumber())) << titles[i];
        EXPECT_EQ(mpegdvdtest::reportValue(titles[i], "ttn"), long(t.vtsTitleNumber())) << titles[i];
        EXPECT_EQ(mpegdvdtest::reportValue(titles[i], "chapters"), long(t.numParts())) << titles[i];
        EXPECT_EQ(mpegdvdtest::reportValue(titles[i], "angles"), long(t.numAngles())) << titles[i];
    }
    // The first-play PGC jumps to title 1; one title set attribute record.
    ASSERT_EQ(1u, vmgi.firstPlayPgc.preCommands.size());
    EXPECT_EQ(0x30u, vmgi.firstPlayPgc.preCommands[0].data()[0]);
    EXPECT_TRUE(vmgi.firstPlayPgc.cells.empty());
    ASSERT_EQ(1u, vmgi.vtsAtrData.size());
    EXPECT_EQ(2u, vmgi.vtsAtrData[0].titleAttributes().numAudioStreams());
    EXPECT_FALSE(vmgi.menuPgciUt.isBound());
    EXPECT_TRUE(vmgi.menuPgcs.empty());
}

// Both kinds of list are read from the same table. The raw list of title 1 runs on through title
// 2, giving 3 + 2 = 5 entries, while the split list stops where title 2 begins, giving 3. Nothing
// follows title 2, so both forms give 2 there. Chapter counts have to be taken from ptts, not from
// pttLists.
TEST(IfoReader, PartOfTitleListsRunToTheTableEndWhileTheSplitListsDoNot)
{
    const Bytes image = ifotest::writeModel(twoTitleSet());
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(image.size()));
    ASSERT_EQ(2u, vtsi.pttLists.size());
    EXPECT_EQ(5u, vtsi.pttLists[0].ptts.size());
    EXPECT_EQ(2u, vtsi.pttLists[1].ptts.size());
    ASSERT_EQ(2u, vtsi.ptts.size());
    EXPECT_EQ(3u, vtsi.ptts[0].size());
    EXPECT_EQ(2u, vtsi.ptts[1].size());
    EXPECT_EQ(2u, vtsi.ptts[1][1].programNumber());
}

TEST(IfoReader, AbsentTablesAndPgcPartsStayEmpty)
{
    VtsInfo v = twoTitleSet();
    // Only the flags are cleared; the command and the positions stay in the model. The writer goes
    // by the flags, so the parsed PGC has neither table.
    v.pgcs[1].hascmdt = 0;
    v.pgcs[1].hascposit = 0;
    Bytes image = ifotest::writeModel(v);
    // Zeroing a sector pointer in the header is enough to make a table absent, even where its
    // bytes are still in the image, as with the time maps.
    writeBE32(image.data() + 0xD4, 0);  // no time maps
    writeBE32(image.data() + 0xD0, 0);  // no menu PGCI units
    writeBE32(image.data() + 0xDC, 0);  // no menu VOBU map
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(image.size()));
    EXPECT_FALSE(vtsi.tmapti.isBound());
    EXPECT_TRUE(vtsi.tmaps.empty());
    EXPECT_FALSE(vtsi.menuPgciUt.ut.isBound());
    EXPECT_FALSE(vtsi.menuVobuAdmap.isBound());
    EXPECT_TRUE(vtsi.menuVobus().empty());
    ASSERT_EQ(2u, vtsi.pgcs.size());
    // The size takes in the parts that are present: 236 bytes of header, 2 of program map and 2
    // cells of 24 bytes make 286. The tables switched off by their flags add nothing.
    const PgcData& p = vtsi.pgcs[1];
    EXPECT_FALSE(p.cmdt.isBound());
    EXPECT_TRUE(p.postCommands.empty());
    EXPECT_FALSE(p.cellPosition.isBound());
    ASSERT_EQ(2u, p.cells.size());
    // Header, program map of two entries, two cells.
    EXPECT_EQ(236u + 2 + 48, p.size);
    EXPECT_EQ(5u, vtsi.titleVobus().size());
}

TEST(IfoReader, VideoManagerMenuUnitsAndTitleSetAttributeCount)
{
    VmgInfo m(0x11, 0, 1, 1, 1, 1, 20);
    m.vtsattrs.resize(1);
    m.vtsattrs[0].title.audio.push_back(AudioAttrInfo(0, 0, 2));
    for (int unit = 0; unit < 2; ++unit) {
        PgciUtInfo u;
        u.headers.push_back(PgciLuHdrInfo(1, 0, 0, 0, 0));
        u.headers[0].language[0] = unit ? 'd' : 'e';
        u.headers[0].language[1] = unit ? 'e' : 'n';
        u.units.resize(1);
        // Unit 0 gets one PGC of one cell; unit 1 gets two, of 1 + 1 + 0 = 2 and 1 + 1 + 1 = 3
        // cells. The differing counts show a PGC that landed in the wrong unit or in the wrong
        // order.
        for (int k = 0; k <= unit; ++k) {
            u.units[0].srps.push_back(LuPgciSrpInfo(1, 2, 0, 0, 0));
            u.units[0].pgcs.push_back(titlePgc(unit + 1 + k, 0));
        }
        m.menupgciut.push_back(u);
    }
    Bytes image = ifotest::writeModel(m);
    Vmgi vmgi;
    vmgi.parse(image.data(), u32(image.size()));
    ASSERT_EQ(2u, vmgi.menuPgcs.size());
    ASSERT_EQ(1u, vmgi.menuPgcs[0].size());
    ASSERT_EQ(2u, vmgi.menuPgcs[1].size());
    EXPECT_EQ(1u, vmgi.menuPgcs[0][0].cells.size());
    EXPECT_EQ(2u, vmgi.menuPgcs[1][0].cells.size());
    EXPECT_EQ(3u, vmgi.menuPgcs[1][1].cells.size());
    ASSERT_EQ(2u, vmgi.menuPgciLus.size());
    EXPECT_EQ('d', char(vmgi.menuPgciLus[1].languageCode()[0]));
    EXPECT_EQ(2u, vmgi.menuLuPgciSrps[1].size());

    // Only the low six bits of the count byte count.
    const u64 atrt = u64(vmgi.mat.vtsAtrtSector()) * 2048;
    // Sets a high bit in the low byte of the record count: 0x41 masked with 0x3F is 1, so the
    // single record must still be found. Without the mask the count would be 65.
    image[atrt + 1] = 0x41;
    Vmgi again;
    again.parse(image.data(), u32(image.size()));
    EXPECT_EQ(1u, again.vtsAtrData.size());
    EXPECT_EQ(1u, again.vtsAtrData[0].titleAttributes().numAudioStreams());
}

// A view can be bound yet not valid, so callers have to test isValid before they trust the header.
// The title set parser goes no further than the header here: the later tables stay unbound and the
// lists empty.
TEST(IfoReader, VideoManagerImageGivenToTheTitleSetParserIsNotRecognised)
{
    const Bytes image = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VIDEO_TS.IFO");
    testing::internal::CaptureStderr();
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(image.size()));
    EXPECT_EQ("nosync\n", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(vtsi.mat.isBound());
    EXPECT_FALSE(vtsi.mat.isValid());
    EXPECT_FALSE(vtsi.titleAttributes.isBound());
    EXPECT_FALSE(vtsi.pttSrpt.isBound());
    EXPECT_TRUE(vtsi.pgcs.empty());
    VtsInfo model;
    // The loader reports an unrecognised image as 1, where the fixture of the right kind gives 0.
    EXPECT_EQ(1, loadVtsInfo(image.data(), int(image.size()), &model));
    EXPECT_TRUE(model.pgcs.empty());
    EXPECT_TRUE(model.vobus.empty());

    // The reverse gives no message.
    const Bytes vts = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_0.IFO");
    testing::internal::CaptureStderr();
    Vmgi vmgi;
    vmgi.parse(vts.data(), u32(vts.size()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(vmgi.mat.isValid());
    EXPECT_TRUE(vmgi.ttSrps.empty());
}

// 4096 bytes are sectors 0 and 1 of 2048 bytes each. Tables in them must parse in full, while a
// pointer to sector 2 or later leaves its table unbound. A table that is cut off is not an error:
// the loader still returns 0 once the header is recognised.
TEST(IfoReader, FixturesTruncatedTo4096BytesGiveOnlyTheTablesThatFit)
{
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
        const Bytes whole = mvxtest::readWholeFile(ifotest::dvdFile(name));
        ASSERT_GT(whole.size(), 4096u) << name;
        mvxtest::GuardedBuffer image(whole.data(), 4096);
        Vmgi vmgi;
        vmgi.parse(image.data(), 4096);
        EXPECT_TRUE(vmgi.mat.isValid()) << name;
        EXPECT_EQ(1u, vmgi.firstPlayPgc.preCommands.size()) << name;  // sector 0
        EXPECT_EQ(2u, vmgi.ttSrps.size()) << name;                    // sector 1
        EXPECT_FALSE(vmgi.vtsAtrt.isBound()) << name;                 // sector 2 is cut off
        EXPECT_TRUE(vmgi.vtsAtrData.empty()) << name;
        VmgInfo model;
        EXPECT_EQ(0, loadVmgInfo(image.data(), 4096, &model)) << name;
        EXPECT_EQ(2u, model.titles.size()) << name;
        EXPECT_TRUE(model.vtsattrs.empty()) << name;
    }
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        const Bytes whole = mvxtest::readWholeFile(ifotest::dvdFile(name));
        ASSERT_GT(whole.size(), 4096u) << name;
        mvxtest::GuardedBuffer image(whole.data(), 4096);
        Vtsi vtsi;
        vtsi.parse(image.data(), 4096);
        EXPECT_TRUE(vtsi.mat.isValid()) << name;
        EXPECT_EQ(2u, vtsi.titleAttributes.numAudioStreams()) << name;
        ASSERT_EQ(2u, vtsi.ptts.size()) << name;  // sector 1
        EXPECT_EQ(3u, vtsi.ptts[0].size()) << name;
        EXPECT_FALSE(vtsi.pgcit.isBound()) << name;  // sectors 2 and later are cut off
        EXPECT_TRUE(vtsi.pgcs.empty()) << name;
        EXPECT_TRUE(vtsi.tmaps.empty()) << name;
        EXPECT_FALSE(vtsi.cadt.isBound()) << name;
        EXPECT_FALSE(vtsi.vobuAdmap.isBound()) << name;
        DvdTitleInfo info;
        EXPECT_EQ(0, fillTitleInfo(vtsi, &info));
        EXPECT_EQ(720, info.width);
        EXPECT_EQ(2u, info.audio.size());
        EXPECT_TRUE(info.pgcs.empty());
        useImage(whole, 4096);
    }
}

TEST(IfoReader, EveryTruncationOfEveryImageStaysInsideIt)
{
    for (const auto& named : ifoImages()) {
        const Bytes& image = named.second;
        ASSERT_FALSE(image.empty()) << named.first;
        // Below 0x400 the cuts are 61 bytes apart and from there on 37; the last wide step goes
        // from 976 to 1037. Both steps are odd, so the cuts drift through the fields instead of
        // keeping one alignment. Length 0 is tried as well.
        for (std::size_t length = 0; length <= image.size(); length += length < 0x400 ? 61 : 37) {
            SCOPED_TRACE(named.first + " cut at " + std::to_string(length));
            useImage(image, length);
        }
        // The steps may jump over the full length, so the uncut image is run on its own.
        useImage(image, image.size());
    }
}

TEST(IfoReader, DamagedPointersCountsAndOffsetsStayInsideTheImage)
{
    const Bytes vts = mvxtest::readWholeFile(ifotest::dvdFile("VTS_01_0.IFO"));
    const Bytes vmg = mvxtest::readWholeFile(ifotest::dvdFile("VIDEO_TS.IFO"));
    ASSERT_FALSE(vts.empty());
    ASSERT_FALSE(vmg.empty());
    // Offsets are bytes from the start of the file, so 0x800 is sector 1 and 0x1000 sector 2. A
    // PGCIT has 8 bytes of header and 8 per search pointer; with two pointers the first PGC starts
    // at 0x1000 + 24 = 0x1018, which puts its cell count at 0x101B and its command table, 0xEC
    // further on, at 0x1104. The entries depend on this layout and must be worked out again if the
    // fixture changes.
    struct Damage {
        const Bytes* image;
        std::size_t offset;
        std::initializer_list<int> bytes;
    } damages[] = {
        {&vts, 0xC8, {0xFF, 0xFF, 0xFF, 0xFF}},    // sector pointer far outside
        {&vts, 0xCC, {0x00, 0x00, 0x00, 0x05}},    // PGCIT pointer onto the VOBU map
        {&vts, 0x800, {0xFF, 0xFF}},               // 65535 title units
        {&vts, 0x804, {0xFF, 0xFF, 0xFF, 0xFF}},   // part-of-title last byte
        {&vts, 0x808, {0xFF, 0xFF, 0xFF, 0xF0}},   // title unit offset
        {&vts, 0x1000, {0xFF, 0xFF}},              // 65535 PGCs
        {&vts, 0x1014, {0x7F, 0xFF, 0xFF, 0xFF}},  // PGC start byte
        {&vts, 0x101B, {0xFF}},                    // 255 cells
        {&vts, 0x1104, {0xFF, 0xFF, 0xFF, 0xFF}},  // command counts
        {&vts, 0x10FC, {0xFF, 0xFF, 0xFF, 0xFF}},  // command table and program map offsets
        {&vts, 0x1800, {0xFF, 0xFF}},              // 65535 time maps
        {&vts, 0x1812, {0xFF, 0xFF}},              // time map entries
        {&vts, 0x2004, {0xFF, 0xFF, 0xFF, 0xFF}},  // cell address last byte
        {&vts, 0x2800, {0xFF, 0xFF, 0xFF, 0xFF}},  // VOBU map last byte
        {&vts, 0x202, {0xFF, 0xFF}},               // audio count above 8
        {&vts, 0x254, {0xFF, 0xFF}},               // sub-picture count above 32
        {&vmg, 0x800, {0xFF, 0xFF}},               // 65535 titles
        {&vmg, 0x1001, {0xFF}},                    // 63 title sets
        {&vmg, 0xC8, {0x00, 0x00, 0x00, 0x01}},    // PGCI_UT pointer onto TT_SRPT
        {&vmg, 0xDC, {0x00, 0x00, 0x00, 0x02}},    // VOBU map onto VTS_ATRT
        {&vmg, 0x4E4, {0xFF, 0xFF}},               // first-play command table offset
    };
    for (const Damage& d : damages) {
        // A fresh copy for each entry, so damages do not add up and the trace names the one offset
        // that was changed.
        Bytes image = *d.image;
        std::size_t at = d.offset;
        for (int b : d.bytes)
            image[at++] = u8(b);
        SCOPED_TRACE("damage at " + std::to_string(d.offset));
        useImage(image, image.size());
        // Parsed again because useImage does not hand back its results. A PGC may be no larger
        // than the image, and the attribute lists stay within 8 and 32 even when the stored counts
        // are 65535.
        Vtsi vtsi;
        vtsi.parse(image.data(), u32(image.size()));
        for (const PgcData& p : vtsi.pgcs)
            EXPECT_LE(p.size, image.size());
        VtsInfo model;
        loadVtsInfo(image.data(), int(image.size()), &model);
        EXPECT_LE(model.titleattr.audio.size(), 8u);
        EXPECT_LE(model.titleattr.subpictures.size(), 32u);
    }
}

TEST(IfoReader, SearchPointersSharingOnePgcDoNotGrowTheModelWithoutBound)
{
    // 65535 search pointers all leading to one PGC of 255 cells, in 1 MB.
    const u32 size = 1000000;
    mvxtest::GuardedBuffer image(size);
    u8* p = image.data();
    std::memcpy(p, "DVDVIDEO-VTS", 12);
    writeBE32(p + 0xCC, 1);
    u8* t = p + 2048;
    writeBE16(t, 0xFFFF);
    // The PGC sits right behind the search pointers, 8 + 8 * 65535 = 524288 bytes into the table,
    // which itself starts at 2048. With its 236-byte header and 255 cells of 24 bytes it ends at
    // 532692, inside the image.
    const u32 pgcAt = 8 + 8 * 0xFFFF;
    for (u32 i = 0; i < 0xFFFF; ++i)
        writeBE32(t + 8 + 8 * i + 4, pgcAt);
    u8* pgc = t + pgcAt;
    pgc[3] = 255;
    // Field 0xE8 holds the offset of the cells from the PGC start; 0xEC places them straight after
    // the 236-byte header.
    writeBE16(pgc + 0xE8, 0xEC);
    Vtsi vtsi;
    vtsi.parse(p, size);
    EXPECT_GT(vtsi.pgcs.size(), 1000u);
    EXPECT_LT(vtsi.pgcs.size(), 0xFFFFu);
    // The pointer list is cut to the same length as the PGC list, so one index still serves both.
    EXPECT_EQ(vtsi.pgcs.size(), vtsi.pgciSrps.size());
    EXPECT_EQ(255u, vtsi.pgcs[0].cells.size());
}

TEST(IfoReader, TablesAfterTheSpentBudgetAreAbsent)
{
    // As above, 65535 search pointers to one PGC use up the parse budget;
    // the cell and VOBU tables behind them are then treated as absent.
    const u32 size = 1000000;
    const u32 pgcAt = 8 + 8 * 0xFFFF;
    // Sector 400 begins at byte 819200, behind the PGC data that ends near 532700 and inside the
    // 1000000 bytes, so the tables there are not missing through truncation.
    const u32 late = 400;  // a sector behind the PGC table
    // Takes the image and the PGC table separately, because the table lies at sector 1 in the
    // title set but 16 bytes further on, inside a language unit, in the video manager.
    auto fill = [&](u8* p, const char* id, u8* t) {
        std::memcpy(p, id, 12);
        writeBE16(t, 0xFFFF);
        for (u32 i = 0; i < 0xFFFF; ++i)
            writeBE32(t + 8 + 8 * i + 4, pgcAt);
        u8* pgc = t + pgcAt;
        pgc[3] = 255;
        writeBE16(pgc + 0xE8, 0xEC);
        for (u32 i = 0; i < 2; ++i)
            writeBE32(p + late * 2048 + 2048 * i + 4, 2047);  // table ends
    };
    {
        mvxtest::GuardedBuffer image(size);
        u8* p = image.data();
        writeBE32(p + 0xCC, 1);     // title PGCs
        writeBE32(p + 0xD4, late);  // time maps
        writeBE32(p + 0xD8, late);  // menu cells
        writeBE32(p + 0xDC, late + 1);
        writeBE32(p + 0xE0, late);  // title cells
        writeBE32(p + 0xE4, late + 1);
        fill(p, "DVDVIDEO-VTS", p + 2048);
        Vtsi vtsi;
        vtsi.parse(p, size);
        // Shows that many PGCs were read before the budget ran out, which gives the absent tables
        // below their meaning.
        EXPECT_GT(vtsi.pgcs.size(), 1000u);
        EXPECT_FALSE(vtsi.cadt.isBound());
        EXPECT_FALSE(vtsi.vobuAdmap.isBound());
        EXPECT_TRUE(vtsi.cellAdrs.empty());
        EXPECT_TRUE(vtsi.titleVobus().empty());
        VtsInfo model;
        loadVtsInfo(p, int(size), &model);
    }
    {
        mvxtest::GuardedBuffer image(size);
        u8* p = image.data();
        writeBE32(p + 0xC8, 1);     // menu PGCI units
        writeBE32(p + 0xD0, late);  // title set attributes
        writeBE32(p + 0xD8, late);  // menu cells
        writeBE32(p + 0xDC, late + 1);
        // The unit table has 8 bytes of header and one 8-byte entry whose last four bytes, at 8 +
        // 4 = 12, hold the start offset. The unit follows at 16 and has the layout of a title PGC
        // table, so fill serves for it as well.
        u8* ut = p + 2048;
        writeBE16(ut, 1);        // one language unit
        writeBE32(ut + 12, 16);  // starting 16 bytes in
        fill(p, "DVDVIDEO-VMG", ut + 16);
        Vmgi vmgi;
        vmgi.parse(p, size);
        ASSERT_EQ(1u, vmgi.menuPgcs.size());
        // The unit keeps the PGCs read before the budget ran out; only what comes after them is
        // dropped.
        EXPECT_GT(vmgi.menuPgcs[0].size(), 1000u);
        EXPECT_FALSE(vmgi.menuCadt.isBound());
        EXPECT_TRUE(vmgi.menuCellAdrs.empty());
        EXPECT_TRUE(vmgi.menuVobus().empty());
        VmgInfo model;
        loadVmgInfo(p, int(size), &model);
    }
}
