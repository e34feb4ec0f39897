// Image sets over hand-made skin pictures: zone maps, the fallback of
// missing states, and the drawn pixels of alpha and opacity.
#include <gtest/gtest.h>

#include "CSkinImageSet.h"
#include "KitImage.h"
#include "SkinTestFolder.h"

#include <vector>

namespace {

// A picture from top-down rows of gray levels.
void PaintLevels(KitImage& image, const std::vector<std::vector<int>>& rows)
{
    // The width is taken from the first row, so `rows` needs at least one row and all rows the
    // same length. ASSERT_TRUE needs a void function and leaves only this helper: after a failed
    // Create the calling test still runs on.
    ASSERT_TRUE(image.Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            image.SetPixel(int(x), int(y), RGB(rows[y][x], rows[y][x], rows[y][x]));
    // Red, green and blue are equal in each pixel, so a weighted mean gives the level itself back,
    // and a level written in a test can be read as a zone id or an alpha value.
    image.GrayScale();
}

}  // namespace

// Found by argument lookup, so beside SkinZone in the global namespace.
static bool operator==(const SkinZone& a, const SkinZone& b)
{
    // The id counts too, so the same rectangle found for another zone is a mismatch.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.id == b.id;
}

// gtest prints a failed comparison through this operator, so a wrong zone shows its edges and id
// instead of raw bytes.
static std::ostream& operator<<(std::ostream& out, const SkinZone& z)
{
    return out << "{" << z.left << "," << z.top << "," << z.right << "," << z.bottom << " id " << z.id << "}";
}

// The rectangles the scan gives: runs close at the next change (a row's
// first pixel closes the run above at the image width), the image's last
// run stays open, and zone 0 is a zone like the others.
TEST(SkinZones, RectanglesOfHandMadeZoneMaps)
{
    struct Case {
        const char* what;
        // Rows may differ in number from case to case, but within a case they must be equally
        // long, as PaintLevels sizes the picture by the first.
        std::vector<std::vector<int>> rows;  // top-down
        // The lower rows are scanned first: in "top row" zone 0 of the bottom row comes before
        // zone 80. In "one-pixel zone" the last run of zone 0 opens at x 2 in row 1 and never
        // closes, so the zone ends at right 2 and top 1 although its pixels reach right 4 and top
        // 0. Zone 80 in "top row" opens at x 0 and stays open, hence its right edge of 0.
        std::vector<SkinZone> zones;         // in the order found
    } cases[] = {
        {"one-pixel zone", {{0, 0, 0, 0}, {0, 50, 0, 0}, {0, 0, 0, 0}}, {{0, 1, 2, 3, 0}, {1, 1, 2, 2, 50}}},
        {"top row", {{80, 80, 80}, {0, 0, 0}}, {{0, 1, 3, 2, 0}, {0, 0, 0, 1, 80}}},
        {"zone 0 between others", {{10, 0, 0, 10}}, {{0, 0, 3, 1, 10}, {1, 0, 3, 1, 0}}},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one case out of the next.
        SkinTestFolder folder;
        KitImage zones;
        PaintLevels(zones, c.rows);
        // The plain picture has the map's size; its colour plays no part in the zones.
        folder.WriteFlat("e.bmp", zones.GetWidth(), zones.GetHeight(), RGB(9, 9, 9));
        folder.WriteImage("e_ZONES.bmp", zones);
        CSkinImageSet set;
        ASSERT_TRUE(set.Load(folder.Path().c_str(), "e")) << c.what;
        nArray<int> ids;
        set.GetZoneIds(ids);
        // A hard stop, because the loop below reads `ids` up to the expected count.
        ASSERT_EQ(ids.GetSize(), static_cast<int>(c.zones.size())) << c.what;
        for (size_t i = 0; i < c.zones.size(); ++i) {
            EXPECT_EQ(ids[int(i)], c.zones[i].id) << c.what;
            EXPECT_EQ(set.GetZone(c.zones[i].id), c.zones[i]) << c.what;
        }
    }
}

TEST(SkinZones, ZoneAtCountsRowsFromTheTopAndUnknownIdsAreEmpty)
{
    SkinTestFolder folder;
    KitImage zones;
    PaintLevels(zones, {{80, 80, 80}, {0, 0, 0}});
    folder.WriteFlat("e.bmp", 3, 2, RGB(9, 9, 9));
    CSkinImageSet set;
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "e"));
    // The first Load finds a picture without a map, and 0 is the answer for any such point. The
    // map is written afterwards, so the second Load also shows that a set can be loaded again and
    // takes up the new file.
    EXPECT_EQ(set.ZoneAt(POINT{1, 0}), 0);  // no zone map yet
    folder.WriteImage("e_ZONES.bmp", zones);
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "e"));
    // Level 80 is in the first row handed to PaintLevels. Counting rows from the bottom would swap
    // this result with the next one.
    EXPECT_EQ(set.ZoneAt(POINT{1, 0}), 80);
    EXPECT_EQ(set.ZoneAt(POINT{1, 1}), 0);
    // The id of the empty answer is 0, not the 123 asked for, so a caller can't tell from the id
    // alone that the zone is unknown.
    EXPECT_EQ(set.GetZone(123), (SkinZone{0, 0, 0, 0, 0}));
}

