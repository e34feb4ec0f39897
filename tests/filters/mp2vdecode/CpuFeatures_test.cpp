// Processor features of the decoder and the CPU helpers of the filters.
#include <gtest/gtest.h>

#include "CpuHelpers.h"
#include "KernelTestSupport.h"
#include "TestRegistry.h"

namespace {

// Bits of EDX from CPUID leaf 1.
const uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;
// Bits of EDX from extended leaf 0x80000001, a separate word from the one above.
const uint32_t kExt3DNow = 1u << 31, kExtMmx = 1u << 22;

// Builds a processor's answers by hand, so the tests do not depend on the host. vendor must hold
// at least 12 characters, since exactly 12 are copied without a terminator. The default signature
// 0x6FB is family 6.
CpuidSnapshot Cpu(const char* vendor, uint32_t edx, uint32_t ext, uint32_t maxExt = 0x80000008u,
                  uint32_t signature = 0x6FB)
{
    CpuidSnapshot c = {};
    c.hasCpuid = true;
    c.maxLeaf = 10;
    memcpy(c.vendor, vendor, 12);
    c.leaf1Eax = signature;
    c.leaf1Edx = edx;
    c.maxExtLeaf = maxExt;
    c.ext1Edx = ext;
    return c;
}

TEST(CpuFeatures, WordFromProcessorAnswers)
{
    struct Case {
        const char* what;
        CpuidSnapshot cpu;
        uint32_t expected;
    };
    CpuidSnapshot none = {};
    // CpuMmxExt has two sources: SSE implies it, and so does AMD's extended bit 22 without SSE.
    // The last case sets that bit too, but its highest extended leaf is 0x2, below 0x80000001, so
    // the bit is ignored.
    const Case cases[] = {
        {"no CPUID", none, 0},
        {"no MMX", Cpu("GenuineIntel", 0, 0), 0},
        {"MMX only", Cpu("GenuineIntel", kMmx, 0), CpuMmx},
        {"SSE2 processor", Cpu("GenuineIntel", kMmx | kSse | kSse2, 0), CpuMmx | CpuMmxExt | CpuSse | CpuSse2},
        {"AMD MMX extensions without SSE", Cpu("AuthenticAMD", kMmx, kExtMmx | kExt3DNow),
         CpuMmx | CpuMmxExt | Cpu3DNow},
        {"3DNow! alone", Cpu("AuthenticAMD", kMmx, kExt3DNow), CpuMmx | Cpu3DNow},
        {"no extended leaf: its answer does not count", Cpu("GenuineIntel", kMmx, kExtMmx, 0x2), CpuMmx},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CpuFeaturesFrom(c.cpu)) << c.what;
}

TEST(CpuFeatures, ModuleWordIsThisProcessor)
{
    CpuidSnapshot cpu;
    ReadCpuid(&cpu);
    uint32_t word = 0;
    DetectCpuFeatures(&word);
    EXPECT_EQ(CpuFeaturesFrom(cpu), word);
    EXPECT_EQ(word, CpuFeatures) << "filled at module load";
    // The five feature flags fill the low five bits, hence the mask 31.
    EXPECT_EQ(0u, word & ~31u) << "no other bit";
    // Every machine that runs these tests has SSE2; without it the SIMD
    // kernels would go untested.
    EXPECT_EQ(CpuMmx | CpuMmxExt | CpuSse | CpuSse2, word & (CpuMmx | CpuMmxExt | CpuSse | CpuSse2));
}

TEST(CpuHelpers, LevelByPriority)
{
    struct Case {
        int mask, level;
    };
    // The level is not the highest number that applies: SSE (2) wins over 3DNow! (3), and only
    // SSE2 (4) ranks above SSE.
    const Case cases[] = {
        {0, 0},
        {CpuQueryMmx, 1},
        {CpuQueryMmx | CpuQuery3DNow, 3},
        {CpuQueryMmx | CpuQuerySse, 2},
        {CpuQueryMmx | CpuQuerySse | CpuQuery3DNow, 2},
        {CpuQueryMmx | CpuQuerySse | CpuQuerySse2 | CpuQuery3DNow, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, CpuLevelFromQueryMask(c.mask)) << c.mask;
    EXPECT_EQ(CpuQueryMmx | CpuQuerySse | CpuQuerySse2,
              CpuQueryFeaturesFrom(Cpu("GenuineIntel", kMmx | kSse | kSse2, kExtMmx)));
    EXPECT_EQ(CpuQueryMmx | CpuQuery3DNow, CpuQueryFeaturesFrom(Cpu("AuthenticAMD", kMmx, kExt3DNow)));
}

TEST(CpuHelpers, FeatureFlagWord)
{
    struct Case {
        const char* what;
        CpuidSnapshot cpu;
        int expected;
    };
    CpuidSnapshot none = {};
    CpuidSnapshot leaf0Only = Cpu("GenuineIntel", kMmx, 0);
    // The MMX bit stays set in leaf 1, but a highest leaf of 0 means leaf 1 does not exist, so the
    // bit must not count.
    leaf0Only.maxLeaf = 0;
    const uint32_t tscCmovMtrr = (1u << 4) | (1u << 15) | (1u << 12);
    // A highest extended leaf of 0x80000000 is one short of the leaf with the 3DNow! bit, so that
    // bit adds nothing. The Intel row also sets extended bits 22 and 30, yet lacks the 0x0100 of
    // the Athlon row.
    const Case cases[] = {
        {"no CPUID", none, 0},
        {"leaf 0 only", leaf0Only, 0x0001},
        {"Intel with SSE2", Cpu("GenuineIntel", tscCmovMtrr | kMmx | kSse | kSse2, kExtMmx | (1u << 30)),
         0x0001 | 0x0002 | 0x0004 | 0x0010 | 0x0040 | 0x1000 | 0x0020 | 0x0200 | 0x0400 | 0x2000 | 0x4000},
        {"no extended leaves", Cpu("GenuineIntel", kMmx, kExt3DNow, 0x80000000u), 0x0001 | 0x0002 | 0x0020},
        {"AMD K6-2", Cpu("AuthenticAMD", kMmx, kExt3DNow, 0x80000005u, 0x58C),
         0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x0080 | 0x0800},
        {"AMD Athlon", Cpu("AuthenticAMD", kMmx, kExt3DNow | (1u << 30) | kExtMmx, 0x80000008u, 0x621),
         0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x0080 | 0x0100 | 0x0200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CpuFeatureFlagFrom(c.cpu)) << c.what;
    const int word = CPU_SetupFeatureFlag();
    EXPECT_EQ(word, CPU_SetupFeatureFlag()) << "the word only gains bits";
    // Of the cases above only the SSE2 one expects 0x4000, so this check needs a host with SSE2.
    EXPECT_NE(0, word & 0x4000);
}

TEST(CpuHelpers, SystemFacts)
{
    EXPECT_EQ(1, IsLittleEndian());
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ((int)info.dwNumberOfProcessors, CheckCPUs());
}

// "ForceMMX" lives in the shared settings key, so all its cases run in this
// one test, which puts the value back as it found it.
TEST(CpuHelpers, ForceMmxOverridesTheProcessor)
{
    const char* key = "SOFTWARE\\Tervalis\\vexaPEG";
    HKEY h;
    // Opens the key or creates it. The later checks are EXPECT, which does not leave the function,
    // so a failed one still reaches the restore at the end.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
    BYTE saved[600];
    DWORD savedSize = sizeof saved, savedType = 0;
    // Keeps the type along with the bytes, because the value may be a number or a text and must go
    // back as it was.
    const bool had = RegQueryValueExA(h, "ForceMMX", nullptr, &savedType, saved, &savedSize) == ERROR_SUCCESS;
    auto setDword = [&](DWORD v) { RegSetValueExA(h, "ForceMMX", 0, REG_DWORD, (const BYTE*)&v, 4); };
    auto setString = [&](const char* s) {
        // The length includes the terminating zero, as REG_SZ data should.
        RegSetValueExA(h, "ForceMMX", 0, REG_SZ, (const BYTE*)s, (DWORD)strlen(s) + 1);
    };
    RegDeleteValueA(h, "ForceMMX");
    EXPECT_EQ(CpuLevelSse2, CheckMMXTechnology()) << "without the value the processor decides";
    setDword(0);
    EXPECT_EQ(0, CheckMMXTechnology());
    setDword(4);
    EXPECT_EQ(4, CheckMMXTechnology());
    // A value above the highest processor level, 4, comes back unchanged; nothing clamps it.
    setDword(7);
    EXPECT_EQ(7, CheckMMXTechnology());
    setDword((DWORD)-3);
    EXPECT_EQ(CpuLevelSse2, CheckMMXTechnology()) << "negative: test the processor";
    setString("2");
    EXPECT_EQ(2, CheckMMXTechnology());
    // Text is read like atoi: leading blanks are skipped and reading stops at the first character
    // that is not a digit.
    setString(" 3a");
    EXPECT_EQ(3, CheckMMXTechnology());
    setString("abc");
    EXPECT_EQ(0, CheckMMXTechnology()) << "a text without digits is 0, not the default";
    // Writes the old value back, or removes the test's value if none was read at the start.
    if (had)
        RegSetValueExA(h, "ForceMMX", 0, savedType, saved, savedSize);
    else
        RegDeleteValueA(h, "ForceMMX");
    RegCloseKey(h);
}

}  // namespace
