// The VOB set stream: positions across members, missing members, seeks
// outside the set, and reads across the parts of a split title VOB.
#include "IfoTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "FileUtil.h"
#include "MultiFileStream.h"

#include <gtest/gtest.h>

using namespace qorv;
using ifotest::Bytes;

TEST(MultiFileStream, MissingMemberCountsAsEmpty)
{
    mpegdvdtest::TempDir dir("ifo_multifile");
    const Bytes joined = mpegdvdtest::pattern(1500);
    const Bytes a(joined.begin(), joined.begin() + 1000), c(joined.begin() + 1000, joined.end());
    ASSERT_EQ(1000, writeFile(dir.file("a.vob"), a.data(), 1000));
    ASSERT_EQ(500, writeFile(dir.file("c.vob"), c.data(), 500));
    MultiFileStream s({dir.file("a.vob"), dir.file("b.vob"), dir.file("c.vob")});
    ASSERT_EQ(3u, s.members().size());
    EXPECT_EQ(1500, s.size());
    EXPECT_EQ(0, s.members()[1].size);
    EXPECT_EQ(1000, s.members()[2].start);
    EXPECT_EQ(0, s.tell());
    EXPECT_FALSE(s.eof());

    Bytes got(1500, 0);
    EXPECT_EQ(0, s.read(got.data(), 0));
    EXPECT_EQ(0, s.tell());
    EXPECT_EQ(1500, s.read(got.data(), 1500));
    EXPECT_EQ(joined, got);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(0, s.read(got.data(), 10));

    EXPECT_EQ(1, s.seek(900));
    Bytes part(300, 0);
    EXPECT_EQ(300, s.read(part.data(), 300));
    EXPECT_EQ(Bytes(joined.begin() + 900, joined.begin() + 1200), part);
    EXPECT_EQ(1200, s.tell());

    // Seeks outside the set keep the position; reads then give nothing
    // until a seek lands inside.
    for (s64 outside : {s64(1500), s64(5000), s64(-1)}) {
        EXPECT_EQ(1, s.seek(outside));
        EXPECT_EQ(1200, s.tell());
        EXPECT_EQ(0, s.read(part.data(), 10));
    }
    EXPECT_EQ(1, s.seek(1000));  // the empty member holds no position: the third file from its start
    EXPECT_EQ(1000, s.tell());
    Bytes rest(600, 0);
    EXPECT_EQ(500, s.read(rest.data(), 600));
    EXPECT_EQ(c, Bytes(rest.begin(), rest.begin() + 500));
    EXPECT_EQ(0, s.close());
    EXPECT_EQ(nullptr, s.members()[0].file);
}

TEST(MultiFileStream, ReadsAcrossTheSplitTitleVob)
{
    const Bytes whole = mvxtest::readWholeFile(ifotest::dvdFile("VTS_01_1.VOB"));
    ASSERT_FALSE(whole.empty());
    MultiFileStream s(
        {ifotest::ifoFixture("split\\VIDEO_TS\\VTS_01_1.VOB"), ifotest::ifoFixture("split\\VIDEO_TS\\VTS_01_2.VOB")});
    ASSERT_EQ(s64(whole.size()), s.size());
    EXPECT_EQ(1000000, s.members()[1].start);

    // One read spanning the boundary, from a position in the first part.
    const s64 from = 1000000 - 3 * 2048 - 5;
    EXPECT_EQ(1, s.seek(from));
    Bytes span(10000, 0);
    ASSERT_EQ(10000, s.read(span.data(), 10000));
    EXPECT_EQ(Bytes(whole.begin() + from, whole.begin() + from + 10000), span);

    // The whole set in the pieces a title reader asks for.
    s.seek(0);
    Bytes all;
    Bytes chunk(65536);
    for (int n; (n = s.read(chunk.data(), int(chunk.size()))) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + n);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(whole, all);

    // Sector-addressed reads as the IFO tables address them.
    const s64 sector = 1000000 / 2048;
    s.seek(sector * 2048);
    Bytes pack(2048);
    ASSERT_EQ(2048, s.read(pack.data(), 2048));
    EXPECT_EQ(Bytes(whole.begin() + sector * 2048, whole.begin() + (sector + 1) * 2048), pack);
}