TEST(SkinZones, AColourZoneMapGivesTheSameZonesAndIsNotWritten)
{
    SkinTestFolder gray, colour;
    KitImage levels, painted;
    PaintLevels(levels, {{0, 0, 0, 0}, {0, 50, 50, 0}, {0, 0, 0, 0}});
    // Only two pixels get painted below; the rest has to be black after Create to match the level
    // 0 of the gray map.
    ASSERT_TRUE(painted.Create(4, 3));
    // (30 R + 59 G + 11 B) / 100 = 50 for this red.
    painted.FillRect(RECT{1, 1, 3, 2}, RGB(167, 0, 0));
    for (SkinTestFolder* folder : {&gray, &colour})
        folder->WriteFlat("e.bmp", 4, 3, RGB(9, 9, 9));
    gray.WriteImage("e_ZONES.bmp", levels);
    colour.WriteImage("e_ZONES.bmp", painted);
    // Taken before Load, so the comparison afterwards would reveal a gray version written back
    // over the file.
    std::vector<BYTE> before = colour.ReadBytes("e_ZONES.bmp");

    CSkinImageSet fromGray, fromColour;
    ASSERT_TRUE(fromGray.Load(gray.Path().c_str(), "e"));
    ASSERT_TRUE(fromColour.Load(colour.Path().c_str(), "e"));
    EXPECT_EQ(colour.ReadBytes("e_ZONES.bmp"), before);
    nArray<int> ids;
    fromGray.GetZoneIds(ids);
    // Zones 0 and 50. The count of the colour map is checked as well, since the loop looks up only
    // the ids of the gray one.
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(fromColour.GetZoneCount(), 2);
    for (int i = 0; i < ids.GetSize(); ++i)
        EXPECT_EQ(fromColour.GetZone(ids[i]), fromGray.GetZone(ids[i]));
    EXPECT_EQ(fromColour.ZoneAt(POINT{2, 1}), 50);
}

