// Still pictures and menu stills: the thumbnail layout, the colour
// conversion, labels above and below, loading picture files, and the still
// encoder's calls into a scripted engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DiscTestSupport.h"
#include "FileHelpers.h"
#include "MenuPicture.h"
#include "SdlImageBinding.h"
#include "StillEncoder.h"

using namespace disctest;

namespace {

// Bytes blue, green, red of pixel (x, y) counted from the top.
const BYTE* Pixel(const YUVPicture& picture, int x, int y)
{
    ::GdiFlush();
    // Rows of a 24-bit bitmap are padded to a multiple of four bytes: 5 pixels take 15 bytes and
    // occupy 16, while 16 pixels take 48 and need no padding.
    int pitch = (picture.width * 3 + 3) & ~3;
    // The bottom line comes first in memory, so y is turned round: in a picture of 16 lines, y = 0
    // reads row 15.
    return picture.pixels + static_cast<size_t>(picture.height - 1 - y) * pitch + 3 * x;
}

// Counts the pixels of r whose green byte is above 128, which finds white lettering on a black
// picture. The rectangle is clipped to the picture first, so a label band that hangs over an edge
// reads no memory outside the pixels.
int LitPixels(const YUVPicture& picture, const RECT& r)
{
    int lit = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(picture.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(picture.width, r.right); ++x)
            lit += Pixel(picture, x, y)[1] > 128;
    return lit;
}

// F must carry the __stdcall convention of the export. A name the module lacks gives a null
// pointer, and the callers here call the result at once, so the export has to exist.
template <class F> F Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Points the still encoder at a scripted engine and loads the same DLL itself. Windows gives one
// module for one name, so the mode set here and the calls read back belong to the engine the
// encoder uses. The reference held in module keeps those records alive after the encoder is done.
struct Script {
    explicit Script(const char* dll, int mode)
    {
        SetStillEngineLibrary(dll);
        module = ::LoadLibraryA(dll);
        Bind<void(__stdcall*)(int)>(module, "ScriptSetMode")(mode);
    }
    ~Script()
    {
        SetStillEngineLibrary(nullptr);
        ::FreeLibrary(module);
    }
    int Calls(int* inits, int* finishes)
    {
        return Bind<int(__stdcall*)(int*, int*)>(module, "ScriptCounts")(inits, finishes);
    }
    std::vector<int> Call(int index)
    {
        // ScriptCall fills seven numbers, so the buffer must have that size. The tests read the
        // attempt number at 1 and the picture's width and height at 5 and 6.
        std::vector<int> values(7);
        Bind<void(__stdcall*)(int, int*)>(module, "ScriptCall")(index, values.data());
        return values;
    }
    HMODULE module;
};

}  // namespace

TEST(MenuPicture, ThumbRectanglesScaleOnlyForVcd)
{
    // Standard 1 halves {180, 144, 540, 432} to {90, 72, 270, 216} when scaled, and standard 2
    // also fits it to 240 lines, 144 * 240 / 576 = 60. Standard 5 keeps the full size even when
    // scaling is asked for. Layout 1 has two thumbnails, so index 2 gives an empty rectangle.
    struct Case {
        int standard, layout, index;
        bool scaled;
        RECT expected;
    } cases[] = {
        {2, 0, 0, true, {90, 60, 270, 180}},    {1, 0, 0, true, {90, 72, 270, 216}},
        {5, 0, 0, true, {180, 144, 540, 432}},  {1, 0, 0, false, {180, 144, 540, 432}},
        {3, 9, 9, true, {572, 296, 692, 392}},  {5, 1, 2, false, {0, 0, 0, 0}},
        {6, 6, 4, true, {128, 296, 272, 411}},
    };
    for (const Case& c : cases) {
        MenuPicture picture(c.standard);
        RECT r;
        EXPECT_EQ(picture.GetThumbRect(&r, c.layout, c.index, c.scaled), &r);
        EXPECT_EQ(r.left, c.expected.left) << c.standard << "/" << c.layout << "/" << c.index;
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    EXPECT_EQ(MenuPicture(2).height, 240);
    EXPECT_EQ(MenuPicture(4).height, 480);
    EXPECT_EQ(MenuPicture(9).width, 704);
}

TEST(MenuPicture, ColourConversionOfTheStill)
{
    // White and black land on 235 and 16, the ends of the video luma range, and greys have both
    // colour parts at 128. Full red gives 239, one below the nominal peak of 240.
    struct Case {
        int r, g, b;
        BYTE y, cb, cr;
    } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 81, 90, 239}};
    for (const Case& c : cases) {
        BYTE y, cb, cr;
        MenuPicture::ConvertPixel(c.r, c.g, c.b, y, cb, cr);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(cb, c.cb);
        EXPECT_EQ(cr, c.cr);
    }
}

