// Sub-picture units: the blend rule, DVD control data and run codes, CVD
// and SVCD units and their placement, and every unit cut short parsed and
// drawn from buffers that end at guard pages.
#include <gtest/gtest.h>

#include <CvdSubpictureDecoder.h>
#include <DvdSubpictureDecoder.h>
#include <SubpictureInputPin.h>
#include <SvcdSubpictureDecoder.h>

#include "SubpictureBuilders.h"

using namespace subpic;
using mvxtest::GuardedBuffer;

namespace {

const SubpictureColour* Defaults()
{
    return SubpictureInputPin::DefaultSubpictureColours;
}

template <class Unit> void ParseAndBlend(const std::vector<uint8_t>& bytes, Picture& picture, Unit& unit)
{
    GuardedBuffer held(bytes);
    ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
    unit.Blend(held.data(), held.size(), picture.planes(), picture.pitch(), picture.height(), Defaults());
}

}  // namespace

TEST(SubpictureBlend, BlendPixelTable)
{
    const struct {
        int v, c, k, expected;
    } cases[] = {{16, 235, 15, 222},
                 {200, 0, 8, 100},
                 {200, 0, 0, 200},
                 {0, 255, 15, 240},
                 {255, 0, 15, 16},
                 // The shift floors: a difference of -1 still moves the sample by 1.
                 {100, 101, 1, 101},
                 {101, 100, 1, 101}};
    for (const auto& c : cases)
        EXPECT_EQ(BlendPixel(c.v, c.c, c.k), c.expected) << c.v << " " << c.c << " " << c.k;
}

TEST(DvdSubpicture, OneSelfPointingSequenceLeavesTheStopOpen)
{
    const auto bytes = DvdUnit(Nibbles("0000"), Nibbles("0000"), {0, 719, 10, 29}, 0x12, 0x34);
    DvdSubpictureDecoder unit;
    unit.start = 1000;
    unit.stop = OpenStopTime;
    GuardedBuffer held(bytes);
    ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
    EXPECT_EQ(unit.stop, OpenStopTime);
    EXPECT_EQ(unit.StartX, 0);
    EXPECT_EQ(unit.StopX, 720);
    EXPECT_EQ(unit.StartY, 10);
    EXPECT_EQ(unit.StopY, 30);
    EXPECT_EQ(unit.fieldOffset[0], 4);
    EXPECT_EQ(unit.fieldOffset[1], 6);
    EXPECT_EQ(unit.ColCon[2], 0x12);
    EXPECT_EQ(unit.ColCon[3], 0x34);
    // The same bytes parse the same way again.
    EXPECT_TRUE(unit.ParseControl(held.data(), held.size()));
    EXPECT_EQ(unit.StopX, 720);
}

TEST(DvdSubpicture, SecondSequenceStopsTheUnit)
{
    const auto bytes = DvdUnit(Nibbles("0000"), Nibbles("0000"), {0, 9, 0, 1}, 0, 0xF0, 200);
    DvdSubpictureDecoder unit;
    unit.start = 5000000;
    unit.stop = OpenStopTime;
    GuardedBuffer held(bytes);
    ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
    EXPECT_EQ(unit.stop, 5000000 + 22755328);
}

TEST(DvdSubpicture, CommandSevenEndsItsSequenceOnly)
{
    // First sequence: 0x07, then an area command that must not be read;
    // the second sequence sets another area.
    std::vector<uint8_t> u = {0, 0, 0, 4};
    const uint8_t first[] = {0, 0, 0, 19, 0x07, 0x05, 0, 0, 9, 0, 0, 9, 0xFF, 0xFF, 0xFF};
    const uint8_t second[] = {0, 0, 0, 19, 0x05, 0x01, 0x00, 0x31, 0x02, 0x00, 0x29, 0xFF};
    u.insert(u.end(), first, first + sizeof first);
    u.insert(u.end(), second, second + sizeof second);
    u[1] = uint8_t(u.size());
    DvdSubpictureDecoder unit;
    GuardedBuffer held(u);
    ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
    EXPECT_EQ(unit.StartX, 16);
    EXPECT_EQ(unit.StopX, 50);
    EXPECT_EQ(unit.StartY, 32);
    EXPECT_EQ(unit.StopY, 42);
}

TEST(DvdSubpicture, InconsistentSizesFail)
{
    auto bytes = DvdUnit(Nibbles("0000"), Nibbles("0000"), {0, 9, 0, 1}, 0, 0xF0);
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {{"size past the data", 1, uint8_t(bytes.size() + 1)},
                 {"first sequence past the size", 3, uint8_t(bytes.size() + 1)},
                 {"next sequence past the size", 11, uint8_t(bytes.size() + 1)},
                 {"next sequence before the first", 11, 7}};
    for (const auto& c : cases) {
        auto damaged = bytes;
        damaged[c.at] = c.value;
        DvdSubpictureDecoder unit;
        GuardedBuffer held(damaged);
        EXPECT_FALSE(unit.ParseControl(held.data(), held.size())) << c.what;
        EXPECT_EQ(unit.StopX, 0) << c.what;
    }
}

