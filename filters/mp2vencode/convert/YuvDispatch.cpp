// The dispatchers: one input picture of the encoder's input pin to the
// engine's planar format, by media subtype and CPU level.
#include <stdint.h>
#include <string.h>

#include "CpuHelpers.h"
#include "DebugTrace.h"
#include "PlanarYuvConverters.h"
#include "RgbToYuvMath.h"

// Routes one input picture to a converter that writes 16-bit Y, U and V planes. The media subtype
// selects the family; width, pointer alignment, chroma format and CPU level then select the
// member. One entry point takes a GUID, a second builds a GUID from a FOURCC or bit depth and
// calls the first, and a third goes straight to the 4:2:0 RGB walks. They share three process-wide
// values: the cached CPU level, the RGB MMX switch and the name of the last converter. The RGB
// switch is set only by the third entry point, yet it also steers bottom-up RGB pictures arriving
// through the first.
const GUID MEDIASUBTYPE_YUV420SE = {0xDD27FD05, 0x01FD, 0x4CA7, {0x86, 0xB7, 0x1A, 0x0D, 0x4C, 0x92, 0xF3, 0xF8}};

using namespace mp2vconvert;

namespace {

const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID kRgb32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Packs the first character into the lowest byte, so 'Y','V','1','2' gives 0x32315659. The
// unsigned char casts keep a character above 0x7F from sign-extending over the higher bytes.
constexpr DWORD Fourcc(char a, char b, char c, char d)
{
    return (DWORD)(unsigned char)a | (DWORD)(unsigned char)b << 8 | (DWORD)(unsigned char)c << 16 |
           (DWORD)(unsigned char)d << 24;
}

// The CPU level of the first call, kept for the process.
int g_level = -1;
// Nonzero while 4:2:0 RGB work goes to the MMX RGB members.
int g_rgbMmx = 0;
// Points at string literals, so the text outlives every call and nobody frees it.
const char* g_lastConverter = "";

// Probes the CPU on first use; -1 marks the level as not yet known.
int Level()
{
    if (g_level < 0)
        g_level = CheckMMXTechnology();
    return g_level;
}

// True when the low four address bits are zero, as aligned 128-bit loads and stores require.
bool Aligned16(const void* p)
{
    return ((uintptr_t)p & 15) == 0;
}

// Records which member converts the picture.
#define MVX_CONVERT_WITH(fn, ...) (g_lastConverter = #fn, fn(__VA_ARGS__))

// Padded members place rows at the width rounded up to 16: for other widths
// the same walks run at plain strides, so nothing is written outside the
// picture's planes. SIMD members with width steps are left out for them too.
bool WidthIsPadded(int width)
{
    // 720 passes (45 x 16), while 360 leaves 8 and fails.
    return width % 16 == 0;
}

// The RGB walk with a fixed matrix: it takes neither a channel order nor a matrix from the caller.
// Any bytesPerPixel other than 3 is handled as 32-bit.
void Rgb420Table(int bytesPerPixel, int interlaced, int width, int height, const MvxByte* source, MvxWord* y,
                 MvxWord* u, MvxWord* v)
{
    // The switch alone is not enough: a width such as 360 takes a plain path even when MMX was
    // enabled.
    const bool simd = g_rgbMmx && WidthIsPadded(width);
    if (bytesPerPixel == 3) {
        if (simd)
            MVX_CONVERT_WITH(convertRGB24ToYUV420SE_MMX, interlaced, width, height, source, y, u, v, 3 * width);
        else
            MVX_CONVERT_WITH(convertRGB24ToYUV420SE, interlaced, width, height, source, y, u, v);
    } else if (simd) {
        MVX_CONVERT_WITH(convertRGB32ToYUV420SE_MMX, interlaced, width, height, source, y, u, v, 4 * width);
    } else if (WidthIsPadded(width)) {
        MVX_CONVERT_WITH(convertRGB32ToYUV420SE, interlaced, width, height, source, y, u, v, 0, kEncoderMatrix);
    } else {
        // The walk is called directly here with strides of width and width / 2, so the member's
        // name is recorded by hand.
        g_lastConverter = "convertRGB32ToYUV420SE";
        RgbTo420(MakeRgbLayout(source, width, height, 4, 0, true), width, height, y, u, v, width, width / 2,
                 RgbCoefficientsFor(kEncoderMatrix));
    }
}

void Rgb420General(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                   int bitsPerPixel, int order, int matrix)
{
    if (WidthIsPadded(width)) {
        MVX_CONVERT_WITH(convertRGBToYUV420SE_c, interlaced, width, height, source, y, u, v, bitsPerPixel, order, 0,
                         matrix, 0);
        return;
    }
    // Recorded even for a depth other than 24 or 32, for which nothing is written at these widths.
    g_lastConverter = "convertRGBToYUV420SE_c";
    if (bitsPerPixel == 24 || bitsPerPixel == 32)
        RgbTo420Groups(MakeRgbLayout(source, width, height, bitsPerPixel / 8, order, false), width, height, y, u, v,
                       width, width / 2, interlaced != 0, RgbCoefficientsFor(matrix));
}

typedef void (*PlanarMember)(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);
// Pairs a member with its own name so that a table lookup can still report what ran.
struct NamedMember {
    const char* name;
    PlanarMember fn;
};
// Plain, MMX, SSE, SSE2 members of each planar family.
#define MVX_PLANAR_FAMILY(prefix)                                                                                      \
    {                                                                                                                  \
        {#prefix, prefix}, {#prefix "_MMX", prefix##_MMX}, {#prefix "_SSE", prefix##_SSE},                             \
        {                                                                                                              \
#prefix "_SSE2", prefix##_SSE2                                                                             \
        }                                                                                                              \
    }
// Also serves IYUV input, which is therefore reported under the I420 names. Planar420 indexes by
// position, so the order plain, MMX, SSE, SSE2 must stay.
const NamedMember kI420Family[4] = MVX_PLANAR_FAMILY(convertI420ToYUV420SE);
const NamedMember kYv12Family[4] = MVX_PLANAR_FAMILY(convertYV12ToYUV420SE);

void Planar420(const NamedMember* family, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
               MvxWord* v)
{
    const int level = Level();
    // The SSE2 widening stores aligned: planes elsewhere take the MMX one,
    // which writes the same samples.
    const bool sse2 = level == CpuLevelSse2 && Aligned16(y) && Aligned16(u) && Aligned16(v);
    // The last arm catches every remaining level, including SSE2 with a misaligned plane.
    const NamedMember& m = level == CpuLevelPlain ? family[0]
                           : level == CpuLevelSse ? family[2]
                           : sse2                 ? family[3]
                                                  : family[1];
    g_lastConverter = m.name;
    m.fn(width, height, source, y, u, v);
}

}  // namespace

const char* QorvLastConverter()
{
    return g_lastConverter;
}

// Returns -1 until some conversion has needed the level; copies and RGB pictures never query it.
int QorvDispatchLevel()
{
    return g_level;
}

extern "C" int qorvConvertToYUV(GUID subtype, int chroma422, int interlaced, int width, int height,
                                const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v, int bottomUp)
{
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUV420SE)) {
        // The buffer is 4:2:0 whatever the engine is set to.
        g_lastConverter = "copy";
        // A negative size would turn into a huge size_t in the memcpy lengths below.
        if (width <= 0 || height <= 0)
            return 0;
        // Counts are in samples and doubled to bytes below. For 720 x 576, luma is 414720 and
        // chroma 103680, so U starts at byte 829440 and V at byte 1036800.
        const size_t luma = (size_t)width * height, chroma = luma / 4;
        memcpy(y, source, luma * 2);
        memcpy(u, source + luma * 2, chroma * 2);
        memcpy(v, source + luma * 2 + chroma * 2, chroma * 2);
        return 0;
    }
    if (IsEqualGUID(subtype, kRgb24) || IsEqualGUID(subtype, kRgb32)) {
        const bool rgb24 = IsEqualGUID(subtype, kRgb24);
        if (chroma422) {
            if (rgb24)
                MVX_CONVERT_WITH(convertRGB24ToYUV422SE, width, height, source, y, u, v, kEncoderMatrix);
            else
                MVX_CONVERT_WITH(convertRGB32ToYUV422SE, width, height, source, y, u, v, 0, kEncoderMatrix);
        } else if (bottomUp) {
            Rgb420Table(rgb24 ? 3 : 4, interlaced, width, height, source, y, u, v);
        } else {
            Rgb420General(interlaced, width, height, source, y, u, v, rgb24 ? 24 : 32, 0, kEncoderMatrix);
        }
        return 0;
    }
    // FOURCC subtypes compare by their first word only.
    const DWORD fourcc = subtype.Data1;
    // No FOURCC at all is reported as 2, apart from the 1 for an unknown one.
    if (fourcc == 0)
        return 2;
    const bool simdWidth = WidthIsPadded(width);
    if (fourcc == Fourcc('U', 'Y', 'V', 'Y')) {
        if (chroma422)
            MVX_CONVERT_WITH(convertUYVYToYUV422SE, width, height, source, y, u, v);
        else if (Level() == CpuLevelPlain || !simdWidth)
            MVX_CONVERT_WITH(convertUYVYToYUV420SE, width, height, source, y, u, v);
        else
            MVX_CONVERT_WITH(convertUYVYToYUV420SE_MMX, interlaced, width, height, source, y, u, v);
        return 0;
    }
    if (fourcc == Fourcc('Y', 'U', 'Y', '2')) {
        // The SSE2 member is chosen only if the source is aligned as well as all three planes.
        if (chroma422)
            MVX_CONVERT_WITH(convertYUY2ToYUV422SE, width, height, source, y, u, v);
        else if (!simdWidth)
            MVX_CONVERT_WITH(convertYUY2ToYUV420SE, interlaced, width, height, source, y, u, v);
        else if (Level() == CpuLevelSse2 && Aligned16(source) && Aligned16(y) && Aligned16(u) && Aligned16(v))
            MVX_CONVERT_WITH(convertYUY2ToYUV420SE_SSE2, interlaced, width, height, source, y, u, v);
        else
            MVX_CONVERT_WITH(convertYUY2ToYUV420SE_MMX, interlaced, width, height, source, y, u, v);
        return 0;
    }
    if (fourcc == Fourcc('Y', 'V', '1', '2')) {
        Planar420(kYv12Family, width, height, source, y, u, v);
        return 0;
    }
    if (fourcc == Fourcc('I', 'Y', 'U', 'V') || fourcc == Fourcc('I', '4', '2', '0')) {
        Planar420(kI420Family, width, height, source, y, u, v);
        return 0;
    }
    DbgLog((LOG_ERROR, 0, "qorvConvertToYUV: No YUV Converter for this format"));
    return 1;
}

