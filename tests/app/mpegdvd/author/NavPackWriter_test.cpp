// The navigation pack writer: cell elapsed times, button highlights, the
// rewritten PCI and DSI of each navigation pack, and the packs it refuses
// to write.
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "ByteCursor.h"
#include "NavPackWriter.h"
#include "NavViews.h"
#include "VobScanner.h"

#include <gtest/gtest.h>

#include <cstring>

using authortest::VobBuilder;
using qorv::readBE32;

TEST(CellTime, PicturesAtAFrameRate)
{
    struct Case {
        // At 29.97 fps, 1001 pictures last 33.4 s and the 0.4 s left over is frame 12; counting 30
        // pictures to each second would give 11. A rate of 0 gives a zero time instead of a
        // division by zero.
        int pictures;
        double rate;
        int h, m, s, f;
    } cases[] = {{1000, 25.0, 0, 0, 40, 0},
                 {1001, 29.97, 0, 0, 33, 12},
                 {25 * 3725 + 3, 25.0, 1, 2, 5, 3},
                 {50, 0.0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        const qorv::CellTime t(c.pictures, c.rate);
        EXPECT_EQ(c.h, t.hours) << c.pictures;
        EXPECT_EQ(c.m, t.minutes) << c.pictures;
        EXPECT_EQ(c.s, t.seconds) << c.pictures;
        EXPECT_EQ(c.f, t.frames) << c.pictures;
    }
    qorv::u8 b[4];
    qorv::CellTime(1000, 25.0).write(b, 1);
    // The fields are binary-coded decimal, one byte each for hours, minutes, seconds and frames.
    // The rate code fills the top two bits of the last byte: code 1 with frame 0 is 0x40, code 3
    // with frame 12 is 0xC0 + 0x12 = 0xD2.
    EXPECT_EQ(0x00004040u, readBE32(b));  // 40 s, frame 0, code 01
    qorv::CellTime(1001, 29.97).write(b, 3);
    EXPECT_EQ(0x000033D2u, readBE32(b));  // 33 s, frame 12, code 11
}

TEST(NavPackWriter, TwoButtonHighlight)
{
    qorv::MenuHighlight hl;
    std::vector<qorv::u8> pci(qorv::ifo::Pci::kSize, 0);
    qorv::ifo::Pci view(pci.data());
    qorv::writeHighlight(&hl, view);
    EXPECT_EQ(std::vector<qorv::u8>(pci.size(), 0), pci);  // not enabled: nothing

    hl.enabled = 1;
    hl.buttonCount = 2;
    hl.buttonGroups = 1;
    // Four pairs for each of two groups. The writer separates them: the first values 3, 2, 1, 0
    // become 0x32 0x10, and the second values 7, 7, 7, 0 follow as 0x77 0x70.
    const qorv::s32 set1[16] = {3, 7, 2, 7, 1, 7, 0, 0, 7, 7, 6, 7, 5, 7, 4, 0};
    std::memcpy(hl.colors[0], set1, sizeof set1);
    qorv::s32* b0 = hl.buttons[0];
    b0[qorv::BTN_COLOR_SET] = 1;
    b0[qorv::BTN_X0] = 100;
    b0[qorv::BTN_Y0] = 100;
    b0[qorv::BTN_X1] = 300;
    b0[qorv::BTN_Y1] = 160;
    b0[qorv::BTN_DOWN] = 2;
    b0[qorv::BTN_TITLE] = 1;
    qorv::s32* b1 = hl.buttons[1];
    b1[qorv::BTN_UP] = 1;
    b1[qorv::BTN_PROGRAM] = 2;
    qorv::writeHighlight(&hl, view);

    const qorv::u8* gi = view.hlGi();
    EXPECT_EQ(1, gi[1] & 3);
    // The start time is that of the VOBU in the same PCI, and this PCI is otherwise empty, hence
    // 0.
    EXPECT_EQ(0u, readBE32(gi + 2));
    EXPECT_EQ(0xFFFFFFFFu, readBE32(gi + 6));
    EXPECT_EQ(0xFFFFFFFFu, readBE32(gi + 10));
    EXPECT_EQ(0x10, gi[14]);
    EXPECT_EQ(2, gi[17]);
    EXPECT_EQ(2, gi[18]);
    EXPECT_EQ(1, gi[20]);
    const qorv::u8 colors[8] = {0x32, 0x10, 0x77, 0x70, 0x76, 0x54, 0x77, 0x70};
    EXPECT_EQ(0, std::memcmp(colors, view.buttonColor(0), 8));
    // Colour set 1 takes the top two bits, then come x 100 and 300 as 10-bit numbers with two zero
    // bits between them: 0x46 0x41 0x2C. The y values 100 and 160 are packed the same way with
    // zero top bits: 0x06 0x40 0xA0.
    const qorv::u8 position[6] = {0x46, 0x41, 0x2C, 0x06, 0x40, 0xA0};
    EXPECT_EQ(0, std::memcmp(position, view.button(0), 6));
    EXPECT_EQ(2, view.buttonAdjacency(0)[1]);
    EXPECT_EQ(1, view.buttonAdjacency(1)[0]);
    // Which command a button gets depends on the field that is set: BTN_TITLE gives a jump to that
    // title, BTN_PROGRAM a link to that program.
    const qorv::u8 jump[8] = {0x30, 0x05, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    const qorv::u8 link[8] = {0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(0, std::memcmp(jump, view.button(0) + 10, 8));
    EXPECT_EQ(0, std::memcmp(link, view.button(1) + 10, 8));
    // Entries beyond buttonCount stay zero. An entry is 18 bytes long, its command in the last 8.
    EXPECT_EQ(std::vector<qorv::u8>(18, 0), std::vector<qorv::u8>(view.button(2), view.button(2) + 18));
}

namespace {

// A scanned and rewritten file of VOBUs in one cell.
struct Rewritten {
    // Must be declared before path, since members are initialised in this order and path is made
    // from dir.
    mpegdvdtest::TempDir dir{"navwrite"};
    std::string path;
    qorv::VobScanner scan{nullptr, nullptr, nullptr};
    std::vector<qorv::u8> before, after;
    int result = 0;

    explicit Rewritten(const VobBuilder& b, const qorv::MenuHighlight* hl = nullptr) : path(dir.file("t.vob"))
    {
        // Fatal assertions return from the function and cannot be used in a constructor, so a
        // failure here is recorded and the work goes on. Tests therefore check result before they
        // look at the packs.
        EXPECT_TRUE(b.save(path));
        EXPECT_TRUE(authortest::scanFile(scan, path, {0}));
        before = b.bytes();
        qorv::MenuHighlight none;
        result =
            qorv::writeNavPacks(&scan.result(), hl ? hl : &none, 0, int(scan.result().navPacks.size()), path, nullptr);
        after = mvxtest::readWholeFile(path);
    }
    // Points into after, so it is valid only as long as this object lives.
    const qorv::u8* pack(int n) const { return after.data() + 2048 * n; }
    // The PCI data begins behind the 38 bytes of pack and system headers and a 7-byte packet
    // header; the DSI data likewise begins 7 bytes after offset 1024.
    qorv::ifo::Pci pci(int n) const { return qorv::ifo::Pci(pack(n) + 45); }
    qorv::ifo::Dsi dsi(int n) const { return qorv::ifo::Dsi(pack(n) + 1031); }
};

}  // namespace

TEST(NavPackWriter, OneVobuFile)
{
    VobBuilder b;
    b.vobu("1332", 90000);
    Rewritten w(b);
    ASSERT_EQ(0, w.result);
    ASSERT_EQ(w.before.size(), w.after.size());
    // The pack and system headers and every other pack stay as they were.
    EXPECT_EQ(0, std::memcmp(w.before.data(), w.after.data(), 38));
    EXPECT_EQ(0, std::memcmp(w.before.data() + 2048, w.after.data() + 2048, w.after.size() - 2048));
    const qorv::u8 pciHeader[7] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
    const qorv::u8 dsiHeader[7] = {0, 0, 1, 0xBF, 0x03, 0xFA, 0x01};
    EXPECT_EQ(0, std::memcmp(pciHeader, w.pack(0) + 38, 7));
    EXPECT_EQ(0, std::memcmp(dsiHeader, w.pack(0) + 1024, 7));
    EXPECT_TRUE(qorv::isRewritableNavPack(w.pack(0)));

    const qorv::ifo::Dsi dsi = w.dsi(0);
    // With no other VOBU in the cell there is nothing to point to, which is written as 0x3FFFFFFF.
    // The two outermost entries have the top bit set as well.
    for (unsigned k = 0; k < 42; ++k)
        EXPECT_EQ(k == 0 || k == 41 ? 0xBFFFFFFFu : 0x3FFFFFFFu, dsi.vobuSri(k).value()) << k;
    // The last VOBU of the file ends with the sequence, however short.
    const qorv::ifo::Pci pci = w.pci(0);
    EXPECT_EQ(90000u, pci.vobuStartPtm());
    // Four pictures of 3600 ticks each. As the sequence ends here, its end time equals the end of
    // the VOBU.
    EXPECT_EQ(90000u + 4 * 3600, pci.vobuSeEndPtm());
    EXPECT_EQ(90000u + 4 * 3600, pci.vobuEndPtm());
    // The distance from the navigation pack to the last pack of the VOBU, so 4 for five packs.
    EXPECT_EQ(4u, dsi.vobuEa());
    EXPECT_EQ(1u, dsi.vobIdn());
    EXPECT_EQ(1u, dsi.cellIdn());
    EXPECT_EQ(90000u, dsi.vobVideoStartPtm());
    EXPECT_EQ(90000u + 4 * 3600, dsi.vobVideoEndPtm());
}

TEST(NavPackWriter, SearchPointersTimesAndSyncOfAThreeVobuCell)
{
    VobBuilder b;
    b.vobu("1332", 0);
    b.vobu("1332", 4 * 3600, false);
    // These two packs join the second VOBU and bring it to 7 packs, 5 to 11, so the third VOBU
    // starts at pack 12.
    b.private1(0x80, 100).private1(0x20, 200);
    b.vobu("1332", 8 * 3600, false);
    Rewritten w(b);
    ASSERT_EQ(0, w.result);
    const int middle = 5;
    const qorv::ifo::Dsi dsi = w.dsi(middle);
    const qorv::ifo::Pci pci = w.pci(middle);
    EXPECT_EQ(qorv::u32(middle), dsi.nvPckLbn());
    EXPECT_EQ(qorv::u32(middle), pci.nvPckLbn());
    EXPECT_EQ(qorv::u32(middle * 1000), dsi.nvPckScr());
    EXPECT_EQ(6u, dsi.vobuEa());
    for (unsigned k : {0u, 17u, 18u, 19u, 20u})
        EXPECT_EQ(0x80000007u, dsi.vobuSri(k).value()) << k;  // the next VOBU, 7 packs on
    // Entries up to 20 look forward and those from 21 on look back. The previous VOBU starts at
    // pack 0, 5 packs before this one.
    for (unsigned k : {21u, 22u, 41u})
        EXPECT_EQ(0x80000005u, dsi.vobuSri(k).value()) << k;
    for (unsigned k : {1u, 4u, 15u, 16u, 23u, 24u})
        EXPECT_EQ(0x3FFFFFFFu, dsi.vobuSri(k).value()) << k;
    // 4 pictures into the cell at 25 fps.
    EXPECT_EQ(0x00000044u, readBE32(dsi.data() + 0x1C));
    EXPECT_EQ(0x00000044u, readBE32(pci.data() + 0x18));
    // Shorter than 0.4 s, it still ends where the next VOBU starts.
    EXPECT_EQ(qorv::u32(4 * 3600), pci.vobuStartPtm());
    EXPECT_EQ(qorv::u32(8 * 3600), pci.vobuEndPtm());
    // Zero because the sequence does not end in this VOBU.
    EXPECT_EQ(0u, pci.vobuSeEndPtm());
    // The pack of stream 0x80 comes after the navigation pack and four others, 5 packs on.
    EXPECT_EQ(5u, qorv::readBE16(dsi.audioSync(0)));
    // For stream 0x20 the entry is this fixed value, not a distance, although its pack lies in the
    // VOBU. The first VOBU has no such pack and holds 0.
    EXPECT_EQ(0x7FFFFFFFu, readBE32(dsi.subpictureSync(0)));
    EXPECT_EQ(0u, readBE32(w.dsi(0).subpictureSync(0)));
}

TEST(NavPackWriter, MenuHighlightStartsWithEachVobu)
{
    VobBuilder b;
    b.vobu("1", 20145);
    qorv::MenuHighlight hl;
    hl.enabled = 1;
    hl.buttonCount = 1;
    hl.buttons[0][qorv::BTN_TITLE] = 2;
    Rewritten w(b, &hl);
    ASSERT_EQ(0, w.result);
    // The highlight starts at the VOBU's own start time, here 20145, not at 0.
    EXPECT_EQ(20145u, readBE32(w.pci(0).hlGi() + 2));
    EXPECT_EQ(1, w.pci(0).hlGi()[17]);
    // The button's command begins at byte 10 of its entry and holds the title number in its bytes
    // 4 and 5, hence offset 14.
    EXPECT_EQ(2u, qorv::readBE16(w.pci(0).button(0) + 14));
}

TEST(NavPackWriter, RefusesPositionsBeyondTheFileAndPacksThatAreNotNavigationPacks)
{
    VobBuilder b;
    b.vobu("1332", 0).vobu("13", 4 * 3600, false).vobu("13", 6 * 3600, false);
    mpegdvdtest::TempDir dir("navrefuse");
    const std::string path = dir.file("t.vob");
    ASSERT_TRUE(b.save(path));
    qorv::VobScanner scan(nullptr, nullptr, nullptr);
    ASSERT_TRUE(authortest::scanFile(scan, path, {0}));
    qorv::MenuHighlight none;
    {
        // The file lost its last VOBU: the packs before it are written, the
        // file keeps its length.
        std::vector<qorv::u8> cut(b.bytes().begin(), b.bytes().begin() + 8 * 2048);
        ASSERT_TRUE(mvxtest::readWholeFile(path).size() == b.bytes().size());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(cut.data(), 1, cut.size(), f);
        // Closing flushes the data, so the writer finds the whole file when it opens it by its
        // path.
        std::fclose(f);
        // The result counts the navigation packs written, 2 of the 3 asked for.
        EXPECT_EQ(2, qorv::writeNavPacks(&scan.result(), &none, 0, 3, path, nullptr));
        const std::vector<qorv::u8> after = mvxtest::readWholeFile(path);
        ASSERT_EQ(cut.size(), after.size());
        EXPECT_EQ(0x80000005u, readBE32(after.data() + 1031 + 0xEA));
        // The second navigation pack was rewritten too: its DSI holds its own position, pack 5.
        EXPECT_EQ(5u, readBE32(after.data() + 5 * 2048 + 1031 + 4));
    }
    {
        // Pack 5 is a video pack now: it is not written over, nor is anything after it.
        std::vector<qorv::u8> changed = b.bytes();
        // The scan still takes pack 5 for a navigation pack, so only a look at the pack itself can
        // stop the writer.
        std::memcpy(changed.data() + 5 * 2048, b.bytes().data() + 1 * 2048, 2048);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(changed.data(), 1, changed.size(), f);
        std::fclose(f);
        EXPECT_EQ(1, qorv::writeNavPacks(&scan.result(), &none, 0, 3, path, nullptr));
        const std::vector<qorv::u8> after = mvxtest::readWholeFile(path);
        // Everything from pack 1 on is unchanged, the intact navigation pack at 8 included; only
        // pack 0, written before the stop, differs.
        EXPECT_EQ(0, std::memcmp(changed.data() + 2048, after.data() + 2048, changed.size() - 2048));
        EXPECT_NE(0, std::memcmp(changed.data(), after.data(), 2048));
    }
    // A missing file is not created.
    EXPECT_EQ(-1, qorv::writeNavPacks(&scan.result(), &none, 0, 3, dir.file("missing.vob"), nullptr));
    EXPECT_FALSE(mpegdvdtest::fileExists(dir.file("missing.vob")));
    // Nothing to do without records.
    const qorv::VobScan empty;
    // The same missing path gives 0 here and not -1, because an empty scan leaves nothing to write
    // even though three records are asked for.
    EXPECT_EQ(0, qorv::writeNavPacks(&empty, &none, 0, 3, dir.file("missing.vob"), nullptr));
}
