// The dispatcher's choice of member at each "ForceMMX" level. The level is
// read once per process, so each case needs a process of its own (ctest runs
// every case alone); "ForceMMX" lives in the module's shared settings key,
// so the cases run serially and put the value back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ConvertTestSupport.h"
#include "PlanarYuvConverters.h"

using namespace convtest;

namespace {

// Sets "ForceMMX" for the lifetime of the object. The constructor keeps the former value as raw
// bytes with its type, so the destructor can write back a value of whatever type was there, or
// delete the value if there was none.
class ForcedLevel {
public:
    explicit ForcedLevel(DWORD level)
    {
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Tervalis\\vexaPEG", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key_, nullptr));
        // size_ goes in as the capacity of saved_ and comes back as the length of the value, which
        // is the length the destructor writes.
        had_ = RegQueryValueExA(key_, "ForceMMX", nullptr, &type_, saved_, &size_) == ERROR_SUCCESS;
        Set(level);
    }
    ~ForcedLevel()
    {
        if (had_)
            RegSetValueExA(key_, "ForceMMX", 0, type_, saved_, size_);
        else
            RegDeleteValueA(key_, "ForceMMX");
        RegCloseKey(key_);
    }
    void Set(DWORD level) { RegSetValueExA(key_, "ForceMMX", 0, REG_DWORD, (const BYTE*)&level, sizeof level); }

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    BYTE saved_[600];
    DWORD size_ = sizeof saved_, type_ = 0;
};

// A FOURCC subtype is a fixed GUID whose first field holds the four characters in memory order:
// "YV12" becomes 0x32315659 on a little-endian machine.
GUID Fourcc(const char* code)
{
    DWORD f;
    memcpy(&f, code, 4);
    return {f, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID kRgb32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Converts one picture and returns the name of the member that did it. The name is state shared by
// all conversions, so it is read directly after the call.
std::string Chosen(const GUID& subtype, int chroma422, const MvxByte* source, Planes& p, int bottomUp = 1)
{
    EXPECT_EQ(0, qorvConvertToYUV(subtype, chroma422, 0, p.width, p.height, source, p.y.data(), p.u.data(), p.v.data(),
                                  bottomUp));
    return QorvLastConverter();
}

// Runs every source format at one level and compares the names of the members chosen. The order
// matters: the level is fixed by the first conversion, and the RGB part changes a switch that
// stays set.
void ExpectMembersAtLevel(int level)
{
    // -1 means that no conversion has fixed the level yet. This has to be asked before the
    // registry is touched or a picture is converted.
    if (QorvDispatchLevel() != -1)
        GTEST_SKIP() << "the level of this process is taken: run each case alone";
    ForcedLevel forced(level);
    const int w = 720, h = 576;
    // Four bytes a pixel is the largest format here, RGB32, so one buffer serves all formats. The
    // second buffer holds a YUY2 picture two bytes past a 16-byte boundary.
    Aligned<MvxByte> source((size_t)w * h * 4), misaligned((size_t)w * h * 2, 2);
    RandomBytes(source.data(), source.size(), 11);
    memcpy(misaligned.data(), source.data(), misaligned.size());
    // The 4:2:2 members write full-height chroma, which would run past the half-height planes of
    // p.
    Planes p(w, h), p422(w, h, true);

    // Indexed by level. Level 3 takes the MMX planar members, not the SSE ones.
    const char* planarSuffix[] = {"", "_MMX", "_SSE", "_MMX", "_SSE2"};
    EXPECT_EQ(std::string("convertYV12ToYUV420SE") + planarSuffix[level], Chosen(Fourcc("YV12"), 0, source.data(), p));
    EXPECT_EQ(std::string("convertI420ToYUV420SE") + planarSuffix[level], Chosen(Fourcc("I420"), 0, source.data(), p));
    EXPECT_EQ(std::string("convertI420ToYUV420SE") + planarSuffix[level], Chosen(Fourcc("IYUV"), 1, source.data(), p))
        << "planar sources stay 4:2:0";
    EXPECT_EQ(level == 0 ? "convertUYVYToYUV420SE" : "convertUYVYToYUV420SE_MMX",
              Chosen(Fourcc("UYVY"), 0, source.data(), p));
    // Unlike UYVY, YUY2 takes the MMX member at level 0 too.
    EXPECT_EQ(level == 4 ? "convertYUY2ToYUV420SE_SSE2" : "convertYUY2ToYUV420SE_MMX",
              Chosen(Fourcc("YUY2"), 0, source.data(), p));
    EXPECT_EQ("convertYUY2ToYUV422SE", Chosen(Fourcc("YUY2"), 1, source.data(), p422));
    EXPECT_EQ("convertUYVYToYUV422SE", Chosen(Fourcc("UYVY"), 1, source.data(), p422));

    // A misaligned YUY2 source takes the MMX member and converts right.
    Planes fromMisaligned(w, h), plain(w, h);
    EXPECT_EQ("convertYUY2ToYUV420SE_MMX", Chosen(Fourcc("YUY2"), 0, misaligned.data(), fromMisaligned));
    // The aligned source starts with the same bytes, so the plain member gives the reference
    // picture.
    convertYUY2ToYUV420SE(0, w, h, source.data(), plain.y.data(), plain.u.data(), plain.v.data());
    ExpectSamePlanes(plain, fromMisaligned, "misaligned YUY2");

    // RGB: the table converters until the RGB MMX switch is set from the
    // level, then the MMX members (level 0 keeps it off).
    EXPECT_EQ("convertRGB32ToYUV420SE", Chosen(kRgb32, 0, source.data(), p));
    EXPECT_EQ("convertRGB24ToYUV420SE", Chosen(kRgb24, 0, source.data(), p));
    EXPECT_EQ("convertRGBToYUV420SE_c", Chosen(kRgb24, 0, source.data(), p, 0));
    // A direct call that sets the RGB switch from the level. The table converters above must be
    // checked before it, since the dispatcher follows the switch from here on.
    qorvConvertRGBToYUV420SE(0, w, h, source.data(), p.y.data(), p.u.data(), p.v.data(), 32, 0, 0, 3, 1, -1);
    EXPECT_EQ(level ? "convertRGB32ToYUV420SE_MMX" : "convertRGB32ToYUV420SE", std::string(QorvLastConverter()));
    EXPECT_EQ(level ? "convertRGB32ToYUV420SE_MMX" : "convertRGB32ToYUV420SE", Chosen(kRgb32, 0, source.data(), p));
    EXPECT_EQ(level ? "convertRGB24ToYUV420SE_MMX" : "convertRGB24ToYUV420SE", Chosen(kRgb24, 0, source.data(), p));
    EXPECT_EQ("convertRGB32ToYUV422SE", Chosen(kRgb32, 1, source.data(), p422));

    // The level stays that of the first call.
    forced.Set(level == 0 ? 4 : 0);
    EXPECT_EQ(std::string("convertYV12ToYUV420SE") + planarSuffix[level], Chosen(Fourcc("YV12"), 0, source.data(), p));
    EXPECT_EQ(level, QorvDispatchLevel());
}

// One test for each level. Run together in one process, the first takes the level and the others
// skip.
TEST(DispatchLevel, ForceMmx0)
{
    ExpectMembersAtLevel(0);
}
TEST(DispatchLevel, ForceMmx1)
{
    ExpectMembersAtLevel(1);
}
TEST(DispatchLevel, ForceMmx2)
{
    ExpectMembersAtLevel(2);
}
TEST(DispatchLevel, ForceMmx3)
{
    ExpectMembersAtLevel(3);
}
TEST(DispatchLevel, ForceMmx4)
{
    ExpectMembersAtLevel(4);
}

}  // namespace
