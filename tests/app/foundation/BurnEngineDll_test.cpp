// The burn library's loader, from an exe with the library beside it and
// from one without (MVX_BURN_ENGINE_ABSENT).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "BurnEngineDll.h"
#include "nLogger.h"

namespace {

std::vector<std::string> Texts(nLogger& log)
{
    std::vector<std::string> texts;
    for (int i = 0; i < log.GetCount(); ++i)
        texts.push_back(log.GetItemText(i, 0));
    return texts;
}

}  // namespace

#ifndef MVX_BURN_ENGINE_ABSENT

TEST(BurnEngineLoader, LoadsTheLibraryBesideTheProgramAndKeepsIt)
{
    nLogger log;
    int before = log.GetCount();
    HMODULE first = LoadBurnEngineDll();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetProcAddress(first, BURN_EXPORT_GET_INFORMATIONS), nullptr);
    std::vector<std::string> texts = Texts(log);
    ASSERT_EQ(int(texts.size()), before + 1);
    EXPECT_EQ(texts.back(), "Loading DLL vexaBurn.dll");
    // Every caller gets the same module, which stays loaded.
    EXPECT_EQ(LoadBurnEngineDll(), first);
    EXPECT_EQ(GetModuleHandleA(BURN_ENGINE_DLL_NAME), first);
}

#else

TEST(BurnEngineLoader, WithoutTheLibraryWarnsAndGivesNull)
{
    // The exe has a folder of its own, but ctest starts it in the folder of
    // the exes with the library beside them, which the search path holds.
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *strrchr(folder, '\\') = 0;
    ASSERT_TRUE(SetCurrentDirectoryA(folder));
    nLogger log;
    int before = log.GetCount();
    EXPECT_EQ(LoadBurnEngineDll(), nullptr);
    std::vector<std::string> texts = Texts(log);
    ASSERT_EQ(int(texts.size()), before + 2);
    EXPECT_EQ(texts[before], "Loading DLL vexaBurn.dll");
    EXPECT_EQ(texts[before + 1], "...failed!!!");
    EXPECT_EQ(log.GetItemImage(before + 1, 0), int(nLogger::LEVEL_WARNING));
}

#endif
