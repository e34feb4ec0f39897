// The IFO writers' layout rules, and the bound of the caller's buffer.
#include "IfoTestUtil.h"

#include "IfoWriter.h"
#include "support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qorv;
using namespace qorv::ifo;
using ifotest::Bytes;

namespace {

u32 be32(const Bytes& b, std::size_t at)
{
    return readBE32(b.data() + at);
}
unsigned be16(const Bytes& b, std::size_t at)
{
    return readBE16(b.data() + at);
}

VtsInfo onePgc(const PgcInfo& p)
{
    VtsInfo v(0x11, 0, 0, 10, 1);
    // The title number 70 is looked up again, beside the entry flag, at the end of
    // ProgramChainLayout.
    v.pgcisrps = {PgciSrpInfo(1, 70, 0, 0, 0)};
    v.pgcs = {p};
    return v;
}

// The start of the first title PGC of a written title set.
std::size_t firstPgc(const Bytes& image)
{
    // 0xCC holds the sector of the chain table. Its first pointer starts at byte 8 and keeps the
    // chain's offset in its second word, counted from the start of the table, so t is added back.
    const std::size_t t = std::size_t(be32(image, 0xCC)) * 2048;
    return t + be32(image, t + 8 + 4);
}

}  // namespace

TEST(IfoWriter, VideoManagerOfOneTitleTakesSixSectors)
{
    VmgInfo m(0x11, 0, 1, 1, 1, 1, 40);
    m.titles = {TitleInfo(0x3C, 1, 1, 0, 1, 1, 0)};
    PgciUtInfo ut;
    ut.headers.push_back(PgciLuHdrInfo(1, 0, 0, 0, 0));
    ut.headers[0].language[0] = 'e';
    ut.headers[0].language[1] = 'n';
    ut.units.resize(1);
    ut.units[0].srps = {LuPgciSrpInfo(1, 2, 0, 0, 0)};
    ut.units[0].pgcs.resize(1);
    m.menupgciut = {ut};
    const Bytes image = ifotest::writeModel(m);
    ASSERT_EQ(6u * 2048, image.size());
    // Tables follow the header in the order of their pointers, one sector each here. A table that
    // is absent gets pointer 0 and takes no sector, so the next one moves up.
    EXPECT_EQ(1u, be32(image, 0xC4));
    EXPECT_EQ(2u, be32(image, 0xC8));
    EXPECT_EQ(0u, be32(image, 0xCC));
    EXPECT_EQ(3u, be32(image, 0xD0));
    EXPECT_EQ(0u, be32(image, 0xD4));
    EXPECT_EQ(4u, be32(image, 0xD8));
    EXPECT_EQ(5u, be32(image, 0xDC));
    EXPECT_EQ(40u + 12, be32(image, 2048 + 8 + 8));  // title set start: menu VOB + 2 x 6 sectors
    // The title set starts at sector 52, so the manager's last sector is 51. The word at 0x1C is
    // the last sector of the IFO alone: 6 - 1 = 5.
    EXPECT_EQ(40u + 12 - 1, be32(image, 0x0C));
    EXPECT_EQ(5u, be32(image, 0x1C));
    // The language unit: code, flags, its table at 16, one PGC pointer.
    EXPECT_EQ(1u, be16(image, 4096));
    EXPECT_EQ('e', image[4096 + 8]);
    EXPECT_EQ(0x80, image[4096 + 11]);
    EXPECT_EQ(16u, be32(image, 4096 + 12));
    EXPECT_EQ(1u, be16(image, 4096 + 16));
    EXPECT_EQ(0x82, image[4096 + 24]);
    EXPECT_EQ(16u, be32(image, 4096 + 28));
    // End addresses are the offset of the last byte, relative to the table they belong to. The
    // unit has 8 header bytes, an 8-byte pointer and a 236-byte chain, so it ends at 251; the
    // outer table adds 16 more and ends at 267.
    EXPECT_EQ(16u + 236 - 1, be32(image, 4096 + 20));         // end address of the unit table
    EXPECT_EQ(16u + 8 + 8 + 236 - 1, be32(image, 4096 + 4));  // end address of the whole table
    // VTS_ATRT is written with a zero record even without a title set.
    EXPECT_EQ(0, image[3 * 2048 + 1]);
    // The record starts at 12 and is 0x308 bytes long, so its own end is 0x307 and the table's end
    // is 12 + 0x308 - 1 = 0x313.
    EXPECT_EQ(0x313u, be32(image, 3 * 2048 + 4));
    EXPECT_EQ(12u, be32(image, 3 * 2048 + 8));
    EXPECT_EQ(0x307u, be32(image, 3 * 2048 + 12));
    // An empty table still has its header, so its end address is the header size less one: 8 - 1
    // here and 4 - 1 for the map.
    EXPECT_EQ(7u, be32(image, 4 * 2048 + 4));  // empty cell address table
    EXPECT_EQ(3u, be32(image, 5 * 2048));      // empty VOBU map
}

