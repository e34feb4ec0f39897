// CMediaType and the media-type functions.
#include <gtest/gtest.h>

#include "DShowBase.h"
#include "KitTypes.h"

// Exercises media types as plain values, with no filter or graph involved. The tests build a type
// from the kit or from bare GUIDs, then change its fields or its format block. A copy counts as
// deep when the contents compare equal while the block addresses differ. The later tests check
// where the bitmap header sits in each video format and how some subtype GUIDs are formed.
TEST(DShowMediaType, NewTypeCopyAndFormatBlocks)
{
    CMediaType empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(empty.IsFixedSize());
    EXPECT_EQ(empty.GetSampleSize(), 1u);
    EXPECT_EQ(empty.Format(), nullptr);

    CMediaType a = kit::MakeType(kit::MEDIASUBTYPE_KitA, 188, 16, 7);
    EXPECT_TRUE(a.IsValid());
    CMediaType b(a);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.Format(), b.Format());  // a deep copy
    b.Format()[3] ^= 1;
    EXPECT_TRUE(a != b);

    // Reallocation keeps the leading bytes and zeroes the new ones.
    BYTE* p = b.ReallocFormatBuffer(20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 7);
    // The block began with 16 bytes, so index 19 lies in the four that were added.
    EXPECT_EQ(p[19], 0);
    EXPECT_EQ(b.FormatLength(), 20u);
    b.ResetFormatBuffer();
    EXPECT_EQ(b.FormatLength(), 0u);
    EXPECT_EQ(b.Format(), nullptr);

    b = a;
    b = b;  // self-assignment keeps the block
    EXPECT_TRUE(a == b);
    b.SetVariableSize();
    EXPECT_EQ(b.GetSampleSize(), 0u);
    b.InitMediaType();
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.Format(), nullptr);
}

TEST(DShowMediaType, TaskMemoryCopiesAndPartialMatches)
{
    CMediaType a = kit::MakeType(kit::MEDIASUBTYPE_KitB, 4, 8);
    AM_MEDIA_TYPE* p = CreateMediaType(&a);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(a == CMediaType(*p));
    EXPECT_NE(p->pbFormat, a.pbFormat);
    DeleteMediaType(p);
    DeleteMediaType(nullptr);

    AM_MEDIA_TYPE target = {};
    EXPECT_EQ(CopyMediaType(&target, &a), S_OK);
    EXPECT_EQ(target.cbFormat, 8u);
    // Frees just the block and clears its fields, because target itself lives on the stack;
    // DeleteMediaType above frees the structure as well.
    FreeMediaType(target);
    EXPECT_EQ(target.pbFormat, nullptr);
    EXPECT_EQ(target.cbFormat, 0u);

    // With just the major type set, the unset fields act as wildcards, so this matches a until a
    // differing subtype is filled in.
    CMediaType partial(&kit::MEDIATYPE_KitTest);
    EXPECT_TRUE(partial.IsPartiallySpecified());
    EXPECT_TRUE(a.MatchesPartial(&partial));
    partial.SetSubtype(&kit::MEDIASUBTYPE_KitA);
    EXPECT_FALSE(a.MatchesPartial(&partial));
    EXPECT_FALSE(a.IsPartiallySpecified());
}

TEST(DShowMediaType, BitmapHeaderOfEveryVideoFormat)
{
    struct Case {
        const GUID* format;
        ULONG offset;
    } cases[] = {{&FORMAT_VideoInfo, 48}, {&FORMAT_MPEGVideo, 48}, {&FORMAT_VideoInfo2, 72}, {&FORMAT_MPEG2Video, 72}};
    for (const Case& c : cases) {
        CMediaType mt(&MEDIATYPE_Video);
        mt.SetFormatType(c.format);
        // Room for exactly the 40-byte header after the offset: 48 + 40 = 88 or 72 + 40 = 112
        // bytes. One byte less must give null.
        BYTE* block = mt.AllocFormatBuffer(c.offset + sizeof(BITMAPINFOHEADER));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<BYTE*>(GetBitmapHeader(&mt)), block + c.offset);
        // A block that stops short of the header has none.
        mt.ReallocFormatBuffer(c.offset + sizeof(BITMAPINFOHEADER) - 1);
        EXPECT_EQ(GetBitmapHeader(&mt), nullptr);
    }
    CMediaType audio(&MEDIATYPE_Audio);
    audio.SetFormatType(&FORMAT_WaveFormatEx);
    // 200 bytes would hold either video layout, so the null result has to come from the format
    // type and not from the length.
    audio.AllocFormatBuffer(200);
    EXPECT_EQ(GetBitmapHeader(&audio), nullptr);
    EXPECT_EQ(GetBitmapHeader(nullptr), nullptr);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, bmiHeader), 48u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER2, bmiHeader), 72u);
    EXPECT_EQ(offsetof(MPEG1VIDEOINFO, hdr.bmiHeader), 48u);
    EXPECT_EQ(offsetof(MPEG2VIDEOINFO, hdr.bmiHeader), 72u);
}

TEST(DShowMediaType, SubtypesTheSystemHeadersLack)
{
    EXPECT_EQ(MEDIASUBTYPE_I420, FourCCSubtype(MAKEFOURCC('I', '4', '2', '0')));
    EXPECT_EQ(MEDIASUBTYPE_AAC, FourCCSubtype(0xFF));
    EXPECT_EQ(MEDIASUBTYPE_AVC1, FourCCSubtype(MAKEFOURCC('A', 'V', 'C', '1')));
    EXPECT_EQ(MEDIASUBTYPE_MP4V, FourCCSubtype(MAKEFOURCC('M', 'P', '4', 'V')));
    // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
    WCHAR text[40];
    StringFromGUID2(MEDIASUBTYPE_SVCD_SUBPICTURE, text, 40);
    EXPECT_STREQ(text, L"{DA5B82EE-6BD2-426F-BF1E-30112DA78AE1}");
}
