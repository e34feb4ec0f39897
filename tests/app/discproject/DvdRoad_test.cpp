// The DVD road's decisions that need no outside judge: no menu, a finished
// DVD folder, and the demultiplexed files of a run that fails later.
#include <gtest/gtest.h>

#include <string>

#include "DiscTestSupport.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

void QuietErrors(const char*) {}

struct Project {
    explicit Project(const char* name) : host(name)
    {
        module.InitDefaults();
        module.m_Request.m_ProjectType = 2;
        module.m_Request.m_TVStandard = 1;
        image = host.m_Image + "\\disc.iso";
        module.m_Request.m_ImageFile = image.c_str();
    }
    TestHost host;
    kstArchiveModule module;
    std::string image;
};

}  // namespace

TEST(DvdRoad, WithoutMenuNothingIsWritten)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_nomenu");
    TestTrack track(In("title2.mpg"));
    p.module.m_Request.m_Tracks.Add(&track);
    int before = log.GetCount();
    EXPECT_FALSE(p.module.DVDImageCreate());
    bool logged = false;
    for (int i = before; i < log.GetCount(); ++i)
        logged |= std::string(log.GetItem(i)->GetText(0)) == "No Menu available";
    EXPECT_TRUE(logged);
    EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*"), 2) << "only . and ..";
    EXPECT_FALSE(FileExists(p.image));
}

TEST(DvdRoad, AFinishedFolderIsMasteredDirectly)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_folder");
    p.module.m_Request.m_bDvdFolder = true;
    EXPECT_FALSE(p.module.DVDImageCreate()) << "no tracks";
    EXPECT_FALSE(FileExists(p.image));
    TestTrack folder(In("dvdfolder")), ignored(In("title1.vob"));
    p.module.m_Request.m_Tracks.Add(&folder);
    p.module.m_Request.m_Tracks.Add(&ignored);
    EXPECT_TRUE(p.module.DVDImageCreate());
    EXPECT_TRUE(FileExists(p.image));
    EXPECT_EQ(CountFiles(p.host.m_Item + "\\*"), 2) << "nothing authored";
}

TEST(DvdRoad, DemultiplexedFilesGoAlsoWhenALaterStepFails)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_failing");
    kstArchiveMenu* menu = new kstArchiveMenu;
    p.module.m_Request.m_pMenu = menu;
    TestTrack stream(In("title2.mpg")), missing(In("no_such_title.m2v"));
    p.module.m_Request.m_Tracks.Add(&stream);
    p.module.m_Request.m_Tracks.Add(&missing);
    EXPECT_FALSE(p.module.DVDImageCreate()) << "the missing video fails the multiplexing";
    EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*_demux*"), 0);
    EXPECT_FALSE(FileExists(p.image));
    menu->Destroy();
}