TEST(IfoWriter, ProgramChainLayout)
{
    PgcInfo p;
    p.numprograms = 5;
    p.numcells = 1;
    p.haspgmap = p.hascpbit = 1;
    p.cells.resize(1);
    p.cells[0].framerate = 30;
    // 75 seconds and 29 frames must come out as 00 01 15 in BCD, then 0xE9, which is 0xC0 for 30
    // frames per second with 0x29.
    p.cells[0].numframes = 30 * 75 + 29;
    p.framerate = 25;
    // 3723 seconds are 1:02:03. With 12 frames at 25 per second the last byte is 0x40 with 0x12,
    // so 0x52.
    p.numframes = 25 * 3723 + 12;
    const Bytes image = ifotest::writeModel(onePgc(p));
    const std::size_t pgc = firstPgc(image);
    EXPECT_EQ(5, image[pgc + 2]);
    EXPECT_EQ((Bytes{0x01, 0x02, 0x03, 0x52}), Bytes(image.begin() + pgc + 4, image.begin() + pgc + 8));
    EXPECT_EQ(0u, be16(image, pgc + 0xE4));
    EXPECT_EQ(0xECu, be16(image, pgc + 0xE6));
    // No program map was given, so the written one counts up from 1. A zero pads the five entries
    // to an even length, which puts the cell table at 0xEC + 6.
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 0}), Bytes(image.begin() + pgc + 0xEC, image.begin() + pgc + 0xF2));
    EXPECT_EQ(0xECu + 6, be16(image, pgc + 0xE8));
    EXPECT_EQ((Bytes{0x00, 0x01, 0x15, 0xE9}), Bytes(image.begin() + pgc + 0xF2 + 4, image.begin() + pgc + 0xF2 + 8));
    EXPECT_EQ(0u, be16(image, pgc + 0xEA));

    p.numprograms = 100;
    p.programmap.assign(100, 1);
    const Bytes hundred = ifotest::writeModel(onePgc(p));
    EXPECT_EQ(100, hundred[firstPgc(hundred) + 2]);
    const std::size_t t = std::size_t(be32(hundred, 0xCC)) * 2048;
    EXPECT_EQ(0x80 | 70, hundred[t + 8]);  // entry flag and title number 70
}

