/*
 * Checks how Windows versions are named and how the DirectX version is worked out. The tables use
 * version records filled in by hand and lambdas in place of the system's lookups, so their
 * expected results do not depend on the machine. Two tests also ask the running system: one checks
 * only how the Windows name begins, the other picks its expected DirectX version by whether the
 * diagnostics route works.
 */
#include <gtest/gtest.h>

#include "SystemInfo.h"

#include <cstring>
#include <map>
#include <string>

namespace {

OSVERSIONINFOEXA record(DWORD platform, DWORD major, DWORD minor, const char* sp, BYTE product = 0, WORD suite = 0)
{
    OSVERSIONINFOEXA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    // strncpy adds no NUL when the source fills its limit; stopping one short leaves the last byte
    // at the zero set by the initializer.
    strncpy(v.szCSDVersion, sp, sizeof v.szCSDVersion - 1);
    v.wProductType = product;
    v.wSuiteMask = suite;
    return v;
}

WindowsVersionProbe probe(const char* productType, bool sp6a)
{
    WindowsVersionProbe p;
    // A null product type stands for a lookup that fails. The lambda keeps only the pointer, so
    // the text must outlive the probe; the callers pass literals.
    p.productType = [productType](char* value, DWORD size) {
        if (!productType)
            return false;
        strncpy(value, productType, size - 1);
        return true;
    };
    p.hasServicePack6a = [sp6a] { return sp6a; };
    return p;
}

}  // namespace

