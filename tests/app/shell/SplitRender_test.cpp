// A split piece rendered from a time range of one source: the three pieces
// of a 90 s MPEG-4 AVI and of a 9 s Cinepak one (ffprobe judges their
// lengths and packets on the host), and the pieces that cannot be rendered.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "AppRegistry.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "SplitRenderJob.h"
#include "nMediaDetEx.h"
#include "TestFiles.h"

namespace {

const LONGLONG kSecond = 10000000;

std::string Fixture(const char* name)
{
    return mvxtest::fixturePath("timeline", name);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class SplitRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        delete app;
        CoUninitialize();
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    // The text of the last error entry, empty when there is none.
    std::string LastError()
    {
        for (int i = app->GetCount() - 1; i >= 0; --i)
            if (app->GetAtIndex(i)->m_nLevel == 2)
                return static_cast<const char*>(app->GetAtIndex(i)->m_strText);
        return "";
    }
    // Every entry of the log, for a failure's message.
    std::string LogText()
    {
        std::string text;
        for (int i = 0; i < app->GetCount(); ++i)
            text += std::to_string(app->GetAtIndex(i)->m_nLevel) + " " +
                    static_cast<const char*>(app->GetAtIndex(i)->m_strText) + "\n";
        return text;
    }
    int Render(const std::string& source, const std::string& output, LONGLONG from, LONGLONG length)
    {
        SplitRenderJob job;
        job.SetSourceFile(source.c_str());
        job.SetOutputFile(output.c_str());
        return job.BuildGraph(0, length, from, from + length);
    }

    RegistryTestKey key;
    TestApp* app = nullptr;

    // Renders the source in three pieces of the given length into files
    // named after it, beside a copy of it where the fixtures' outputs go.
    void SplitInThree(const char* name, int seconds)
    {
        const std::string source = Fixture("out\\") + name;
        ASSERT_TRUE(CopyFileA(Fixture(name).c_str(), source.c_str(), FALSE));
        for (int piece = 1; piece <= 3; ++piece) {
            SCOPED_TRACE(piece);
            const std::string output = source + "_split_" + std::to_string(piece) + ".avi";
            const LONGLONG length = seconds * kSecond;
            ASSERT_EQ(Render(source, output, (piece - 1) * length, length), 0) << LogText();
            EXPECT_TRUE(Exists(output));
        }
    }
};

TEST_F(SplitRenderTest, ThreePiecesOfANinetySecondMpeg4Source)
{
    // The piece's types come from the detector: the AVI splitter must
    // offer the MPEG-4 video stream.
    DES::nMediaDetEx detector;
    DirectShow::iPin video;
    ASSERT_TRUE(detector.Open(Fixture("long.avi").c_str(), nullptr, &video, nullptr));
    EXPECT_TRUE(video.IsValid());
    video.Release();
    detector.Close();
    SplitInThree("long.avi", 30);
}

TEST_F(SplitRenderTest, ThreePiecesOfANineSecondCinepakSource)
{
    SplitInThree("short.avi", 3);
}

TEST_F(SplitRenderTest, APieceThatCannotBeRenderedLeavesNoFile)
{
    struct Case {
        const char* source;
        const char* reason;
    } cases[] = {
        {"silent.avi", "no audio stream"},
        {"missing.avi", "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string output = Fixture("out\\refused_split_1.avi");
        EXPECT_EQ(Render(Fixture(c.source), output, 0, 2 * kSecond), 1);
        EXPECT_NE(LastError().find(c.reason), std::string::npos) << LastError();
        EXPECT_FALSE(Exists(output));
    }
}

}  // namespace