TEST(IfoWriter, CountsFlagsAndCursor)
{
    VtsInfo v(0x11, 0, 3, 100, 0);
    v.celladdresses = {CellAddressInfo(1, 1, 0, 1), CellAddressInfo(1, 2, 2, 3), CellAddressInfo(2, 1, 4, 5),
                       CellAddressInfo(1, 3, 6, 7)};
    TmapInfo map;
    map.timeunit = 2;
    map.entries = {TmapEntryInfo(1, 0x40000001u)};
    v.tmaps = {map};
    const Bytes image = ifotest::writeModel(v);
    const u32 s = u32(image.size() / 2048);
    // The count goes up when the id differs from the one before. Id 1 coming back after 2 counts
    // again, so the result is 3 although there are two distinct ids.
    EXPECT_EQ(3u, be16(image, std::size_t(be32(image, 0xE0)) * 2048));  // VOB ids 1, 1, 2, 1
    const std::size_t tm = std::size_t(be32(image, 0xD4)) * 2048;
    // The entry's first value becomes the top bit, and the 0x40000000 inside the given sector is
    // masked off.
    EXPECT_EQ(0x80000001u, be32(image, tm + 12 + 4));
    EXPECT_EQ(2, image[tm + 12]);
    // The set is laid out as IFO, 3 menu sectors, 100 title sectors and the backup IFO. With s
    // sectors per IFO the menu VOB starts at s and the title VOB at s + 3.
    EXPECT_EQ(100u + 2 * s + 3 - 1, be32(image, 0x0C));
    EXPECT_EQ(s, be32(image, 0xC0));
    EXPECT_EQ(s + 3, be32(image, 0xC4));
    EXPECT_EQ(2047u, be32(image, 0x80));

    // A last table that ends on a sector boundary leaves the cursor there;
    // otherwise the cursor goes to the next boundary.
    for (std::size_t n : {511u, 510u, 512u}) {
        VtsInfo w(0x11, 0, 0, 0, 0);
        w.vobus.assign(n, 7);
        Bytes buffer(300000, 0);
        ByteCursor cursor(buffer.data());
        const Vtsi parsed = writeVtsi(cursor, w, u32(buffer.size()));
        ASSERT_TRUE(parsed.mat.isValid());
        const std::size_t last = std::size_t(be32(buffer, 0xE4)) * 2048;
        const std::size_t end = last + 4 + 4 * n;
        // 511 entries take 4 + 2044 = 2048 bytes and end on the boundary, 510 stop short of it,
        // and 512 take 2052 and need another sector.
        EXPECT_EQ((end + 2047) / 2048 * 2048, std::size_t(cursor.pos() - buffer.data())) << n;
        EXPECT_EQ(n, parsed.titleVobus().size());
    }
}

TEST(IfoWriter, ImageLargerThanTheBufferIsNotWrittenPastIt)
{
    VtsInfo v(0x11, 0, 0, 100, 1);
    v.vobus.assign(3000, 1);  // a VOBU map of six sectors
    const Bytes whole = ifotest::writeModel(v);
    ASSERT_FALSE(whole.empty());
    for (u32 capacity : {0u, 100u, 2048u, 4096u, u32(whole.size() - 1)}) {
        mvxtest::GuardedBuffer buffer(capacity);
        ByteCursor cursor(buffer.data());
        const Vtsi parsed = writeVtsi(cursor, v, capacity);
        EXPECT_FALSE(parsed.mat.isBound()) << capacity;
        // The cursor moves by the full image size even when the write is refused, so its position
        // tells how large a buffer would do.
        EXPECT_EQ(whole.size(), std::size_t(cursor.pos() - buffer.data())) << capacity;
    }
    VmgInfo m;
    m.menuvobus.assign(3000, 1);
    mvxtest::GuardedBuffer small(8192);
    ByteCursor cursor(small.data());
    EXPECT_FALSE(writeVmgi(cursor, m, 8192).mat.isBound());
    EXPECT_GT(cursor.pos() - small.data(), 8192);
    // A buffer of exactly the image size has to succeed: the bound is inclusive, and one byte less
    // failed above.
    mvxtest::GuardedBuffer exact(whole.size());
    ByteCursor fits(exact.data());
    EXPECT_TRUE(writeVtsi(fits, v, u32(whole.size())).mat.isValid());
    EXPECT_EQ(0, std::memcmp(exact.data(), whole.data(), whole.size()));
}