TEST(DvdSubpicture, RunCodesOfOneToFourNibbles)
{
    // Pattern pixels (value 1) at full contrast over luma 16; the line is
    // then closed by a fill of background, which has contrast 0.
    const uint8_t drawn = BlendPixel(16, 0xE0, 15);
    const struct {
        const char* nibbles;
        int run;
    } cases[] = {{"5", 1},    {"9", 2},    {"D", 3},     {"15", 5},     {"3D", 15},
                 {"051", 20}, {"0FD", 63}, {"0101", 64}, {"03FD", 255}, {"0001", 300}};
    for (const auto& c : cases) {
        Picture picture(720, 4);
        DvdSubpictureDecoder unit;
        ParseAndBlend(DvdUnit(Nibbles(std::string(c.nibbles) + "0000"), Nibbles("0000"), {0, 299, 0, 1}, 0, 0xF0),
                      picture, unit);
        const auto changed = picture.ChangedColumns(0, 16);
        ASSERT_EQ(int(changed.size()), c.run) << c.nibbles;
        EXPECT_EQ(changed.back(), c.run - 1) << c.nibbles;
        EXPECT_EQ(picture.Y(0, 0), drawn);
        EXPECT_TRUE(picture.ChangedColumns(1, 16).empty()) << c.nibbles;
    }
}

TEST(DvdSubpicture, LinesEndAtTheAreaAndFieldsInterleave)
{
    // 720 wide: the top field's line ends when its runs reach column 720
    // (three runs of 255, 255 and 210), the bottom field's with a fill.
    Picture picture(720, 4);
    DvdSubpictureDecoder unit;
    ParseAndBlend(DvdUnit(Nibbles("03FD 03FD 0349"
                                  "03FD"),
                          Nibbles("0002"), {0, 719, 0, 2}, 0x0F, 0xF0),
                  picture, unit);
    EXPECT_EQ(picture.ChangedColumns(0, 16).size(), 720u);
    // Line 2 (top field again) is the fourth code: 255 pixels.
    EXPECT_EQ(picture.ChangedColumns(2, 16).size(), 255u);
    // Line 1: emphasis 1 (Y 0x80) fills it.
    EXPECT_EQ(picture.ChangedColumns(1, 16).size(), 720u);
    EXPECT_EQ(picture.Y(719, 1), BlendPixel(16, 0x80, 15));
    EXPECT_TRUE(picture.ChangedColumns(3, 16).empty());
}

TEST(DvdSubpicture, ChromaAtTheNextColumnAndNotPastTheRow)
{
    // Picture chroma 0x10 under the default colours' 0x80: a drawn pixel at
    // x blends chroma column (x + 1) / 2, once per pixel.
    Picture picture(720, 2);
    DvdSubpictureDecoder unit;
    // x 0..2 background (no contrast), x 3 pattern, then x 4..718 background
    // and the column-719 pixel pattern: its chroma column 360 is past the
    // 360-sample row and the guard page behind it.
    ParseAndBlend(DvdUnit(Nibbles("C 5 03FC 03FC 0334 5"), Nibbles("0000"), {0, 719, 0, 1}, 0, 0xF0), picture, unit);
    const uint8_t once = BlendPixel(0x10, 0x80, 15);
    EXPECT_EQ(picture.U(2, 0), once);
    EXPECT_EQ(picture.V(2, 0), once);
    EXPECT_EQ(picture.U(1, 0), 0x10);
    EXPECT_EQ(picture.U(359, 0), 0x10);
    EXPECT_EQ(picture.Y(719, 0), BlendPixel(16, 0xE0, 15));

    Picture twice(720, 2);
    DvdSubpictureDecoder pair;
    // Pixels 1 and 2 both fall on chroma column 1.
    ParseAndBlend(DvdUnit(Nibbles("4 9 0000"), Nibbles("0000"), {0, 719, 0, 1}, 0, 0xF0), twice, pair);
    EXPECT_EQ(twice.U(1, 0), BlendPixel(once, 0x80, 15));
    EXPECT_EQ(twice.U(0, 0), 0x10);
}

TEST(DvdSubpicture, ContrastZeroAndAreaOutsideChangeNothing)
{
    const struct {
        const char* what;
        uint8_t con2, con3;
        DvdArea area;
    } cases[] = {{"all contrasts 0", 0, 0, {0, 99, 0, 1}},
                 {"area below the picture", 0xFF, 0xFF, {0, 99, 8, 9}},
                 {"area right of the picture", 0xFF, 0xFF, {720, 799, 0, 1}}};
    for (const auto& c : cases) {
        Picture picture(720, 4);
        DvdSubpictureDecoder unit;
        ParseAndBlend(DvdUnit(Nibbles("0001 0000"), Nibbles("0002 0000"), c.area, c.con2, c.con3), picture, unit);
        for (int y = 0; y < 4; ++y)
            EXPECT_TRUE(picture.ChangedColumns(y, 16).empty()) << c.what;
    }
}