TEST(SkinStates, MissingStatesFallBackToNormalAndDisabledToOpacity100)
{
    SkinTestFolder folder;
    folder.WriteFlat("only.bmp", 8, 4, RGB(1, 2, 3));
    CSkinImageSet set;
    // After a failed Load the set still hands out an image reference, which then reports itself as
    // not valid.
    EXPECT_FALSE(set.Load(folder.Path().c_str(), "missing"));
    EXPECT_FALSE(set.GetStateImage(SKIN_NORMAL).IsValid());
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "only"));
    // Kept as a reference because the test compares addresses: a fallback must give this very
    // object, not an equal copy.
    KitImage& normal = set.GetStateImage(SKIN_NORMAL);
    // Relies on the order of the enum: the picture states run from SKIN_NORMAL up to, but not
    // including, SKIN_ZONES.
    for (int state = SKIN_NORMAL; state < SKIN_ZONES; ++state) {
        // GetImage sets the opacity on the shared picture as a side effect. From the second round
        // on, this call has to bring back 255 after the 100 left by the disabled call of the round
        // before.
        EXPECT_EQ(&set.GetImage(state, false), &normal) << state;
        EXPECT_EQ(normal.GetMaxOpacity(), 255) << state;
        EXPECT_EQ(&set.GetImage(state, true), &normal) << state;
        EXPECT_EQ(normal.GetMaxOpacity(), 100) << state;
    }
    SIZE down = set.GetImageSize(SKIN_DOWN), size = set.GetImageSize(SKIN_NORMAL);
    EXPECT_EQ(down.cx, 0);  // sizes know no fallback
    EXPECT_EQ(size.cx, 8);
    EXPECT_EQ(size.cy, 4);

    folder.WriteFlat("full.bmp", 8, 4, RGB(1, 2, 3));
    folder.WriteFlat("full_DOWN.bmp", 8, 4, RGB(4, 5, 6));
    folder.WriteFlat("full_DISABLED.bmp", 8, 4, RGB(7, 8, 9));
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "full"));
    KitImage& disabled = set.GetStateImage(SKIN_DISABLED);
    // 77 is neither 255 nor 100, so either value written by GetImage would be noticed.
    disabled.SetMaxOpacity(77);
    EXPECT_EQ(&set.GetImage(SKIN_DOWN, false), &set.GetStateImage(SKIN_DOWN));
    // With a DISABLED picture present, the disabled flag wins over the DOWN picture that exists
    // too.
    EXPECT_EQ(&set.GetImage(SKIN_DOWN, true), &disabled);
    EXPECT_EQ(disabled.GetMaxOpacity(), 77);  // a DISABLED picture is drawn as it is
}

namespace {

// Draws the set's NORMAL state over a background and reads the row back.
std::vector<COLORREF> DrawRow(CSkinImageSet& set, bool disabled, COLORREF background, int width)
{
    KitImage target;
    // EXPECT instead of ASSERT, because ASSERT returns without a value and can't stand in a
    // function that returns one.
    EXPECT_TRUE(target.Create(width, 1));
    target.FillRect(RECT{0, 0, width, 1}, background);
    RECT cell = {0, 0, width + 5, 10};  // clipped to the picture
    set.DrawCell(target.GetDC(), SKIN_NORMAL, cell, disabled);
    // DrawCell writes the clipped size back into the caller's rectangle: width + 5 by 10 comes
    // back as width by 1.
    EXPECT_EQ(cell.right, width);
    EXPECT_EQ(cell.bottom, 1);
    std::vector<COLORREF> row;
    for (int x = 0; x < width; ++x)
        row.push_back(target.GetPixelColor(x, 0));
    return row;
}

COLORREF Blend(COLORREF source, COLORREF destination, int alpha, int opacity)
{
    // Opacity 255 leaves alpha as it is, since 256 / 256 is 1. Alpha 128 at opacity 100 gives 128
    // * 101 / 256 = 50, cut off and not rounded.
    int weight = alpha * (opacity + 1) / 256;
    // Weight 0 gives exactly d and weight 255 exactly s. For weight 50, red 200 over 10 gives (200
    // * 50 + 10 * 205) / 255 = 47.
    auto mix = [weight](int s, int d) { return (s * weight + d * (255 - weight)) / 255; };
    return RGB(mix(GetRValue(source), GetRValue(destination)), mix(GetGValue(source), GetGValue(destination)),
               mix(GetBValue(source), GetBValue(destination)));
}

}  // namespace

