// Snipwise.dll as the program uses it: linked by its import library,
// every export bound by name, a cut through the C interface (both calling
// conventions) that equals the in-process cut byte for byte, and handles
// and ids that are out of range failing softly.
#include "snipwise/MpegProbe.h"
#include "snipwise/Snipwise.h"

#include "CutScenarios.h"
#include "Fixtures.h"
#include "SnipwiseExports.h"

#include <gtest/gtest.h>

#include <windows.h>

using Bytes = std::vector<unsigned char>;

TEST(SnipwiseDll, EveryExportBindsByName)
{
    // GetModuleHandleA only finds a module that is already mapped and adds no reference to it, so
    // a null here means the import library did not bring the DLL in, and there is nothing to free
    // afterwards.
    HMODULE dll = GetModuleHandleA("Snipwise.dll");
    ASSERT_NE(dll, nullptr) << "imported at load time";
// For each name the macro makes two lookups, X and XStdCall, by turning the name into a string.
// EXPECT rather than ASSERT lets the run go on, so one pass reports every missing export.
#define BIND(name)                                                                                                     \
    EXPECT_NE(GetProcAddress(dll, #name), nullptr) << #name;                                                           \
    EXPECT_NE(GetProcAddress(dll, #name "StdCall"), nullptr) << #name "StdCall";
    SW_C_FUNCTIONS(BIND)
#undef BIND
    for (const char* name : kOtherExports)
        EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
}

TEST(SnipwiseDll, VersionInBothConventions)
{
    EXPECT_STREQ(SW_version(), "3.7.0");
    EXPECT_STREQ(SW_versionStdCall(), "3.7.0");
    // strcmp orders the versions as text: the third character decides here, '7' against '5'.
    EXPECT_GE(strcmp(SW_version(), "3.5.0"), 0) << "what the program asks for at least";
}

namespace {

// The scenario through the C interface, in one convention or the other.
#define SW_CALL(name, ...) (stdCall ? name##StdCall(__VA_ARGS__) : name(__VA_ARGS__))
// Returns what the generation returned, 0 for success; -1000 stands for a handle that could not be
// created, so a caller expecting 0 fails on it too. The checks inside are EXPECT because ASSERT
// can't be used in a function that returns a value.
int cutThroughC(bool stdCall, const swtest::CutScenario& s, const std::vector<std::string>& outputs)
{
    void* h = stdCall ? SW_createSnipwiseCutterStdCall() : SW_createSnipwiseCutter();
    if (!h)
        return -1000;
    for (const std::string& out : outputs)
        SW_CALL(SW_addDestination, h, out.c_str());
    const int source = SW_CALL(SW_addSource, h, swtest::fixture(s.source).c_str());
    EXPECT_EQ(source, 0);
    EXPECT_GT(SW_CALL(SW_analyseSource, h, source), 0);
    for (const swtest::CutInterval& i : s.intervals)
        SW_CALL(SW_addInterval, h, source, i.startMs, i.endMs, i.destination);
    const int result = SW_CALL(SW_generateDestination, h, nullptr, 0);
    // Starting both at -1 makes the comparison below fail if the call writes nothing. The times
    // have to be read after the generation, since until then both are 0, and before the cut list
    // is deleted.
    int a = -1, b = -1;
    EXPECT_EQ(SW_CALL(SW_getIntervalTimesAfterCut, h, 0, &a, &b), 1);
    EXPECT_GT(b, a);
    if (stdCall) {
        SW_deleteCutListStdCall(h);
        SW_deleteSourcesStdCall(h);
        SW_deleteDestinationsStdCall(h);
        SW_destroySnipwiseCutterStdCall(h);
    } else {
        SW_deleteCutList(h);
        SW_deleteSources(h);
        SW_deleteDestinations(h);
        SW_destroySnipwiseCutter(h);
    }
    return result;
}
#undef SW_CALL

}  // namespace

TEST(SnipwiseDll, CutThroughTheCInterfaceEqualsTheInProcessCut)
{
    const swtest::CutScenario* s = swtest::findScenario("cut_single");
    ASSERT_NE(s, nullptr);
    const Bytes inProcess = swtest::readAll(swtest::scenarioOutput(*s, 0));
    // The size floor keeps two empty reads from passing as equal cuts below.
    ASSERT_GT(inProcess.size(), 100000u) << "written by snipwise_cut_producer";
    const std::string viaC = swtest::outputFolder() + "/cut_single_dll.mpg";
    ASSERT_EQ(cutThroughC(false, *s, {viaC}), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both files.
    EXPECT_TRUE(swtest::readAll(viaC) == inProcess);
    swtest::ScratchFile viaStd("cut_single_std.mpg");
    ASSERT_EQ(cutThroughC(true, *s, {viaStd.path()}), 0);
    EXPECT_TRUE(swtest::readAll(viaStd.path()) == inProcess);

    // The remultiplexer through the DLL makes what it makes in process.
    const Bytes remuxed = swtest::readAll(swtest::outputFolder() + "/remux_svcd.mpg");
    ASSERT_FALSE(remuxed.empty());
    void* h = SW_createSnipwiseCutter();
    swtest::ScratchFile out("remux_dll.mpg");
    EXPECT_EQ(SW_remultiplex(h, nullptr, swtest::fixture("svcd.mpg").c_str(), out.c_str(), nullptr, 2), 0);
    EXPECT_TRUE(swtest::readAll(out.path()) == remuxed);
    // This shorter form names no output file and relies on the handle's destinations; none was
    // added to h, hence -1.
    EXPECT_EQ(SW_remultiplex(h, out.c_str(), 2), -1) << "no destination to remultiplex";
    SW_destroySnipwiseCutter(h);
}

TEST(SnipwiseDll, HandlesAndIdsOutOfRangeFailSoftly)
{
    SW_destroySnipwiseCutter(nullptr);
    SW_destroySnipwiseCutterStdCall(nullptr);
    int dummy = 0;
    void* h = SW_createSnipwiseCutter();
    ASSERT_NE(h, nullptr);
    // No cutter may be created between this destruction and the loop: a new one could get the same
    // address and turn the stale handle into a live one.
    void* gone = SW_createSnipwiseCutter();
    SW_destroySnipwiseCutter(gone);
    // Three kinds of bad handle: null, one already destroyed, and an address that never was a
    // cutter. Calls that return an id or status give -1, names give null, counts and rates give 0,
    // and destroying such a handle must do nothing.
    for (void* bad : {static_cast<void*>(nullptr), gone, static_cast<void*>(&dummy)}) {
        EXPECT_EQ(SW_addSource(bad, swtest::fixture("cut_dvd.mpg").c_str()), -1);
        EXPECT_EQ(SW_addDestination(bad, "x.mpg"), -1);
        EXPECT_EQ(SW_analyseSource(bad, 0), -1);
        EXPECT_EQ(SW_generateDestination(bad, nullptr, 0), -1);
        EXPECT_EQ(SW_getSourceName(bad, 0), nullptr);
        EXPECT_EQ(SW_numSources(bad), 0);
        EXPECT_EQ(SW_frameRate(bad), 0.0);
        EXPECT_EQ(SW_remultiplex(bad, "x.mpg", 2), -1);
        SW_deleteCutList(bad);
        SW_destroySnipwiseCutter(bad);
    }
    EXPECT_EQ(SW_sourceType(h), 3) << "program streams until a source says otherwise";
    // Only the low eight bits survive: 0x1FF gives 0xFF, and 0x101 gives 0x01.
    EXPECT_EQ(SW_limitToMpeg1(h, 0x1FF), 0xFF);
    EXPECT_EQ(SW_limitToMpeg1StdCall(h, 0x101), 0x01);
    EXPECT_EQ(SW_getSourceName(h, 0), nullptr);
    EXPECT_EQ(SW_getDestName(h, 3), nullptr);
    EXPECT_EQ(SW_numPictures(h, 99), 0);
    EXPECT_EQ(SW_analyseSource(h, -1), -1);
    EXPECT_EQ(SW_analyseSource(h, 4), -1);
    EXPECT_EQ(SW_getSourceIDFromInterval(h, 0), -1);
    EXPECT_EQ(SW_getIntervalTimesAfterCut(h, 0, nullptr, nullptr), 0);
    // These two return nothing, so the check is just that indexes into an empty cut list are
    // survived.
    SW_swapIntervals(h, 0, 7);
    SW_removeInterval(h, 5);

    const std::string es = swtest::fixture("es2.m2v");
    // Id 0 also shows that the failed calls above used up no source id.
    ASSERT_EQ(SW_addSource(h, es.c_str()), 0);
    EXPECT_EQ(SW_sourceType(h), 1);
    EXPECT_EQ(SW_analyseSource(h, 0), 1000000000) << "an elementary stream without an index file";
    EXPECT_STREQ(SW_getSourceName(h, 0), es.c_str());
    // The refused interval takes no place in the list, so the next one still gets index 0.
    EXPECT_EQ(SW_addInterval(h, 1, 0, 1000, 0), -1) << "no source 1";
    EXPECT_EQ(SW_addInterval(h, 0, 0, 1000, 0), 0);
    // The 7s are there so that the zeros below prove the call wrote both times.
    int a = 7, b = 7;
    EXPECT_EQ(SW_getIntervalTimesAfterCut(h, 0, &a, &b), 1);
    EXPECT_EQ(a, 0) << "before generation";
    EXPECT_EQ(b, 0);
    EXPECT_EQ(SW_getIntervalTimesAfterCut(h, 1, &a, &b), 0);
    EXPECT_EQ(SW_getSourceIDFromInterval(h, 0), 0);
    EXPECT_EQ(SW_numSources(h), 1);
    SW_deleteSources(h);
    EXPECT_EQ(SW_numSources(h), 0);
    EXPECT_EQ(SW_getSourceName(h, 0), nullptr);
    SW_destroySnipwiseCutter(h);
}

TEST(SnipwiseDll, ProbesThroughTheDll)
{
    // The mask asks for bits 0x400, 0x200, 0x010 and 0x002 all to be set and leaves the other bits
    // of the result free.
    EXPECT_EQ(qorvCheckMpegFileType(swtest::fixture("dvd_ac3.mpg").c_str(), 0) & 0x612, 0x612);
    EXPECT_EQ(qorvIsMpegProgram(swtest::fixture("vcd.mpg").c_str()), 1);
    EXPECT_EQ(qorvIsMpegProgram(swtest::fixture("es2.m2v").c_str()), 0);
    EXPECT_EQ(qorvGetAspectRatio(swtest::fixture("es2_169.m2v").c_str()), 3);
    EXPECT_EQ(qorvGetAspectRatio(swtest::fixture("es2.m2v").c_str()), 0);
}
