// The readers report through the platform debug trace: progress under
// LOG_TRACE, failures under LOG_ERROR.
#include "snipwise/HugeFile.h"
#include "snipwise/SystemStream.h"

#include "DebugTrace.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(Trace, AnalysisWritesProgressAndErrors)
{
    // The same name forms the registry key and is handed to DbgSetModuleName below; the two have
    // to match.
    const char* module = "snipwise_trace_test";
    const std::string key = std::string("SOFTWARE\\DebugVexa\\") + module;
    swtest::ScratchFile log("trace.log");
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD level = 1;
    RegSetValueExA(h, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    RegSetValueExA(h, "ERROR", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(h, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(log.c_str()), (DWORD)log.path().size() + 1);
    RegCloseKey(h);
    // The settings are in the registry before the module name is set and before the first reader
    // runs.
    DbgSetModuleName(module);
    {
        hugefile f;
        ASSERT_TRUE(f.open(swtest::fixture("video_only.mpg").c_str(), hugefile::ModeRead));
        qorv::SystemStream stream(&f);
        // The fixture has video only, so the analysis ends in the error whose text is looked up in
        // the log below.
        EXPECT_EQ(stream.analyse(), qorv::SW_ERR_NO_AUDIO);
    }
    // Tracing ends before the log is read back, and the stream and file are already gone by then.
    DbgTerminate();
    DbgSetModuleName(nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    std::vector<unsigned char> bytes = swtest::readAll(log.path());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("SystemStream: analyze"), std::string::npos) << text;
    EXPECT_NE(text.find("MPEG Pack Header Found, MPEG-2"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: No Audio"), std::string::npos) << text;
}
