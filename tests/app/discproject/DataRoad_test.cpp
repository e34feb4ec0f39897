// The data road's failures: every one of them ends the image with false.
#include <gtest/gtest.h>

#include <string>

#include "DiscTestSupport.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

void QuietErrors(const char*) {}

bool Logged(nLogger& log, int from, const std::string& text)
{
    // Starting at the caller's count skips entries of earlier cases, so an old message cannot
    // satisfy a new check.
    for (int i = from; i < log.GetCount(); ++i)
        if (std::string(log.GetItem(i)->GetText(0)) == text)
            return true;
    return false;
}

}  // namespace

TEST(DataRoad, MissingOrIncompleteLibrariesAndFailedImagesAreFalse)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("data_failures");
    TestTrack present(In("data\\one.txt")), missing(In("data\\missing.txt"));
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 3;
    const std::string image = host.m_Image + "\\data.iso";
    module.m_Request.m_ImageFile = image.c_str();
    module.m_Request.m_Tracks.Add(&present);

    // Logged compares whole texts, so the space that ends the first message is part of the match.
    struct Case {
        const char* library;
        const char* message;
    } cases[] = {
        {"no_such_burn.dll", "Can't find Burning DLL "},
        {"recording_vcd.dll", "Internal Error: Illegal burning dll (Show)"},
    };
    for (const Case& c : cases) {
        host.m_BurnLibrary = c.library;
        int before = log.GetCount();
        EXPECT_FALSE(module.DataImageCreate()) << c.library;
        EXPECT_TRUE(Logged(log, before, c.message)) << c.library;
    }
    // The module, request and track are the same as in the failing cases; only the library
    // differs, so the failures above came from it.
    host.m_BurnLibrary = "vexaBurn.dll";
    EXPECT_TRUE(module.DataImageCreate());
    EXPECT_TRUE(FileExists(image));
    // The good track stays first in the list, and the earlier image is deleted so that the file
    // check below sees only what the failing run leaves.
    module.m_Request.m_Tracks.Add(&missing);
    ::DeleteFileA(image.c_str());
    EXPECT_FALSE(module.DataImageCreate()) << "Show fails on a missing file";
    EXPECT_FALSE(FileExists(image)) << "no half-written image";
    // The name alone has 1100 characters, far over MAX_PATH (260), and it is the only track left
    // when the image is made.
    TestTrack tooLong(In(std::string(1100, 'x')));
    module.m_Request.m_Tracks.RemoveAll();
    module.m_Request.m_Tracks.Add(&tooLong);
    EXPECT_FALSE(module.DataImageCreate()) << "an over-long path is refused, not cut";
}
