// realvidenc.dll loaded by file name and bound by export name, as the
// program does, converting ffmpeg-made AVIs into fixtures/realvidenc/out
// for the host's ffprobe checks.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <realvidenc.h>

#include "TestFiles.h"

namespace {

// The members are initialised in the order they are declared, and Bind reads dll, so dll has to
// stay first.
struct Converter {
    HMODULE dll = LoadLibraryA(REAL_VIDEO_DLL_NAME);
    RvqConvertFn convert = Bind<RvqConvertFn>(RVQ_EXPORT_CONVERT);
    RvqStopFn stop = Bind<RvqStopFn>(RVQ_EXPORT_STOP);
    RvqCreateDialogFn dialog = Bind<RvqCreateDialogFn>(RVQ_EXPORT_CREATE_DIALOG);

    template <class Fn>
    Fn Bind(const char* name) const
    {
        // A library that did not load and a name that is not exported both give null, which the
        // tests assert on before they call.
        return dll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
    }
};

Converter& Dll()
{
    // The library is loaded on first use and shared by all tests; nothing here unloads it.
    static Converter c;
    return c;
}

// What one conversion's callback saw; the tests run one at a time (the
// converter takes one conversion per process).
std::vector<int> g_percents;
// 0 means that the callback does not ask for a stop.
int g_stopAt = 0;
// Atomic because one test polls it while the converter's callback writes it on another thread.
// g_percents has no such protection and may be read only after that thread is joined.
std::atomic<int> g_lastPercent{0};

// A nonzero answer asks the converter to stop. With g_stopAt 30, percent 29 answers 0 and percent
// 30 answers 1.
int32_t __cdecl Progress(int32_t percent)
{
    g_percents.push_back(percent);
    g_lastPercent = percent;
    return g_stopAt && percent >= g_stopAt ? 1 : 0;
}

std::string Fixture(const std::string& name) { return mvxtest::fixturePath("realvidenc", name); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The block as the program fills it, with the logs in a folder of the
// test's own.
struct Job {
    RealVideoJob block = {};
    RealVideoSettings settings = {3, 10};
    char source[RVQ_PATH_CHARS] = {};
    char output[RVQ_PATH_CHARS] = {};
    char producer[250] = {};

    // The block holds pointers to this object's own arrays and settings, so a Job must stay where
    // it was built and outlive the conversion; a copy would still point into the first one.
    Job(const std::string& src, const std::string& out)
    {
        block.progress = Progress;
        block.writeLogs = block.withAudio = block.replaceOutput = block.keepPictureSize = 1;
        std::string logs = Fixture("out\\" + out);
        snprintf(block.logFile, sizeof block.logFile, "%s.log", logs.c_str());
        snprintf(block.errorLogFile, sizeof block.errorLogFile, "%s.err.log", logs.c_str());
        strcpy(block.videoBitRate, "null");
        strcpy(block.audioBitRate, "null");
        block.settings = &settings;
        block.producerFolder = producer;
        snprintf(source, sizeof source, "%s", Fixture(src).c_str());
        snprintf(output, sizeof output, "%s", Fixture("out\\" + out).c_str());
        block.sourcePath = source;
        block.outputPath = output;
        // Leftovers of an earlier run are removed, so a file found afterwards was written by this
        // conversion.
        DeleteFileA(output);
        DeleteFileA(block.logFile);
        DeleteFileA(block.errorLogFile);
        // Building a Job also clears what the last conversion reported, so check those results
        // before building the next one, and set g_stopAt after it.
        g_percents.clear();
        g_stopAt = 0;
        g_lastPercent = 0;
    }
};

TEST(RealVideoConverter, ExportsBindByName)
{
    ASSERT_TRUE(Dll().dll) << "realvidenc.dll beside the test";
    EXPECT_TRUE(Dll().convert);
    EXPECT_TRUE(Dll().stop);
    EXPECT_TRUE(Dll().dialog);
}

TEST(RealVideoConverter, ConvertsWithProgressToEveryPercent)
{
    ASSERT_TRUE(Dll().convert);
    struct Case {
        const char* source;
        const char* output;
    } cases[] = {{"clip.avi", "clip.rm"}, {"silent.avi", "silent.rm"}};
    for (const Case& c : cases) {
        Job job(c.source, c.output);
        EXPECT_EQ(RVQ_OK, Dll().convert(&job.block)) << c.source;
        std::vector<int> expected;
        for (int i = 1; i <= 100; ++i)
            expected.push_back(i);
        // Each percent from 1 to 100 must arrive exactly once and in order; a 0, a gap or a repeat
        // fails the comparison.
        EXPECT_EQ(expected, g_percents) << c.source;
        EXPECT_TRUE(Exists(job.output));
        std::string log = mvxtest::readWholeText(job.block.logFile);
        EXPECT_NE(std::string::npos, log.find("rv20")) << log;
        EXPECT_NE(std::string::npos, log.find("progress 100%")) << log;
        EXPECT_EQ(0u, mvxtest::readWholeText(job.block.errorLogFile).size());
        // A stop while nothing is running is accepted and is not held against the next run, since
        // the second case converts after it.
        EXPECT_EQ(RVQ_OK, Dll().stop(nullptr));
    }
}

TEST(RealVideoConverter, CallbackStopLeavesNoOutput)
{
    ASSERT_TRUE(Dll().convert);
    Job job("clip.avi", "stopped.rm");
    g_stopAt = 30;
    EXPECT_EQ(RVQ_STOPPED, Dll().convert(&job.block));
    // The percent that asked for the stop is the last one reported.
    EXPECT_EQ(30, g_percents.back());
    EXPECT_FALSE(Exists(job.output));
    // The next conversion runs normally: the stop is not left behind.
    Job again("clip.avi", "after_stop.rm");
    EXPECT_EQ(RVQ_OK, Dll().convert(&again.block));
    EXPECT_TRUE(Exists(again.output));
    DeleteFileA(again.output);
}

TEST(RealVideoConverter, StopFromAnotherThreadEndsTheRun)
{
    ASSERT_TRUE(Dll().convert);
    Job job("clip.avi", "stopped2.rm");
    // -1 marks a conversion that has not returned yet.
    std::atomic<int32_t> result{-1};
    std::thread worker([&] { result = Dll().convert(&job.block); });
    // Waiting for 20 percent makes sure the run is under way. The second condition ends the wait
    // if the conversion returns early, which would otherwise loop forever.
    while (g_lastPercent < 20 && result == -1)
        Sleep(1);
    EXPECT_EQ(RVQ_OK, Dll().stop(nullptr));
    // Joining comes before the checks below, because the worker fills g_percents.
    worker.join();
    EXPECT_EQ(RVQ_STOPPED, result);
    EXPECT_LT(g_percents.back(), 100);
    EXPECT_FALSE(Exists(job.output));
}

TEST(RealVideoConverter, BadSourcesAndBlocksFailCleanly)
{
    ASSERT_TRUE(Dll().convert);
    struct Case {
        const char* source;
        int result;
    } cases[] = {{"missing.avi", RVQ_SOURCE_ERROR}, {"cut.avi", RVQ_SOURCE_ERROR}, {"noise.avi", RVQ_SOURCE_ERROR}};
    for (const Case& c : cases) {
        Job job(c.source, "bad.rm");
        EXPECT_EQ(c.result, Dll().convert(&job.block)) << c.source;
        EXPECT_FALSE(Exists(job.output)) << c.source;
        // These sources are refused before the first progress call. The Job built for each case
        // emptied the list.
        EXPECT_TRUE(g_percents.empty()) << c.source;
        EXPECT_NE(0u, mvxtest::readWholeText(job.block.errorLogFile).size()) << c.source;
    }
    Job job("clip.avi", "bad.rm");
    job.settings.quality = 9;
    EXPECT_EQ(RVQ_BAD_BLOCK, Dll().convert(&job.block));
    // The quality is put back to its valid value, so the next refusal is due to the bit rate text.
    job.settings.quality = 3;
    strcpy(job.block.audioBitRate, "lots");
    EXPECT_EQ(RVQ_BAD_BLOCK, Dll().convert(&job.block));
    job.block.sourcePath = nullptr;
    EXPECT_EQ(RVQ_BAD_BLOCK, Dll().convert(&job.block));
    EXPECT_EQ(RVQ_BAD_BLOCK, Dll().convert(nullptr));
    EXPECT_FALSE(Exists(job.output));
}

TEST(RealVideoConverter, ExistingOutputIsKeptUnlessReplaced)
{
    ASSERT_TRUE(Dll().convert);
    Job job("clip.avi", "kept.rm");
    // The file is written after the Job is built, because the constructor deletes whatever is at
    // the output path.
    FILE* f = fopen(job.output, "wb");
    ASSERT_TRUE(f);
    fputs("mine", f);
    fclose(f);
    // The constructor sets this to 1, so the test has to turn it off to protect the file.
    job.block.replaceOutput = 0;
    EXPECT_EQ(RVQ_OUTPUT_ERROR, Dll().convert(&job.block));
    EXPECT_EQ("mine", mvxtest::readWholeText(job.output));
    DeleteFileA(job.output);
}

// The suite's registration recorded the build folder, which holds the
// plug-in; a copy without it (the one beside this test) refuses to
// register, so no incomplete installation is offered.
TEST(RealVideoConverter, RegistrationRecordsAFolderHoldingThePlugin)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\RealNetworks\\RealProducer Basic\\11.0", 0,
                                           KEY_READ, &key));
    // The zeroed array and the size of one byte less keep the text terminated, even if the stored
    // value has no terminator of its own.
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder - 1, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "InstallDirectory", 0, &type, (BYTE*)folder, &size));
    RegCloseKey(key);
    EXPECT_TRUE(Exists(std::string(folder) + "\\" REAL_VIDEO_PLUGIN_FILE)) << folder;
    EXPECT_TRUE(Exists(std::string(folder) + "\\" REAL_VIDEO_DLL_NAME)) << folder;

    typedef HRESULT(WINAPI * RegisterFn)();
    RegisterFn reg = Dll().Bind<RegisterFn>("DllRegisterServer");
    ASSERT_TRUE(reg);
    EXPECT_TRUE(FAILED(reg()));
}

}  // namespace
