// The XviD and DivX settings the AVI profile writes before it adds its
// compressor: the record's fields under their names, and the DivX command
// line under every build name, without a terminator.
#include <gtest/gtest.h>

#include <PrivateHive.h>

#include "CodecRateSettings.h"

#include <cstring>
#include <map>
#include <string>

namespace {

struct Value {
    DWORD type = 0;
    std::string bytes;
};

// Read as stored (wide): the ANSI calls may add a terminator to what they
// return. Texts come back as their ASCII bytes, terminator included when
// one is stored.
std::map<std::string, Value> ValuesOf(const char* path)
{
    std::map<std::string, Value> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++) {
        WCHAR name[300];
        BYTE data[1200];
        DWORD nameSize = 300, dataSize = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        std::string narrowName;
        for (DWORD k = 0; k < nameSize; k++)
            narrowName += static_cast<char>(name[k]);
        std::string bytes;
        if (type == REG_SZ)
            for (DWORD k = 0; k + 1 < dataSize; k += 2)
                bytes += static_cast<char>(data[k]);
        else
            bytes.assign(reinterpret_cast<char*>(data), dataSize);
        values[narrowName] = {type, bytes};
    }
    RegCloseKey(key);
    return values;
}

std::string Dword(DWORD v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

const char* const kBuilds[] = {"b1571-CenterOfTheSun ", "06_01_01_01031_Tiger_WinCodec", "b1697-ThermonuclearFusion",
                               "b1737-TwinTurbocharger"};
const char kState[] = "Software\\DivXNetworks\\DivX4Windows\\State";

TEST(SetDivXState, WritesTheCommandUnderEveryBuildName)
{
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    EXPECT_EQ(SetDivXState(5000000, 2, 0), 0);
    auto values = ValuesOf(kState);
    EXPECT_EQ(values.size(), 8u);
    for (const char* build : kBuilds) {
        EXPECT_EQ(values[build].type, static_cast<DWORD>(REG_SZ)) << build;
        EXPECT_EQ(values[build].bytes, "-bv1 4000000 -dir 'c:\\' -profile=4 -nf") << build;
        EXPECT_EQ(values[std::string(build) + "Artwork"].bytes, "enabled") << build;
    }

    // A build named by the key's default value gets the same two values.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kState, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const char extra[] = "b2100-Extra";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(extra), sizeof extra);
    RegCloseKey(key);
    EXPECT_EQ(SetDivXState(150000, 3, 0), 0);
    values = ValuesOf(kState);
    EXPECT_EQ(values.size(), 11u);  // the default value itself counts
    EXPECT_EQ(values["b2100-Extra"].bytes, "-bv1 150000 -dir 'c:\\' -profile=3 -nf");
    EXPECT_EQ(values["b2100-ExtraArtwork"].bytes, "enabled");
    EXPECT_EQ(values["b1737-TwinTurbocharger"].bytes, "-bv1 150000 -dir 'c:\\' -profile=3 -nf");
}

TEST(SetDivXState, CommandTextByModeAndLevel)
{
    struct Case {
        int bitrate, level, mode;
        const char* text;
    };
    const Case cases[] = {
        {5000000, 2, 0, "-bv1 4000000 -dir 'c:\\' -profile=4 -nf"},
        {150000, 3, 0, "-bv1 150000 -dir 'c:\\' -profile=3 -nf"},
        {2500000, 1, 2, "-bvn1 2500000 -dir 'c:\\' -profile=3 -nf"},
        {100000, 1, 3, "-bvnn 100000 -dir 'c:\\' -profile=1 -nf"},
        {100001, 1, 7, "-bv1 100001 -profile=2 -nf"},
    };
    for (const Case& c : cases) {
        char text[128];
        FormatDivXCommand(c.bitrate, c.level, c.mode, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.bitrate << " " << c.level << " " << c.mode;
    }
}

TEST(CodecConfigWriters, StoreTheRecordsFields)
{
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    CodecRateSettings s;
    s.mode = 2;
    s.bitrate = 1800;
    s.desiredSize = 700000;
    std::strcpy(s.statsFile, "C:\\temp\\video.stats");
    s.use2passBitrate = 1;
    EXPECT_EQ(SetXviDConfig(&s), 0);
    auto xvid = ValuesOf("Software\\GNU\\XviD");
    EXPECT_EQ(xvid.size(), 5u);
    EXPECT_EQ(xvid["mode"].bytes, Dword(2));
    EXPECT_EQ(xvid["bitrate"].bytes, Dword(1800));
    EXPECT_EQ(xvid["desired_size"].bytes, Dword(700000));
    EXPECT_EQ(xvid["use_2pass_bitrate"].bytes, Dword(1));
    EXPECT_EQ(xvid["stats"].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(xvid["stats"].bytes, std::string("C:\\temp\\video.stats") + '\0');

    s.mode = 3;
    s.bitrate = 3000000;
    EXPECT_EQ(SetDivXConfig(&s), 0);
    auto divx = ValuesOf("Software\\DivXNetworks\\DivX4Windows");
    EXPECT_EQ(divx["VBR mode"].bytes, Dword(3));
    EXPECT_EQ(divx["Bitrate"].bytes, Dword(3000000));
    EXPECT_EQ(LastCodecRateSettings().bitrate, 3000000);
    EXPECT_STREQ(LastCodecRateSettings().statsFile, "C:\\temp\\video.stats");

    // A stats path that fills its 260 bytes without a terminator is stored cut at its end.
    std::memset(s.statsFile, 'a', sizeof s.statsFile);
    EXPECT_EQ(SetXviDConfig(&s), 0);
    EXPECT_EQ(ValuesOf("Software\\GNU\\XviD")["stats"].bytes, std::string(260, 'a') + '\0');
}

}  // namespace