TEST(SkinDrawing, PixelsAreTheBlendOfAlphaAndOpacity)
{
    const COLORREF source = RGB(200, 100, 50), background = RGB(10, 20, 240);
    const int alphas[] = {0, 128, 255};
    SkinTestFolder folder;
    folder.WriteFlat("e.bmp", 3, 1, source);
    KitImage alpha;
    PaintLevels(alpha, {{alphas[0], alphas[1], alphas[2]}});
    folder.WriteImage("e_alpha.bmp", alpha);
    CSkinImageSet set;
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "e"));
    for (bool disabled : {false, true}) {
        int opacity = disabled ? 100 : 255;
        std::vector<COLORREF> row = DrawRow(set, disabled, background, 3);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(row[x], Blend(source, background, alphas[x], opacity))
                << "alpha " << alphas[x] << " opacity " << opacity;
    }
    // The ends of the scale: alpha 0 leaves the background, 255 at full
    // opacity the source.
    std::vector<COLORREF> row = DrawRow(set, false, background, 3);
    EXPECT_EQ(row[0], background);
    EXPECT_EQ(row[2], source);
}

TEST(SkinDrawing, AnAlphaPictureOfAnotherSizeIsRefusedAndTheStateDrawnOpaque)
{
    const COLORREF source = RGB(200, 100, 50), background = RGB(10, 20, 240);
    SkinTestFolder folder;
    folder.WriteFlat("e.bmp", 3, 1, source);
    folder.WriteFlat("e_DOWN.bmp", 3, 1, source);
    // Alpha 0 would make the picture invisible if it were accepted, so seeing the source colour
    // proves the refusal.
    folder.WriteGray("e_alpha.bmp", 2, 1, 0);  // one pixel short of every row
    CSkinImageSet set;
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "e"));
    EXPECT_FALSE(set.GetStateImage(SKIN_NORMAL).AlphaIsValid());
    // The one alpha file serves both states, so the refusal must show in DOWN as well as in
    // NORMAL.
    EXPECT_FALSE(set.GetStateImage(SKIN_DOWN).AlphaIsValid());
    for (COLORREF seen : DrawRow(set, false, background, 3))
        EXPECT_EQ(seen, source);
}

TEST(SkinDrawing, ZoneDrawPutsOnlyTheZonesPixelsOverTheGivenBackground)
{
    SkinTestFolder folder;
    folder.WriteFlat("e.bmp", 4, 1, RGB(200, 0, 0));
    KitImage zones;
    PaintLevels(zones, {{7, 9, 9, 7}});
    folder.WriteImage("e_ZONES.bmp", zones);
    CSkinImageSet set;
    ASSERT_TRUE(set.Load(folder.Path().c_str(), "e"));
    KitImage target;
    ASSERT_TRUE(target.Create(4, 1));
    target.FillRect(RECT{0, 0, 4, 1}, RGB(0, 0, 90));
    // Zone 9 is the two middle pixels. The flag `true` asks for the disabled look, which without a
    // DISABLED picture means opacity 100.
    SkinZoneDrawRequest request = {target.GetDC(), SKIN_NORMAL, 9,      RECT{0, 0, 4, 1},
                                   true,           nullptr,     {0, 0}, RGB(0, 60, 0)};
    set.DrawZone(request);
    // The weight is 255 * 101 / 256 = 100, so the middle pixels become RGB(78, 36, 0). Their blue
    // of 0 shows that the blend used the given background and not the target's blue 90, which
    // remains in the outer pixels of zone 7.
    const COLORREF expected[] = {RGB(0, 0, 90), Blend(RGB(200, 0, 0), RGB(0, 60, 0), 255, 100),
                                 Blend(RGB(200, 0, 0), RGB(0, 60, 0), 255, 100), RGB(0, 0, 90)};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.GetPixelColor(x, 0), expected[x]) << x;
}
