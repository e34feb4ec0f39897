// GUID and event naming, GUID text parsing and the graph file folder.
#include <gtest/gtest.h>

#include <string>

#include "MediaGraph.h"
#include "SourceSelection.h"
#include "dshow_subtypes.h"
#include "nFilePath.h"
#include "wmsdk_supplement.h"

#include <shlobj.h>

// A GUID can stand in several lists under different names. The lookup returns the first match, so
// reordering the lists changes the names that appear in logs.
TEST(GuidNames, TableOrderFourCCTextAndUnknowns)
{
    struct Case {
        GUID guid;
        const char* name;
    };
    const GUID unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // FourCC values hold their first letter in the lowest byte: 0x44495658 is 58 56 49 44 in
    // memory, which reads XVID.
    const Case cases[] = {
        {MEDIATYPE_Video, "MEDIATYPE_Video"},
        {MEDIASUBTYPE_MPEG2_VIDEO, "MEDIASUBTYPE_MPEG2_VIDEO"},
        {FORMAT_MPEG2Video, "FORMAT_MPEG2_VIDEO"},  // the MPEG list names it first
        {FORMAT_VideoInfo, "WMFORMAT_VideoInfo"},   // the earlier of two names wins
        {MEDIATYPE_Audio, "MEDIATYPE_Audio"},       // before WMMEDIATYPE_Audio
        {MEDIASUBTYPE_PCM, "MEDIASUBTYPE_PCM"},
        {CLSID_FilterGraph, "CLSID_FilterGraph"},
        {LOOK_UPSTREAM_ONLY, "LOOK_UPSTREAM_ONLY"},
        {WMMEDIATYPE_Image, "WMMEDIATYPE_Image"},
        {DirectShow::SourceType::WMStream, "MEDIATYPE_WMUnknown"},  // the head of the table
        {DirectShow::SourceType::WMVideoNeedsIcm, "MEDIASUBTYPE_WMVideoStream"},
        {DirectShow::SourceType::WMAudioNeedsAcm, "MEDIASUBTYPE_WMAudioStream"},
        {DirectShow::SourceClass::Ac3Parser, "CLSID_AC3_PARSER"},
        {FourCCSubtype(0x000000FF), "MEDIASUBTYPE_AAC"},
        {FourCCSubtype(0x00002001), "MEDIASUBTYPE_DTS"},
        {FourCCSubtype(0x00000055), "MEDIASUBTYPE_MP3"},
        {FourCCSubtype(0x44495658), "MEDIASUBTYPE_XVID"},  // 'XVID'
        {FourCCSubtype(0x30355844), "MEDIASUBTYPE_DivX5"},
        {FourCCSubtype(0x33564944), "MEDIASUBTYPE_DivX3"},
        {unknown, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DirectShow::GuidName(c.guid), c.name);

    char buffer[DirectShow::GuidNameBufferSize];
    // The buffer variants return 0 for a known GUID and 1 for an unknown one, and still write a
    // text then. That text differs by function: GUID_UNKNOWN here, Format_None for formats, and
    // Unknown from GuidName.
    EXPECT_EQ(GetMediaSubtypeName(buffer, MEDIASUBTYPE_YUY2), 0);
    EXPECT_STREQ(buffer, "MEDIASUBTYPE_YUY2");
    EXPECT_EQ(GetMediaSubtypeName(buffer, unknown), 1);
    EXPECT_STREQ(buffer, "GUID_UNKNOWN");

    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = unknown;
    type.formattype = FORMAT_WaveFormatEx;
    // Twelve bytes leave room for eleven characters and the closing zero, so a cut name is still
    // terminated and counts as found.
    char small[12];
    EXPECT_EQ(GetFormatTypeName(small, &type, sizeof(small)), 0);
    EXPECT_STREQ(small, "WMFORMAT_Wa");  // the table's first name for it, cut to the buffer
    type.formattype = unknown;
    EXPECT_EQ(GetFormatTypeName(buffer, &type, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "Format_None");

    // Room for two full names and the blanks between them.
    char text[2 * DirectShow::GuidNameBufferSize + 2];
    EXPECT_EQ(GetMediaTypeText(text, &type), S_OK);
    // The unknown subtype is written out as its braced GUID here, so the text still identifies it.
    EXPECT_STREQ(text, "MEDIATYPE_Audio  {12345678-1234-5678-0102-030405060708}");
}

TEST(GuidNames, EventNames)
{
    // Zero is the one code that comes back as a digit; gaps such as 4 and 15 give EC_UNKNOWN.
    EXPECT_STREQ(DirectShow::GetEventName(0), "0");
    EXPECT_STREQ(DirectShow::GetEventName(EC_COMPLETE), "EC_COMPLETE");
    EXPECT_STREQ(DirectShow::GetEventName(EC_ERRORABORT), "EC_ERRORABORT");
    EXPECT_STREQ(DirectShow::GetEventName(4), "EC_UNKNOWN");
    EXPECT_STREQ(DirectShow::GetEventName(15), "EC_UNKNOWN");
    EXPECT_STREQ(DirectShow::GetEventName(0x50), "EC_GRAPH_CHANGED");
    EXPECT_STREQ(DirectShow::GetEventName(0x201), "EC_SNDDEV_OUT_ERROR");
    EXPECT_STREQ(DirectShow::GetEventName(0x8000), "EC_USER");
    // Of the application's own range only the first two codes have names; 0x8002 is already
    // unknown.
    EXPECT_STREQ(DirectShow::GetEventName(0x8001), "EC_USER+1");
    EXPECT_STREQ(DirectShow::GetEventName(0x8002), "EC_UNKNOWN");
}

TEST(CGuidToString, ParsesBracedTextAndRefusesTheRest)
{
    CGuidToString parser;
    GUID guid = {};
    EXPECT_EQ(parser.StringToGuid(L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}", &guid), S_OK);
    EXPECT_EQ(guid, CLSID_FilterGraph);
    EXPECT_EQ(parser.StringToGuid(L"{e436ebb3-524f-11ce-9f53-0020af0ba770}", &guid), S_OK);
    EXPECT_EQ(guid, CLSID_FilterGraph);

    // A value that is neither zero nor the parsed GUID tells an untouched output from a cleared
    // one.
    const GUID sentinel = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {1, 2, 3, 4, 5, 6, 7, 8}};
    guid = sentinel;
    // The opening brace is checked before the output is written, which is why this failure leaves
    // it alone.
    EXPECT_EQ(parser.StringToGuid(L"E436EBB3-524F-11CE-9F53-0020AF0BA770", &guid), E_FAIL);
    EXPECT_EQ(guid, sentinel);  // no brace: untouched

    const GUID zero = {};
    const wchar_t* broken[] = {
        L"{E436EBB3-524F-11CE-9F53-0020AF0BA770",  // closing brace missing
        L"{E436EBB3-524F-11CE-9F53-0020AF0BA7}",   // ends early
        L"{E436EBB3-524F}",
    };
    for (const wchar_t* text : broken) {
        // Set again for each text, so the zeros must come from this call. Once past the opening
        // brace, a failure clears the whole GUID and leaves no half-read fields.
        guid = sentinel;
        EXPECT_EQ(parser.StringToGuid(text, &guid), E_FAIL);
        EXPECT_EQ(guid, zero);
    }

    // A character that is no hex digit counts as 0.
    EXPECT_EQ(parser.StringToGuid(L"{E436EBx3-524F-11CE-9F53-0020AF0BA770}", &guid), S_OK);
    // Only the x turns into 0 and the digits around it keep their places: EBx3 becomes EB03, where
    // the valid text gave EBB3. Success therefore does not prove that every character was a hex
    // digit.
    EXPECT_EQ(guid.Data1, 0xE436EB03u);
}

TEST(GraphDiagnostics, RelativeGraphFileNamesGoUnderTheDocumentsFolder)
{
    nFilePath documents(CSIDL_PERSONAL);
    std::string expected = std::string(documents.GetPath()) + "\\Tervalis\\";
    // This deletes the folder only when it is empty, so graph files already kept there survive the
    // test.
    RemoveDirectoryA(expected.c_str());  // made again on the first relative name

    wchar_t path[256];
    // The size is given in characters, not bytes, and matches the wide buffer.
    ASSERT_TRUE(DirectShow::MakeGraphFilePath(L"app.grf", path, 256));
    EXPECT_STREQ(DirectShow::GetGraphFileFolder(), expected.c_str());
    DWORD attributes = GetFileAttributesA(expected.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    char ansi[300];
    WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof(ansi), nullptr, nullptr);
    EXPECT_EQ(std::string(ansi), expected + "app.grf");

    // Absolute names stay as they are; a forward slash is relative.
    ASSERT_TRUE(DirectShow::MakeGraphFilePath(L"D:\\x.grf", path, 256));
    EXPECT_STREQ(path, L"D:\\x.grf");
    ASSERT_TRUE(DirectShow::MakeGraphFilePath(L"\\\\server\\share\\x.grf", path, 256));
    EXPECT_STREQ(path, L"\\\\server\\share\\x.grf");
    // A single forward slash does not make a name absolute; it is kept and follows the folder's
    // own backslash.
    ASSERT_TRUE(DirectShow::MakeGraphFilePath(L"/x.grf", path, 256));
    WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof(ansi), nullptr, nullptr);
    EXPECT_EQ(std::string(ansi), expected + "/x.grf");

    // A path that does not fit is refused.
    std::wstring longName(250, L'a');
    // 250 characters leave 6 of 256, one of them for the closing zero, while the fixed end of the
    // folder alone takes 10. The call returns false instead of cutting the name.
    EXPECT_FALSE(DirectShow::MakeGraphFilePath(longName.c_str(), path, 256));
}
