// Kernel choice by processor features and the "PlaviqueDct" setting.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "KernelSelection.h"
#include "KernelTestSupport.h"
#include "ScanTables.h"
#include "TestRegistry.h"

namespace {

// Leaves out Cpu3DNow, which the first case below adds to show that it does not change the choice.
const uint32_t kSse2Processor = CpuMmx | CpuMmxExt | CpuSse | CpuSse2;

TEST(KernelSelection, FamilyByFirstFeaturePresent)
{
    struct Case {
        uint32_t features;
        KernelFamily family;
        IdctInitFn init;
        IdctCopyFn copy;
        IdctAddFn add;
        const McFn* mc;
    };
    // The strongest feature decides by itself: CpuSse2 alone is enough, while CpuSse adds nothing
    // to CpuMmxExt and Cpu3DNow without MMX still means plain. The two MMX families share
    // IdctInitMmx, since both read the same coefficient layout.
    const Case cases[] = {
        {kSse2Processor | Cpu3DNow, KernelFamilySse2, IdctInitSse2, IdctCopySse2, IdctAddSse2, McTableSse2},
        {CpuSse2, KernelFamilySse2, IdctInitSse2, IdctCopySse2, IdctAddSse2, McTableSse2},
        {CpuMmx | CpuMmxExt | CpuSse, KernelFamilyMmxExt, IdctInitMmx, IdctCopyMmxExt, IdctAddMmxExt, McTableMmxExt},
        {CpuMmx | CpuMmxExt | Cpu3DNow, KernelFamilyMmxExt, IdctInitMmx, IdctCopyMmxExt, IdctAddMmxExt, McTableMmxExt},
        {CpuMmx | Cpu3DNow, KernelFamilyMmx, IdctInitMmx, IdctCopyMmx, IdctAddMmx, McTableMmx},
        {CpuMmx, KernelFamilyMmx, IdctInitMmx, IdctCopyMmx, IdctAddMmx, McTableMmx},
        {Cpu3DNow, KernelFamilyPlain, IdctInitPlain, IdctCopyPlain, IdctAddPlain, McTablePlain},
        {0, KernelFamilyPlain, IdctInitPlain, IdctCopyPlain, IdctAddPlain, McTablePlain},
    };
    for (const Case& c : cases) {
        // Any of these nonzero values, negative ones included, must leave the family's own copy
        // kernel in place.
        for (int plaviqueDct : {1, 5, -1}) {
            const SliceKernels k = ChooseKernels(c.features, plaviqueDct);
            EXPECT_EQ(c.family, k.family) << c.features;
            EXPECT_EQ(c.init, k.idctInit);
            EXPECT_EQ(c.copy, k.idctCopy);
            EXPECT_EQ(c.add, k.idctAdd);
            EXPECT_EQ(c.mc, k.mcTable);
            EXPECT_FALSE(k.accurateCopy);
        }
    }
}

TEST(KernelSelection, PlaviqueDctZeroReplacesOnlyTheSse2CopyKernel)
{
    const SliceKernels sse2 = ChooseKernels(kSse2Processor, 0);
    EXPECT_EQ(KernelFamilySse2, sse2.family);
    EXPECT_EQ(IdctCopyIpp, sse2.idctCopy);
    // The accurate kernel handles copies alone, so the add kernel must stay even while the copy
    // kernel is replaced.
    EXPECT_EQ(IdctAddSse2, sse2.idctAdd) << "non-intra blocks keep the family's add kernel";
    EXPECT_EQ(McTableSse2, sse2.mcTable);
    EXPECT_TRUE(sse2.accurateCopy);
    // Without SSE2 the accurate kernel can neither run nor read the permuted
    // coefficients: the value is ignored.
    for (uint32_t features : {uint32_t(CpuMmx | CpuMmxExt | CpuSse), uint32_t(CpuMmx), 0u}) {
        const SliceKernels k = ChooseKernels(features, 0);
        EXPECT_FALSE(k.accurateCopy);
        EXPECT_NE(IdctCopyIpp, k.idctCopy);
    }
}

TEST(KernelSelection, SettingIsReadAndTraced)
{
    TestKey key("KernelSelection");
    TraceCapture trace;
    IdctInitOnce once;
    // Uses up the one run with an empty function, so the selections below find `once` already done
    // and do not run an init of their own.
    once.Run([] {});  // the module's scan tables stay as they are
    SliceKernels k = SelectSliceKernelsFor(kSse2Processor, key.path(), once);
    EXPECT_EQ(IdctCopySse2, k.idctCopy) << "absent: default 1";
    // The capture is not reset within the test, so its counts grow: 1 here, 2 after the explicit
    // value 1, and 3 at the end.
    EXPECT_EQ(1, trace.Count("Using Alternative DCT"));
    ASSERT_TRUE(key.SetDword("PlaviqueDct", 1));
    k = SelectSliceKernelsFor(kSse2Processor, key.path(), once);
    EXPECT_EQ(IdctCopySse2, k.idctCopy);
    EXPECT_EQ(2, trace.Count("Using Alternative DCT"));
    ASSERT_TRUE(key.SetDword("PlaviqueDct", 0));
    k = SelectSliceKernelsFor(kSse2Processor, key.path(), once);
    EXPECT_EQ(IdctCopyIpp, k.idctCopy);
    EXPECT_EQ(IdctAddSse2, k.idctAdd);
    EXPECT_EQ(1, trace.Count("Using Intel-IPP DCT"));
    // The setting is still 0, but without SSE2 the choice falls back and the trace must name the
    // kernel really used.
    k = SelectSliceKernelsFor(CpuMmx | CpuMmxExt | CpuSse, key.path(), once);
    EXPECT_EQ(IdctCopyMmxExt, k.idctCopy);
    EXPECT_EQ(3, trace.Count("Using Alternative DCT"));
}

// The module's own selection: this processor's family, its init run once,
// the scan tables in the family's layout afterwards.
TEST(KernelSelection, ModuleSelectionPermutesTheScanTablesOnce)
{
    TestKey key("KernelSelectionModule");
    const SliceKernels first = SelectSliceKernels(key.path());
    // A second permutation would show in the loop below: in a permuted layout, position 1 moves to
    // 4 once and on to 2 if moved again.
    const SliceKernels again = SelectSliceKernels(key.path());
    // The key holds no PlaviqueDct value here, so the default of 1 applies.
    EXPECT_EQ(ChooseKernels(CpuFeatures, 1).idctCopy, first.idctCopy);
    EXPECT_EQ(first.idctCopy, again.idctCopy);
    const IdctLayout layout = first.family == KernelFamilySse2    ? IdctLayoutNatural
                              : first.family == KernelFamilyPlain ? IdctLayoutPlain
                                                                  : IdctLayoutMmx;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(IdctPosition(layout, ZigzagScanNatural[i]), ZigzagScan[i]);
        EXPECT_EQ(IdctPosition(layout, AlternateScanNatural[i]), AlternateScan[i]);
    }
}

// At namespace scope because the functions given to Run capture nothing. A plain int is enough as
// long as one thread runs the init and the reads follow the joins.
int g_initRuns = 0;

TEST(KernelSelection, InitRunsOnceAcrossThreads)
{
    IdctInitOnce once;
    g_initRuns = 0;
    std::vector<std::thread> threads;
    // Each thread writes its own element, so no lock is needed; t is captured by value because the
    // loop goes on changing it.
    int ran[8] = {};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ran[t] = once.Run([] {
                // Holds the first run open for a while, so the other threads are likely to arrive
                // while it is still in progress.
                Sleep(20);
                ++g_initRuns;
            });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, g_initRuns);
    // Run returns true to the caller whose function was executed, so the eight results must add up
    // to 1.
    int runners = 0;
    for (int r : ran)
        runners += r;
    EXPECT_EQ(1, runners);
    // After the threads are done, a further call must neither run its function nor report that it
    // did.
    EXPECT_FALSE(once.Run([] { ++g_initRuns; }));
    EXPECT_EQ(1, g_initRuns);
}

}  // namespace