// Labels of a two-row layout's second row hang below their thumbnails;
// every other label stands above.
TEST(MenuPicture, LabelsStandAboveTheFirstRowAndBelowTheSecond)
{
    LOGFONT font = {};
    std::strcpy(font.lfFaceName, "Arial");
    // Five and six lie on either side of the change to two rows. With 5 every label stands above;
    // with 6 the indexes 3, 4 and 5 have theirs below.
    for (int count : {5, 6}) {
        MenuPicture picture(5);
        std::vector<ThumbnailEntry> entries(static_cast<size_t>(count));
        for (ThumbnailEntry& entry : entries) {
            std::strcpy(entry.title, "WWWWWW");
            entry.font = &font;
            entry.colour = RGB(255, 255, 255);
            entry.pointSize = 20;
        }
        picture.DrawThumbnails(entries);
        for (int i = 0; i < count; ++i) {
            RECT r;
            picture.GetThumbRect(&r, count - 1, i, true);
            // Both bands are 56 lines high and keep 8 lines away from the thumbnail, so its own
            // edge is not counted as lettering.
            RECT above = {r.left, r.top - 64, r.right, r.top - 8};
            RECT below = {r.left, r.bottom + 8, r.right, r.bottom + 64};
            bool second = count >= 6 && i >= count / 2;
            EXPECT_EQ(LitPixels(picture, second ? below : above) > 0, true) << count << "/" << i;
            EXPECT_EQ(LitPixels(picture, second ? above : below), 0) << count << "/" << i;
        }
    }
}

TEST(YUVPicture, PlanesAndBitmapAsCreated)
{
    YUVPicture planar(8, 6, YUVPicture::YUV420);
    // An 8 x 6 picture has 48 luma bytes and, at half size each way, 4 x 3 = 12 bytes in each
    // colour plane. Indexes 47 and 11 are therefore the last ones.
    EXPECT_EQ(planar.y[47], 250);
    EXPECT_EQ(planar.cb[11], 128);
    EXPECT_EQ(planar.cr[0], 128);
    EXPECT_EQ(planar.bitmap, nullptr);
    YUVPicture rgb(3);
    EXPECT_EQ(rgb.width, 704);
    EXPECT_EQ(rgb.height, 576);
    EXPECT_EQ(rgb.header.biBitCount, 24);
    // A positive height means the rows are stored bottom up, which Pixel relies on.
    EXPECT_EQ(rgb.header.biHeight, 576);
    EXPECT_NE(rgb.bitmap, nullptr);
    EXPECT_EQ(rgb.y, nullptr);
}

TEST(YUVPicture, LoadsAPictureFileStretchedIntoTheRectangle)
{
    YUVPicture picture(32, 32, YUVPicture::RGB);
    ASSERT_EQ(picture.LoadImage(In("red.png").c_str(), 8, 8, 24, 24), 0);
    const BYTE* inside = Pixel(picture, 16, 16);
    // The halftone stretch may blend a step off full red.
    EXPECT_GE(inside[2], 250);
    EXPECT_LE(inside[1], 5);
    EXPECT_LE(inside[0], 5);
    const BYTE* outside = Pixel(picture, 2, 2);
    EXPECT_EQ(outside[2], 0) << "outside the rectangle nothing is drawn";
}

TEST(YUVPicture, UnreadablePicturesLeaveThePictureUntouched)
{
    YUVPicture picture(16, 16, YUVPicture::RGB);
    // An empty name, a null name, a damaged file and a missing file all give -1, and so does an
    // image library that cannot be loaded.
    EXPECT_EQ(picture.LoadImage("", 0, 0, 16, 16), -1);
    EXPECT_EQ(picture.LoadImage(nullptr, 0, 0, 16, 16), -1);
    EXPECT_EQ(picture.LoadImage(In("broken.png").c_str(), 0, 0, 16, 16), -1);
    EXPECT_EQ(picture.LoadImage(In("missing.png").c_str(), 0, 0, 16, 16), -1);
    SetSdlImageLibrary("no_such_sdlimage.dll");
    EXPECT_EQ(picture.LoadImage(In("red.png").c_str(), 0, 0, 16, 16), -1);
    // Null brings the default library back. The load at the end shows that a failed binding is not
    // remembered.
    SetSdlImageLibrary(nullptr);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(Pixel(picture, 5, y)[2], 0);
    EXPECT_EQ(picture.LoadImage(In("red.png").c_str(), 0, 0, 16, 16), 0) << "bound again";
}