TEST(DvdSubpicture, NeverParsedDrawsNothing)
{
    Picture picture(720, 4);
    DvdSubpictureDecoder unit;
    const auto bytes = DvdUnit(Nibbles("0001"), Nibbles("0001"), {0, 99, 0, 1}, 0xFF, 0xFF);
    GuardedBuffer held(bytes);
    unit.Blend(held.data(), held.size(), picture.planes(), 720, 4, Defaults());
    EXPECT_TRUE(picture.ChangedColumns(0, 16).empty());
}

namespace {

const CvdColour kColours[4] = {{0, 0x10}, {15, 0xF0}, {8, 0x40}, {0, 0x20}};

}  // namespace

TEST(CvdSubpicture, CentredNearTheBottomWhateverItsPosition)
{
    // 40 x 20 coded at (100, 50); each line is 0x0 0x5: filled with value 1.
    const std::vector<uint8_t> field(10, 0x05);
    Picture picture(720, 576);
    CvdSubpictureDecoder unit;
    unit.start = 20000000;
    ParseAndBlend(CvdUnit(field, field, 100, 50, 40, 20, kColours, 90000), picture, unit);
    EXPECT_EQ(unit.stop, 30000000);
    const uint8_t drawn = BlendPixel(16, 0xF0, 15);
    for (int y = 426; y <= 447; ++y) {
        const auto changed = picture.ChangedColumns(y, 16);
        if (y < 427 || y > 446) {
            EXPECT_TRUE(changed.empty()) << y;
            continue;
        }
        ASSERT_EQ(changed.size(), 40u) << y;
        EXPECT_EQ(changed.front(), 340);
        EXPECT_EQ(picture.Y(340, y), drawn);
    }
    EXPECT_TRUE(picture.ChangedColumns(50, 16).empty());
}

TEST(CvdSubpicture, RunsAndFills)
{
    // A run of 2 of value 2 (0xA), of 1 of value 1 (0x5), then a fill with
    // value 0, whose contrast is 0.
    const std::vector<uint8_t> top = Nibbles("A5 00");
    Picture picture(720, 576);
    CvdSubpictureDecoder unit;
    ParseAndBlend(CvdUnit(top, Nibbles("00"), 0, 0, 40, 2, kColours), picture, unit);
    const int y0 = (3 * 576 - 2) / 4;
    const auto changed = picture.ChangedColumns(y0, 16);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(picture.Y(340, y0), BlendPixel(16, 0x40, 8));
    EXPECT_EQ(picture.Y(342, y0), BlendPixel(16, 0xF0, 15));
    EXPECT_EQ(unit.stop, 0);  // no duration record
}

TEST(CvdSubpicture, SizesPastTheDataFail)
{
    auto bytes = CvdUnit(Nibbles("05"), Nibbles("05"), 0, 0, 4, 2, kColours);
    for (size_t at : {size_t(1), size_t(3)}) {
        auto damaged = bytes;
        damaged[at] = uint8_t(bytes.size() + 1);
        CvdSubpictureDecoder unit;
        GuardedBuffer held(damaged);
        EXPECT_FALSE(unit.ParseControl(held.data(), held.size())) << at;
    }
}

TEST(SvcdSubpicture, DurationFlagMovesTheHeader)
{
    const std::vector<uint8_t> top = Nibbles("C0"), bottom = Nibbles("C0");
    SvcdSubpictureDecoder unit;
    unit.start = 1000;
    const auto bytes = SvcdUnit(top, bottom, 10, 20, 4, 2, kColours, 180000);
    EXPECT_EQ(bytes[2], 0x04);
    GuardedBuffer held(bytes);
    ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
    EXPECT_EQ(unit.stop, 1000 + 20000000);
    EXPECT_EQ(unit.StartX, 10);
    EXPECT_EQ(unit.StopX, 14);
    EXPECT_EQ(unit.StartY, 20);
    EXPECT_EQ(unit.StopY, 22);
    EXPECT_EQ(unit.colours[1].contrast, 15);
    EXPECT_EQ(unit.colours[1].y, 0xF0);
    EXPECT_EQ(unit.fieldOffset[0], 8 + 25 + 2);
    EXPECT_EQ(unit.fieldOffset[1], 8 + 25 + 2 + 1);
}