TEST(WindowsVersion, NamingRules)
{
    const DWORD NT = VER_PLATFORM_WIN32_NT, W9X = VER_PLATFORM_WIN32_WINDOWS;
    // With extended set, the product type and suite mask in the record choose the edition; without
    // it, the probe's product type does, as in the "LANMANNT" row. The parentheses repeat the
    // record's service pack text unchanged: the 6a row is named after the probe's answer but still
    // ends in "(Service Pack 6)". The blade suite gives the Web Edition only while the small
    // business bit is absent.
    const struct {
        OSVERSIONINFOEXA v;
        bool extended;
        const char* productType;
        bool sp6a;
        const char* text;
    } cases[] = {
        {record(W9X, 4, 10, " A "), true, nullptr, false, "Microsoft Windows 98 SE  V4.10 ( A )"},
        {record(W9X, 4, 0, " C"), true, nullptr, false, "Microsoft Windows 95 (OSR2)  V4.0 ( C)"},
        {record(W9X, 4, 90, ""), true, nullptr, false, "Microsoft Windows ME V4.90 ()"},
        {record(NT, 5, 1, "Service Pack 2", VER_NT_WORKSTATION), true, nullptr, false,
         "Microsoft Windows XP Professional Service Pack 2 V5.1 (Service Pack 2)"},
        {record(NT, 5, 1, "", VER_NT_WORKSTATION, VER_SUITE_PERSONAL), true, nullptr, false,
         "Microsoft Windows XP Home Edition  V5.1 ()"},
        {record(NT, 5, 0, "Service Pack 4", VER_NT_SERVER), true, nullptr, false,
         "Microsoft Windows 2000 Server Service Pack 4 V5.0 (Service Pack 4)"},
        {record(NT, 5, 2, "", VER_NT_SERVER, VER_SUITE_BLADE), true, nullptr, false,
         "Microsoft Windows Server 2003 Web Edition  V5.2 ()"},
        {record(NT, 5, 2, "", VER_NT_SERVER, VER_SUITE_BLADE | VER_SUITE_SMALLBUSINESS), true, nullptr, false,
         "Microsoft Windows Server 2003 Standard Edition  V5.2 ()"},
        {record(NT, 6, 1, "Service Pack 1", VER_NT_WORKSTATION), true, nullptr, false,
         "Microsoft Windows Vista or later Professional Service Pack 1 V6.1 (Service Pack 1)"},
        {record(NT, 4, 0, "Service Pack 6", VER_NT_WORKSTATION), true, nullptr, true,
         "Microsoft Windows NT Workstation 4.0  Service Pack 6a V4.0 (Service Pack 6)"},
        {record(NT, 4, 0, "Service Pack 5"), false, "LANMANNT", false,
         "Microsoft Windows NT Server Service Pack 5 V4.0 (Service Pack 5)"},
        {record(NT, 10, 0, "", VER_NT_WORKSTATION), true, nullptr, false,
         "Microsoft Windows NT/Unknown Professional  V10.0 ()"},
        {record(0, 3, 1, ""), true, nullptr, false, "Microsoft Win32s V3.1 ()"},
        {record(7, 1, 0, ""), true, nullptr, false, "Windows - Unknown V1.0 ()"},
    };
    for (const auto& c : cases) {
        char text[WINDOWS_VERSION_TEXT_SIZE];
        EXPECT_EQ(FormatWindowsVersionName(c.v, c.extended, probe(c.productType, c.sp6a), text), 1);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(WindowsVersion, FailedProductTypeLookupGivesZero)
{
    char text[WINDOWS_VERSION_TEXT_SIZE];
    // Without extended data the edition depends on the lookup. When that fails, the result is 0
    // and the buffer keeps the name as far as it was built, with neither edition nor version.
    EXPECT_EQ(FormatWindowsVersionName(record(VER_PLATFORM_WIN32_NT, 4, 0, "Service Pack 3"), false,
                                       probe(nullptr, false), text),
              0);
    EXPECT_STREQ(text, "Microsoft Windows NT");
}

TEST(WindowsVersion, RealSystemGivesAName)
{
    char text[WINDOWS_VERSION_TEXT_SIZE];
    ASSERT_EQ(GetWindowsVersionText(text), 1);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(std::string(text).rfind("Microsoft Windows", 0), 0u) << text;
}

TEST(DirectXVersion, FileVersionTable)
{
    using Files = std::map<std::string, ULONGLONG>;
    // The number holds the major version in its high word, then a byte for the minor version and
    // one for the letter, so 6.1a is 0x00060101. Further files refine the answer: ddraw.dll at
    // 5.1.2258.400 alone means 8.0, and d3d8.dll at 5.1.2600.901 beside it makes that 8.1a. In the
    // d3d9.dll row that file settles on 9.0 although its own version is just 1.0.0.0.
    const struct {
        Files files;
        DWORD number;
    } cases[] = {
        {{}, 0},
        {{{"ddraw.dll", MakeVersionNumber(4, 5, 0, 155)}}, 0x00050000},
        {{{"ddraw.dll", MakeVersionNumber(4, 6, 0, 436)}, {"dplayx.dll", MakeVersionNumber(4, 6, 3, 518)}}, 0x00060101},
        {{{"ddraw.dll", MakeVersionNumber(5, 1, 2258, 400)}}, 0x00080000},
        {{{"ddraw.dll", MakeVersionNumber(5, 1, 2258, 400)}, {"d3d8.dll", MakeVersionNumber(5, 1, 2600, 901)}},
         0x00080101},
        {{{"d3d8.dll", MakeVersionNumber(4, 8, 0, 1)}, {"d3d9.dll", MakeVersionNumber(1, 0, 0, 0)}}, 0x00090000},
        {{{"ddraw.dll", MakeVersionNumber(4, 9, 0, 0)}, {"dpnet.dll", MakeVersionNumber(5, 2, 3677, 134)}}, 0x00080200},
    };
    for (const auto& c : cases) {
        DWORD major, minor;
        char letter;
        DirectXVersionFromFiles(
            [&](const char* name, ULONGLONG* v) {
                auto it = c.files.find(name);
                // A file missing from the map fails like one missing from the disk, so the empty
                // row gives version 0.
                if (it == c.files.end())
                    return E_FAIL;
                *v = it->second;
                return S_OK;
            },
            &major, &minor, &letter);
        EXPECT_EQ(DirectXVersionNumber(major, minor, letter), c.number);
    }
}

TEST(DirectXVersion, NumberAndText)
{
    // The letter counts from a = 1, so c adds 3; a blank stands for no letter and adds 0.
    EXPECT_EQ(DirectXVersionNumber(9, 0, 'c'), 0x00090003u);
    EXPECT_EQ(DirectXVersionNumber(8, 1, ' '), 0x00080100u);
    EXPECT_EQ(CompareVersionNumbers(MakeVersionNumber(5, 0, 0, 0), MakeVersionNumber(4, 9, 9, 9)), 1);
    EXPECT_EQ(CompareVersionNumbers(MakeVersionNumber(4, 0, 0, 1), MakeVersionNumber(4, 0, 0, 2)), -1);

    // Wine's diagnostics provider reports 9.0c when it can build its tree;
    // without a sound driver (as in the test prefix) it fails and the file
    // route answers 9.0 from d3d9.dll.
    DWORD dxMajor = 0, dxMinor = 0;
    char dxLetter = ' ';
    const bool viaDxDiag = SUCCEEDED(GetDirectXVersionViaDxDiag(&dxMajor, &dxMinor, &dxLetter));
    DWORD version = 0;
    char text[16];
    ASSERT_EQ(GetDirectXVersion(&version, text, sizeof text), S_OK);
    EXPECT_EQ(version, viaDxDiag ? 0x00090003u : 0x00090000u);
    EXPECT_STREQ(text, viaDxDiag ? "9.0c" : "9.0");
    // Four bytes hold "9.0" and its NUL but not "9.0c", so a letter is cut off and the expected
    // text is the same by either route. The null version pointer shows that this result is
    // optional.
    char shortText[4];
    ASSERT_EQ(GetDirectXVersion(nullptr, shortText, sizeof shortText), S_OK);
    EXPECT_STREQ(shortText, "9.0");
    EXPECT_EQ(GetFileVersionNumber(nullptr, nullptr), E_INVALIDARG);
}
