// The DVD title reader: ranges and bytes of every PGC and cell against the
// libdvdread checker and the joined title VOBs, read counts at the end of a
// range, the selection messages, a missing title-set file, lower-case
// names and damaged information files.
#include "CopyTestUtil.h"

#include <ByteCursor.h>
#include <DvdTitleReader.h>
#include <IfoWriter.h>

#include <GuardedBuffer.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <fstream>
#include <algorithm>
#include <random>

using namespace qorv;
using copytest::Log;

namespace {

// Reads from the reader's current position until a call returns zero or less. The closing call's
// result goes into counts as well, so a range read in 32 pieces gives 33 entries.
std::vector<u8> ReadAll(DvdTitleReader& r, int request = 65536, std::vector<int>* counts = nullptr)
{
    std::vector<u8> out;
    std::vector<u8> buf(static_cast<size_t>(request));
    for (;;) {
        const int n = r.read(buf.data(), request);
        if (counts)
            counts->push_back(n);
        if (n <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

void WriteBytes(const std::string& path, const std::vector<u8>& bytes)
{
    // Text mode would write each line feed byte as two bytes on Windows and shift every sector
    // after it.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A folder whose title set 1 has two PGCs, of sectors 0 to 999 and 0 to
// 31 (or, with cells given, a first PGC of those cells): the fixture's
// information files with their chains replaced.
std::string SyntheticFolder(const std::vector<std::pair<u32, u32>>& cells = {})
{
    const std::string dir = copytest::outputFolder(cells.empty() ? "synthetic" : "synthetic_cells");
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string src = copytest::folder("dvd2");
    CopyFileA((src + "\\VIDEO_TS.IFO").c_str(), (dir + "\\VIDEO_TS.IFO").c_str(), FALSE);
    const std::vector<std::uint8_t> original = mvxtest::readWholeFile(src + "\\VTS_01_0.IFO");
    ifo::VtsInfo vts;
    ifo::loadVtsInfo(original.data(), int(original.size()), &vts);
    // Starts from a real chain of the fixture, so that the fields not set below keep values read
    // from a disc.
    ifo::PgcInfo first = vts.pgcs.at(0);
    first.cells.resize(1);
    first.cells[0].startcfvobu = 0;
    first.cells[0].startclvobu = 0;
    first.cells[0].endclvobu = 999;
    first.numcells = first.numprograms = 1;
    first.programmap = {1};
    first.cellpositions.resize(1);
    // Copied after the cut to one cell. Sectors 0 to 31 make 65536 bytes, exactly one request of
    // ReadAll's default size.
    ifo::PgcInfo second = first;
    second.cells[0].endclvobu = 31;
    if (!cells.empty()) {
        const ifo::CellPlaybackInfo model = first.cells[0];
        first.cells.clear();
        first.cellpositions.clear();
        first.programmap.clear();
        for (const auto& c : cells) {
            ifo::CellPlaybackInfo cell = model;
            // The cell is a single unit: its first and last VOBU start at the same sector, and
            // c.second is its inclusive last sector.
            cell.startcfvobu = cell.startclvobu = c.first;
            cell.endclvobu = c.second;
            first.cells.push_back(cell);
            first.cellpositions.emplace_back(1, int(first.cells.size()));
            // Program map entries are cell numbers counted from 1, so here each cell begins a
            // program of its own.
            first.programmap.push_back(unsigned(first.cells.size()));
        }
        first.numcells = first.numprograms = int(cells.size());
    }
    vts.pgcs = {first, second};
    // Keeps one search pointer for each of the two chains, whatever number the fixture had; an
    // added one is a copy of the first.
    vts.pgcisrps.resize(2, vts.pgcisrps.at(0));
    std::vector<u8> image(1000000);
    ByteCursor cursor(image.data());
    ifo::writeVtsi(cursor, vts, u32(image.size()));
    // The image is larger than needed, so the file takes just the bytes up to where the cursor
    // stopped.
    WriteBytes(dir + "\\VTS_01_0.IFO", std::vector<u8>(image.data(), cursor.pos()));
    std::vector<u8> vob(1000 * 2048);
    // The value rises by 7 a sector: sector 1 starts with 7, sector 600 with 4200 modulo 256,
    // which is 104. The pattern repeats after 256 sectors, so a test range shifted by that
    // distance would look the same.
    for (size_t i = 0; i < vob.size(); ++i)
        vob[i] = u8(i * 7 / 2048);
    WriteBytes(dir + "\\VTS_01_1.VOB", vob);
    return dir;
}

}  // namespace

TEST(DvdTitleReader, RangesAndBytesFollowTheCells)
{
    for (const char* name : {"dvd2", "dvd2split"}) {
        SCOPED_TRACE(name);
        // Both folders are held against one report, so they must give the same sector numbers and
        // bytes.
        const auto cells = copytest::checkerCells("dvd2.check");
        // Without this, a report that gave no records would leave the loops below with nothing to
        // compare.
        ASSERT_EQ(cells.size(), 4u);
        for (int vts : {1, 2}) {
            const std::vector<u8> vobs = copytest::titleVobs(copytest::folder(name), vts);
            DvdTitleReader r;
            ASSERT_EQ(r.load(copytest::folder(name)), 0);
            ASSERT_EQ(r.openVobs(vts, 1), 0);
            for (const auto& entry : cells) {
                if (entry.first.first != vts)
                    continue;
                const int pgc = entry.first.second;
                const auto& list = entry.second;
                // The report counts PGCs from 1, setPgc from 0.
                ASSERT_EQ(r.setPgc(pgc - 1), 0) << pgc;
                EXPECT_EQ(r.startSector(), list.front().first);
                // endSector is one past the last sector, while the report's last is inclusive.
                // Cells ending at sector 942 give 943.
                EXPECT_EQ(r.endSector(), list.back().second + 1);
                // One slice from the first cell to the last serves as the expected bytes because
                // these cells lie on the disc in play order without gaps. The next test covers
                // cells that do not.
                const size_t from = size_t(list.front().first) * 2048, to = size_t(list.back().second + 1) * 2048;
                ASSERT_LE(to, vobs.size());
                EXPECT_EQ(r.size(), s64(to - from)) << "a range from sector 0 counts as a range";
                const std::vector<u8> got = ReadAll(r);
                EXPECT_TRUE(got == std::vector<u8>(vobs.begin() + long(from), vobs.begin() + long(to)))
                    << "vts " << vts << " pgc " << pgc;
                for (size_t c = 0; c < list.size(); ++c) {
                    // Narrows the range to one cell of the chosen PGC and goes to its start, so
                    // ReadAll needs no seek although the reader stood at the end.
                    ASSERT_EQ(r.setCell(int(c)), 0);
                    const size_t cf = size_t(list[c].first) * 2048, ct = size_t(list[c].second + 1) * 2048;
                    EXPECT_TRUE(ReadAll(r) == std::vector<u8>(vobs.begin() + long(cf), vobs.begin() + long(ct)))
                        << "vts " << vts << " pgc " << pgc << " cell " << c;
                }
            }
        }
    }
}

TEST(DvdTitleReader, APgcDeliversItsCellsInPlayOrderAndNothingBetween)
{
    // Cells played from sector 600, then from the start, and a run of two
    // cells that follow each other; sectors 200 to 599 belong to none.
    const std::string dir = SyntheticFolder({{600, 799}, {0, 99}, {100, 199}});
    const std::vector<u8> vob = mvxtest::readWholeFile(dir + "\\VTS_01_1.VOB");
    // Play order puts the 200 sectors from 600 first, then sectors 0 to 199 of the two adjoining
    // cells: 400 sectors or 819200 bytes in all.
    std::vector<u8> want(vob.begin() + 600 * 2048, vob.begin() + 800 * 2048);
    want.insert(want.end(), vob.begin(), vob.begin() + 200 * 2048);
    DvdTitleReader r;
    ASSERT_EQ(r.load(dir), 0);
    r.openVobs(1, 1);
    ASSERT_EQ(r.setPgc(0), 0);
    EXPECT_EQ(r.size(), s64(want.size()));
    // The jump between the runs lies at byte 409600, inside a request for both sizes: 1600 bytes
    // into the 137th request of 3000, and a quarter into the seventh of 65536.
    for (int request : {65536, 3000}) {
        SCOPED_TRACE(request);
        // The pass before leaves the position at the end, so each one has to rewind.
        r.seek(0);
        EXPECT_TRUE(ReadAll(r, request) == want);
        EXPECT_TRUE(r.eof());
        EXPECT_EQ(r.tell(), s64(want.size()));
    }
    // A position in the second run reads on from there.
    r.seek(250 * 2048);
    // Positions count delivered bytes, not disc sectors: sector 250 of the title is 50 sectors
    // into the second run, which is sector 50 on the disc.
    EXPECT_EQ(r.tell(), 250 * 2048);
    EXPECT_TRUE(ReadAll(r) == std::vector<u8>(want.begin() + 250 * 2048, want.end()));
    // The audio filter reads the same runs.
    r.setAudioFilter(2, 0);
    r.seek(0);
    // The pattern bytes are not real packs, so this looks at whole sectors and not at content.
    EXPECT_EQ(ReadAll(r).size() % 2048, 0u);
}

// A pack the audio filter drops (here every audio pack: there is no AC-3
// stream 7, and that choice drops all MPEG audio) arrives as a padding pack
// under its own pack header, so that sizes and positions stay the
// unfiltered title's.
TEST(DvdTitleReader, TheAudioFilterPadsTheDroppedPacksInPlace)
{
    DvdTitleReader r;
    ASSERT_EQ(r.load(copytest::folder("dvd2")), 0);
    r.openVobs(1, 1);
    ASSERT_EQ(r.setPgc(0), 0);
    const std::vector<u8> want = ReadAll(r);
    r.setAudioFilter(0, 7);
    // Dividing before multiplying rounds the middle down to a pack start; a title of 633 sectors
    // would start at sector 316.
    for (s64 start : {s64(0), s64(want.size() / 2048 / 2 * 2048)}) {
        SCOPED_TRACE(start);
        r.seek(start);
        EXPECT_EQ(r.tell(), start);
        // Requests of 3000 bytes end inside packs, so a padded pack has to stay the same when two
        // reads deliver its halves.
        const std::vector<u8> filtered = ReadAll(r, 3000);
        ASSERT_EQ(filtered.size(), want.size() - size_t(start));
        EXPECT_EQ(r.tell(), s64(want.size()));
        int padded = 0;
        for (size_t at = 0; at < filtered.size(); at += 2048) {
            const u8* source = want.data() + start + at;
            const u8* got = filtered.data() + at;
            // An unchanged pack was not dropped; the checks below are for replaced ones.
            if (std::equal(source, source + 2048, got))
                continue;
            ++padded;
            // An MPEG-2 pack header is 14 bytes plus the stuffing bytes counted in the low three
            // bits of byte 13.
            const size_t header = 14 + (source[13] & 7);
            EXPECT_TRUE(std::equal(source, source + header, got)) << "pack " << at / 2048;
            // After the three bytes of the start code prefix comes the stream id, and 0xBE is the
            // padding stream.
            EXPECT_EQ(got[header + 3], 0xBE) << "pack " << at / 2048;
            // The packet length leaves out the six bytes up to and including itself. With a header
            // of 14 bytes it is 2028, and 2028 + 14 + 6 fills the sector.
            EXPECT_EQ(size_t(got[header + 4] << 8 | got[header + 5]) + header + 6, 2048u);
        }
        EXPECT_GT(padded, 0) << "the title has audio packs to drop";
    }
}

TEST(DvdTitleReader, ReadCountsAtTheEndOfARange)
{
    const std::string dir = SyntheticFolder();
    Log::lines.clear();
    DvdTitleReader r(&Log::record);
    ASSERT_EQ(r.load(dir), 0);
    r.openVobs(1, 1);
    ASSERT_EQ(r.setPgc(0), 0) << (Log::lines.empty() ? "" : Log::lines.back().second) << " sets "
                              << r.titleSets().size();
    EXPECT_EQ(r.size(), 1000 * 2048);
    std::vector<int> counts;
    ReadAll(r, 65536, &counts);
    // 2048000 bytes are 31 full requests and 16384 bytes more, then the call that returns 0.
    ASSERT_EQ(counts.size(), 33u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(counts[size_t(i)], 65536);
    EXPECT_EQ(counts[31], 16384);
    EXPECT_EQ(counts[32], 0);
    ASSERT_EQ(r.setPgc(1), 0);
    counts.clear();
    ReadAll(r, 65536, &counts);
    // A range that ends exactly with a request gives no sign of it in that read; the end shows in
    // the next call's 0. It also shows that setPgc leaves the finished range behind.
    EXPECT_EQ(counts, (std::vector<int>{65536, 0}));
}

TEST(DvdTitleReader, SelectionMessages)
{
    Log::lines.clear();
    DvdTitleReader r(&Log::record);
    // Has to come before the first openVobs: with no title set chosen the result is -1, while a
    // choice that does not exist gives 1.
    EXPECT_EQ(r.setPgc(0), -1);
    EXPECT_TRUE(Log::has(1, "vts not set."));
    EXPECT_EQ(r.load(copytest::outputFolder("no-such-folder")), 1);
    EXPECT_TRUE(Log::has(0, "no vmgi found"));
    ASSERT_EQ(r.load(copytest::folder("dvd2")), 0);
    r.openVobs(0, 0);
    // openVobs's own result is not looked at; the refusal and its message are expected from
    // setPgc.
    EXPECT_EQ(r.setPgc(0), 1);
    EXPECT_TRUE(Log::has(1, "title 0 unknown."));
    r.openVobs(3, 1);
    EXPECT_EQ(r.setPgc(0), 1);
    EXPECT_TRUE(Log::has(1, "title 3 does not exist."));
    r.openVobs(2, 1);
    // Title set 2 has three PGCs, 0 to 2, so 3 is the first number past the end.
    EXPECT_EQ(r.setPgc(3), 1);
    EXPECT_TRUE(Log::has(1, "pgc 3 does not exist."));
    ASSERT_EQ(r.setPgc(1), 0);
    // The message gives the inclusive last sector: cells of 66, 93 and 151 sectors from 633 on end
    // at 942, where endSector would say 943.
    EXPECT_TRUE(Log::has(2, "startblock 633, endblock 942"));
    EXPECT_EQ(r.setCell(3), 1);
    EXPECT_TRUE(Log::has(1, "cellnum 3 does not exist."));
    EXPECT_EQ(r.setPgcCell(5, 0), 1);
    EXPECT_EQ(r.setPgcCell(2, 0), 0);
    // PGC 2 begins right behind PGC 1, so 943 shows that the refused choice before it did no harm.
    EXPECT_EQ(r.startSector(), 943);
}

TEST(DvdTitleReader, AMissingTitleSetFileKeepsItsSlot)
{
    const std::string dir = copytest::outputFolder("no-vts1");
    copytest::copyTree(copytest::folder("dvd2"), dir);
    DeleteFileA((dir + "\\VTS_01_0.IFO").c_str());
    // The BUP is the disc's backup copy of the IFO, so both have to go for the title set to be
    // missing.
    DeleteFileA((dir + "\\VTS_01_0.BUP").c_str());
    Log::lines.clear();
    DvdTitleReader r(&Log::record);
    // One missing title set does not fail the load; it shows when that set is selected.
    ASSERT_EQ(r.load(dir), 0);
    r.openVobs(1, 1);
    EXPECT_EQ(r.setPgc(0), 1);
    EXPECT_TRUE(Log::has(1, "title 1 does not exist."));
    // Title set 2 still reads its own sectors, not a neighbour's.
    r.openVobs(2, 1);
    // If the sets found were simply put one after another, set 2 would move into the place of set
    // 1. The same sectors as in the complete folder show that it did not.
    ASSERT_EQ(r.setPgc(1), 0);
    EXPECT_EQ(r.startSector(), 633);
    EXPECT_EQ(r.endSector(), 943);
    const std::vector<u8> vobs = copytest::titleVobs(dir, 2);
    EXPECT_TRUE(ReadAll(r) == std::vector<u8>(vobs.begin() + 633 * 2048, vobs.begin() + 943 * 2048));
}

TEST(DvdTitleReader, LowerCaseNames)
{
    // Wine finds files whatever their case, so the folder's names come
    // through a reader that knows only lower-case ones.
    const std::string dir = copytest::folder("dvd2");
    std::vector<std::string> asked;
    DvdTitleReader r;
    r.setFileReader([&](const std::string& path, u8* buffer, int maximum) {
        // Noted before the case check, so refused names are in the list too.
        asked.push_back(path);
        // Just the file name is checked, because the folder path itself contains upper-case
        // letters.
        const std::string leaf = path.substr(path.find_last_of("/\\") + 1);
        for (char ch : leaf)
            if (std::isupper(static_cast<unsigned char>(ch)))
                return 0;
        std::string upper = leaf;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        const std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(dir + "\\" + upper);
        // The reader's buffer holds maximum bytes, so a longer file is cut to that; the returned
        // count tells how many were filled, and 0 stands for a file that is not there.
        const int n = int(std::min<size_t>(bytes.size(), size_t(maximum)));
        std::copy(bytes.begin(), bytes.begin() + n, buffer);
        return n;
    });
    ASSERT_EQ(r.load(dir), 0);
    EXPECT_FALSE(r.upperCase());
    ASSERT_EQ(r.titleSets().size(), 2u);
    // The names are compared as whole paths, so the slash that joins folder and file is part of
    // what is expected.
    EXPECT_NE(std::find(asked.begin(), asked.end(), dir + "/video_ts.ifo"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), dir + "/vts_02_0.ifo"), asked.end());
    r.openVobs(2, 1);
    ASSERT_EQ(r.setPgc(0), 0);
    EXPECT_EQ(r.size(), 633 * 2048);
}

TEST(DvdTitleReader, DamagedInformationFilesLoadWithoutAFault)
{
    const std::string dir = copytest::folder("dvd2");
    // A fixed seed gives the same cuts in every run, so a failure can be repeated.
    std::mt19937 random(20261219);
    for (const char* name : {"VIDEO_TS.IFO", "VTS_02_0.IFO"}) {
        const std::vector<std::uint8_t> whole = mvxtest::readWholeFile(dir + "\\" + name);
        ASSERT_FALSE(whole.empty());
        const bool vmg = name[1] == 'I';
        for (int k = 0; k < 200; ++k) {
            // Runs from 0 to the whole size, so an empty file and a complete one can both come up.
            const size_t length = random() % (whole.size() + 1);
            mvxtest::GuardedBuffer buffer(whole.data(), length);
            if (vmg) {
                ifo::VmgInfo model;
                // The result is ignored, since a cut file may load or be refused; what counts is
                // that the call returns.
                ifo::loadVmgInfo(buffer.data(), buffer.length(), &model);
            } else {
                ifo::VtsInfo model;
                ifo::loadVtsInfo(buffer.data(), buffer.length(), &model);
            }
        }
    }
    // Through the reader too: every truncation of every file loads or is refused.
    for (int k = 0; k < 40; ++k) {
        // One cut of 0 to 5999 bytes holds for every file of a round; a shorter file stays whole.
        const size_t cut = random() % 6000;
        DvdTitleReader r;
        r.setFileReader([&](const std::string& path, u8* buffer, int maximum) {
            std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(path);
            bytes.resize(std::min(bytes.size(), cut));
            const int n = int(std::min<size_t>(bytes.size(), size_t(maximum)));
            std::copy(bytes.begin(), bytes.begin() + n, buffer);
            return n;
        });
        // The calls go on even when load refuses the folder, so selecting in an empty or
        // half-filled reader is tried as well.
        r.load(dir);
        r.openVobs(2, 1);
        r.setPgc(1);
        r.setCell(1);
    }
}