TEST(StillEncoder, VcdStillsRetryUntilTheyFit)
{
    Script script("script_engine.dll", 0);
    MenuPicture picture(1);
    std::string out = Out("retry.m1v");
    EXPECT_EQ(picture.EncodeStill(out.c_str(), nullptr), 0);
    int inits = 0, finishes = 0;
    int calls = script.Calls(&inits, &finishes);
    // Attempt 9 still gives 41,000 bytes, which is too large, and attempt 10 gives 40,000. Counted
    // from 0, that makes 11 calls, each with its own start and finish of the engine.
    ASSERT_EQ(calls, 11) << "50,000 bytes less 1,000 an attempt fit below 40,960 at attempt 10";
    EXPECT_EQ(inits, 11);
    EXPECT_EQ(finishes, 11);
    for (int i = 0; i < calls; ++i) {
        std::vector<int> c = script.Call(i);
        EXPECT_EQ(c[0], 3);
        EXPECT_EQ(c[1], i);
        EXPECT_EQ(c[2], 1);
        EXPECT_EQ(c[3], 1152000);
        EXPECT_EQ(c[4], 25000);
        EXPECT_EQ(c[5], 352);
        EXPECT_EQ(c[6], 288);
    }
    LONGLONG size = 0;
    GetFileSize64(out.c_str(), &size);
    // Just the last attempt's bytes are in the file, so each attempt replaces the one before it
    // and does not append.
    EXPECT_EQ(size, 40000);
}

TEST(StillEncoder, AfterThirtyTwoAttemptsOneLastPlainAttemptStays)
{
    Script script("script_engine.dll", 3);
    MenuPicture picture(2);
    EXPECT_EQ(picture.EncodeStill(Out("large.m1v").c_str(), nullptr), 0);
    int inits = 0, finishes = 0;
    // In this mode no still gets small enough. Attempts 0 to 31 are used up, and call 32 is
    // accepted whatever its size, so EncodeStill still returns 0.
    ASSERT_EQ(script.Calls(&inits, &finishes), 33);
    EXPECT_EQ(script.Call(31)[1], 31);
    std::vector<int> last = script.Call(32);
    EXPECT_EQ(last[0], 0) << "rate control";
    EXPECT_EQ(last[1], 0) << "no attempt number";
    EXPECT_EQ(last[3], 1152000);
    EXPECT_EQ(last[4], 29970);
}

TEST(StillEncoder, DvdStillsAreEncodedOnceAndNeverMultiplexed)
{
    Script script("script_engine.dll", 3);
    MenuPicture picture(6);
    // Removed before encoding, because a file left by an earlier run would look like a multiplexed
    // still.
    std::string ps = Out("dvd_never.mpg");
    ::DeleteFileA(ps.c_str());
    EXPECT_EQ(picture.EncodeStill(Out("dvd.m2v").c_str(), ps.c_str()), 0);
    int inits = 0, finishes = 0;
    // The same engine mode makes a VCD still retry 33 times. One call here shows that the size
    // limit does not apply to DVD stills.
    ASSERT_EQ(script.Calls(&inits, &finishes), 1);
    std::vector<int> c = script.Call(0);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[3], 8000000);
    EXPECT_EQ(c[4], 29970);
    EXPECT_EQ(c[6], 480);
    EXPECT_FALSE(FileExists(ps));
}

TEST(StillEncoder, BrokenEnginesFailWithoutBeingCalledAmiss)
{
    struct Case {
        const char* dll;
        int mode;
        int result;
        int inits;
    } cases[] = {
        {"script_engine.dll", 1, -1, 1},          // a fault inside Encode
        {"script_engine.dll", 2, -1, 1},          // no engine state
        {"script_engine_nogop.dll", 0, -1, 0},    // no EncodeGop: never initialised
        {"no_such_engine.dll", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SetStillEngineLibrary(c.dll);
        // Stays null for the engine that does not exist, which is why each later use of module is
        // guarded.
        HMODULE module = ::LoadLibraryA(c.dll);
        if (module)
            Bind<void(__stdcall*)(int)>(module, "ScriptSetMode")(c.mode);
        MenuPicture picture(5);
        EXPECT_EQ(picture.EncodeStill(Out("broken.m2v").c_str(), nullptr), c.result) << c.dll << " " << c.mode;
        if (module) {
            int inits = 0, finishes = 0;
            Bind<int(__stdcall*)(int*, int*)>(module, "ScriptCounts")(&inits, &finishes);
            EXPECT_EQ(inits, c.inits) << c.dll << " " << c.mode;
            // The engine must not be told to finish after a failure, even where it was started
            // once.
            EXPECT_EQ(finishes, 0);
        }
        // g_StillPlanes outlives the picture, so a pointer left in it would lead to freed planes
        // once this pass ends.
        EXPECT_EQ(g_StillPlanes.y, nullptr) << "planes handed back";
        SetStillEngineLibrary(nullptr);
        if (module)
            ::FreeLibrary(module);
    }
    MenuPicture picture(5);
    SetStillEngineLibrary("script_engine.dll");
    // An output file that cannot be created gives -2, which sets it apart from the -1 of a failing
    // engine.
    EXPECT_EQ(picture.EncodeStill("Z:\\no\\such\\folder\\x.m2v", nullptr), -2);
    SetStillEngineLibrary(nullptr);
}
