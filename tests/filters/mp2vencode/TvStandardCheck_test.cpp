/*
 * Checks how the television standard is chosen, with 1 for NTSC and 0 for PAL. A TVStandard value
 * of 0 or 1 in the current settings key decides; with -1 or no value the time zone bias does. The
 * tests replace the bias reader, so the machine's own time zone plays no part.
 */
#include <gtest/gtest.h>

#include "EncoderTestKey.h"
#include "TvStandardCheck.h"
#include "VexaPumpOptions.h"

namespace {

LONG g_bias;
// The reader is installed as a plain function pointer and cannot carry state, hence the global
// that BiasReader fills.
LONG FakeBias()
{
    return g_bias;
}

struct BiasReader {
    explicit BiasReader(LONG bias)
    {
        g_bias = bias;
        M2vSetTimeZoneBiasReader(FakeBias);
    }
    ~BiasReader() { M2vSetTimeZoneBiasReader(nullptr); }
};

// Bias is in minutes and positive west of UTC, so 300 is UTC-5. The change lies between 239 and
// 240.
TEST(TvStandardCheck, TimeZonesWestOfUtcMinus3AreNtsc)
{
    EncoderTestKey key;
    const struct {
        LONG bias;
        int mode;
    } cases[] = {{300, 1}, {-60, 0}, {180, 0}, {239, 0}, {240, 1}, {-600, 0}, {600, 1}};
    for (const auto& c : cases) {
        BiasReader reader(c.bias);
        EXPECT_EQ(c.mode, qorvSystemCheckPalOrNtsc()) << "bias " << c.bias;
    }
}

TEST(TvStandardCheck, RegistryValueForcesOrKeeps)
{
    EncoderTestKey key;
    const struct {
        int value;  // -2: no value
        LONG bias;
        int mode;
    } cases[] = {{0, 300, 0}, {1, -60, 1}, {-1, 300, 1}, {-1, -60, 0}, {-2, 300, 1}, {-2, 60, 0}};
    for (const auto& c : cases) {
        BiasReader reader(c.bias);
        // Removes the value written by the preceding row; otherwise the -2 rows would read it.
        RegDeleteTreeA(HKEY_CURRENT_USER, key.Path());
        if (c.value != -2)
            key.SetDword("TVStandard", (DWORD)c.value);
        EXPECT_EQ(c.mode, qorvSystemCheckPalOrNtsc()) << "TVStandard " << c.value << " bias " << c.bias;
    }
}

TEST(TvStandardCheck, ReadsUnderTheSubkeyOfTheLastCaptureSettings)
{
    EncoderTestKey first;
    // This bias alone gives 0, so a 1 below can only come from the registry value under the "_a"
    // subkey.
    BiasReader reader(-60);
    const std::string a = std::string(first.Subkey()) + "_a", b = std::string(first.Subkey()) + "_b";
    const std::string base = "SOFTWARE\\Tervalis\\vexaPEG\\";
    DWORD ntsc = 1;
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (base + a).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &h, nullptr));
    RegSetValueExA(h, "TVStandard", 0, REG_DWORD, reinterpret_cast<BYTE*>(&ntsc), sizeof ntsc);
    RegCloseKey(h);

    vexaPumpOptions withA("a", a.c_str());
    EXPECT_EQ(base + a, M2vSettingsKey());
    EXPECT_EQ(1, withA.TVMode);
    EXPECT_EQ(1, qorvSystemCheckPalOrNtsc());
    vexaPumpOptions withB("b", b.c_str());
    EXPECT_EQ(0, withB.TVMode);
    EXPECT_EQ(0, qorvSystemCheckPalOrNtsc());
    // A null subkey keeps the key as it stands.
    vexaPumpOptions withNull("c", nullptr);
    EXPECT_EQ(base + b, M2vSettingsKey());
    EXPECT_STREQ("", withNull.subkey);
    // The "_a" key is a sibling of the fixture's key rather than a child, so it is deleted here.
    RegDeleteTreeA(HKEY_CURRENT_USER, (base + a).c_str());
}

}  // namespace
