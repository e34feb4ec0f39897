// Binding the engine: where it is looked for, which versions and exports
// make it usable, and what creation says when it is not.
#include <gtest/gtest.h>

#include <string>

#include "MpaTestSupport.h"

namespace {

// A null module handle means the exe itself. The + 1 keeps the trailing separator, so a file name
// can be appended directly; with no separator at all, npos + 1 is 0 and the result is empty.
std::string ExeFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// A null handle would give the exe's path instead of an error, so the callers make sure that the
// engine is loaded first.
std::string ModulePath(HMODULE m)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(m, path, MAX_PATH);
    return path;
}

// Windows paths ignore case, so they are lowered before comparing. The cast is needed because
// tolower is undefined for negative char values.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// Sets the version the recording engine reports and removes the variable again at the end of the
// scope. It has to exist before the engine is loaded.
struct VersionScope {
    explicit VersionScope(const char* version) { SetEnvironmentVariableA("MVX_RECENGINE_VERSION", version); }
    ~VersionScope() { SetEnvironmentVariableA("MVX_RECENGINE_VERSION", nullptr); }
};

// Adds one folder to the DLL search path of the whole process; the null on leaving restores the
// default order for the tests that follow.
struct SearchPathScope {
    SearchPathScope() { SetDllDirectoryA((ExeFolder() + "searchpath").c_str()); }
    ~SearchPathScope() { SetDllDirectoryA(nullptr); }
};

// A usable engine gives version 4102 whatever it reported, so 4101 and 4200 both end up there. A
// refused one keeps the number it reported.
TEST(MpaEngineBinding, VersionsTable)
{
    struct Case {
        const char* reported;
        int load;
        int version;
    } cases[] = {
        {"4102", MpaEngine::Usable, 4102},
        {"4200", MpaEngine::Usable, 4102},
        {"4101", MpaEngine::Usable, 4102},
        {"4100", MpaEngine::Wrong, 4100},
        {"4002", MpaEngine::Wrong, 4002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        VersionScope v(c.reported);
        MpaEngine engine;
        EXPECT_EQ(engine.Load(), c.load);
        EXPECT_EQ(engine.Version(), c.version);
    }
}

TEST(MpaEngineBinding, CreationFailsWithItsMessage)
{
    {
        VersionScope v("4100");
        CreationMessages().clear();
        EncoderRef f;
        EXPECT_EQ(f.object, nullptr);
        EXPECT_TRUE(FAILED(f.hr));
        ASSERT_EQ(CreationMessages().size(), 1u);
        EXPECT_EQ(CreationMessages()[0], "Tervalis MPEG Audio Encoder: wrong audengine found");
    }
    for (const char* name : {"recengine_noencode.dll", "no_such_engine.dll"}) {
        SCOPED_TRACE(name);
        mpaEnc::SetEngineFileName(name);
        CreationMessages().clear();
        EncoderRef f;
        // Reset before the first ASSERT, which could otherwise leave the test with the changed
        // name still in force for later ones.
        mpaEnc::SetEngineFileName(nullptr);
        EXPECT_EQ(f.object, nullptr);
        ASSERT_EQ(CreationMessages().size(), 1u);
        // An engine file that is there but cannot be used is called wrong; one that is absent is
        // called not found.
        EXPECT_EQ(CreationMessages()[0], std::string("Tervalis MPEG Audio Encoder: ") +
                                             (name[0] == 'r' ? "wrong audengine found" : "audengine not found!"));
    }
}

TEST(MpaEngineBinding, BesideTheModuleFirstThenTheSearchPath)
{
    SearchPathScope searchPath;
    {
        // A copy also lies on the search path: the one beside wins.
        MpaEngine engine;
        ASSERT_EQ(engine.Load(), MpaEngine::Usable);
        EXPECT_EQ(Lower(ModulePath(engine.Module())), Lower(ExeFolder() + "audengine.dll"));
        EXPECT_EQ(engine.Load(), MpaEngine::Usable) << "loaded twice is still one binding";
        // One Unload is enough after two Loads, as the null module below shows.
        engine.Unload();
        EXPECT_EQ(engine.Module(), nullptr);
    }
    MpaEngine onPath("recengine_path.dll");
    ASSERT_EQ(onPath.Load(), MpaEngine::Usable);
    EXPECT_NE(Lower(ModulePath(onPath.Module())).find("\\searchpath\\"), std::string::npos);
}

// The same file name as at the end of the test above, but without the search path. This shows that
// the folder alone made it load there.
TEST(MpaEngineBinding, NotOnTheSearchPathIsNotFound)
{
    MpaEngine engine("recengine_path.dll");
    EXPECT_EQ(engine.Load(), MpaEngine::NotFound);
    EXPECT_EQ(engine.Version(), 0);
}

}  // namespace