extern "C" int qorvConvertToYUV2(DWORD fourcc, int bitCount, int chroma422, int interlaced, int width, int height,
                                 const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    GUID subtype;
    if (fourcc != 0) {
        // Only the first field decides the later FOURCC match. A nonzero fourcc wins and bitCount
        // is then ignored.
        subtype = {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    } else if (bitCount == 24) {
        subtype = kRgb24;
    } else if (bitCount == 32) {
        subtype = kRgb32;
    } else {
        return 1;
    }
    // The final 0 is bottomUp, so 4:2:0 RGB from here takes Rgb420General.
    return qorvConvertToYUV(subtype, chroma422, interlaced, width, height, source, y, u, v, 0);
}

extern "C" void qorvConvertRGBToYUV420SE(int interlaced, int width, int height, const MvxByte* source, MvxWord* y,
                                         MvxWord* u, MvxWord* v, int bitsPerPixel, int order, int, int matrix,
                                         int tableFlag, int mmxMode)
{
    // Must precede the table call, which reads the switch. With mmxMode of 0 or more, the value
    // from an earlier call stays in force.
    if (mmxMode < 0)
        g_rgbMmx = CheckMMXTechnology();
    // order and matrix matter only when tableFlag is 0; the table walk ignores both and skips
    // depths other than 24 and 32.
    if (tableFlag == 0)
        Rgb420General(interlaced, width, height, source, y, u, v, bitsPerPixel, order, matrix);
    else if (bitsPerPixel == 32 || bitsPerPixel == 24)
        Rgb420Table(bitsPerPixel / 8, interlaced, width, height, source, y, u, v);
}