TEST(SvcdSubpicture, OptionsBitsMoveTheFieldOffsetWord)
{
    for (uint8_t options : {uint8_t(0x00), uint8_t(0x40), uint8_t(0x80), uint8_t(0x3F)}) {
        SvcdSubpictureDecoder unit;
        GuardedBuffer held(SvcdUnit(Nibbles("C0"), Nibbles("C0"), 0, 0, 4, 2, kColours, -1, options));
        ASSERT_TRUE(unit.ParseControl(held.data(), held.size()));
        const int q = (options & 0xC0) ? 4 + 29 : 4 + 25;
        EXPECT_EQ(unit.fieldOffset[0], q + 2) << int(options);
        EXPECT_EQ(unit.fieldOffset[1], q + 3) << int(options);
    }
}

TEST(SvcdSubpicture, GroupCodesAndPlacement)
{
    // Groups 0 3 (four pixels of 0), 2 (one of 2), 1 (one of 1), 0 1 (two
    // of 0): eight pixels, the line's width.
    const CvdColour colours[4] = {{15, 0x00}, {15, 0xF0}, {15, 0x80}, {15, 0x20}};
    Picture picture(720, 576);
    SvcdSubpictureDecoder unit;
    ParseAndBlend(SvcdUnit({0x39, 0x10}, {0x39, 0x10}, 300, 10, 8, 2, colours), picture, unit);
    const int x0 = (720 - 8) / 2, y0 = (3 * 576 - 2) / 4;
    const uint8_t expected[8] = {BlendPixel(16, 0, 15), BlendPixel(16, 0, 15),    BlendPixel(16, 0, 15),
                                 BlendPixel(16, 0, 15), BlendPixel(16, 0x80, 15), BlendPixel(16, 0xF0, 15),
                                 BlendPixel(16, 0, 15), BlendPixel(16, 0, 15)};
    for (int y = y0; y < y0 + 2; ++y) {
        EXPECT_EQ(picture.ChangedColumns(y, 16).size(), 8u) << y;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(picture.Y(x0 + i, y), expected[i]) << y << " " << i;
    }
    EXPECT_TRUE(picture.ChangedColumns(y0 + 2, 16).empty());
    EXPECT_TRUE(picture.ChangedColumns(10, 16).empty());
}

TEST(SubpictureUnits, CutShortFromGuardedBuffers)
{
    // Each unit cut at every length: parsed from a buffer that ends at a
    // guard page, and drawn (parsed whole first, so that its offsets point
    // past the cut) into a picture whose planes end at guard pages.
    const std::vector<uint8_t> line(12, 0x05);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> units = {
        {"dvd", DvdUnit(Nibbles("03FD 03FD 0349 0001"), Nibbles("0001 0002 0003"), {0, 719, 570, 575}, 0xFF, 0xFF, 30)},
        {"cvd", CvdUnit(line, line, 0, 0, 720, 24, kColours, 9000)},
        {"svcd", SvcdUnit(std::vector<uint8_t>(180, 0x55), std::vector<uint8_t>(180, 0xAA), 0, 0, 720, 4, kColours,
                          9000, 0x40)}};
    for (const auto& named : units) {
        const auto& whole = named.second;
        for (size_t length = 0; length <= whole.size(); ++length) {
            GuardedBuffer cut(whole.data(), length);
            Picture picture(720, 576);
            std::unique_ptr<SubpictureDecoder> parsedWhole, parsedCut;
            if (named.first[0] == 'd') {
                parsedWhole.reset(new DvdSubpictureDecoder);
                parsedCut.reset(new DvdSubpictureDecoder);
            } else if (named.first[0] == 'c') {
                parsedWhole.reset(new CvdSubpictureDecoder);
                parsedCut.reset(new CvdSubpictureDecoder);
            } else {
                parsedWhole.reset(new SvcdSubpictureDecoder);
                parsedCut.reset(new SvcdSubpictureDecoder);
            }
            EXPECT_EQ(parsedCut->ParseControl(cut.data(), cut.size()), length == whole.size())
                << named.first << " " << length;
            parsedCut->Blend(cut.data(), cut.size(), picture.planes(), 720, 576, Defaults());
            GuardedBuffer all(whole);
            ASSERT_TRUE(parsedWhole->ParseControl(all.data(), all.size()));
            parsedWhole->Blend(cut.data(), cut.size(), picture.planes(), 720, 576, Defaults());
        }
    }
}

TEST(SubpictureUnits, BufferCappedAtTheSizeFieldRange)
{
    DvdSubpictureDecoder unit;
    const std::vector<uint8_t> chunk(40000, 0);
    EXPECT_EQ(unit.Append(chunk.data(), chunk.size()), 0u);
    EXPECT_EQ(unit.Append(chunk.data(), chunk.size()), 80000u - 65535u);
    EXPECT_EQ(unit.bytes.size(), 65535u);
    EXPECT_EQ(unit.Append(chunk.data(), 1), 1u);
}
