// Writes the disc-project outputs that the host check judges: a DVD and a
// VCD menu still, a saved start menu, two DVD projects (a VOB with a
// demultiplexed program stream; two files named movie.mpg with an
// elementary title) to VIDEO_TS and image, and a VCD and an SVCD image with
// their menus, a data image of three files, and ten NTSC titles with
// chapters set in the track editor. result.txt holds one "name result
// leftovers" line a project.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CDVDSource.h"
#include "DiscTestSupport.h"
#include "ProjectOutputs.h"
#include "MenuPicture.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nArchive.h"
#include "nLogger.h"

using namespace disctest;

namespace {

bool Still(int standard, const char* picture, const char* elementary, const char* program)
{
    MenuPicture still(standard);
    if (still.LoadImage(In(picture).c_str(), 0, 0, still.width, still.height) != 0)
        return false;
    return still.EncodeStill(Out(elementary).c_str(), program ? Out(program).c_str() : nullptr) == 0;
}

bool Project(FILE* results, const char* name, int type, std::vector<TestTrack*> tracks, const char* imageName)
{
    TestHost host(name);
    ProjectRequest project(host, tracks, type, 1, imageName, "Play");
    bool result = DoArchive(&project.request);
    std::fprintf(results, "%s %d %d\n", name, result ? 1 : 0, CountFiles(host.m_Temp + "\\*_demux*"));
    return result;
}

}  // namespace

int main()
{
    nLogger::SetErrorPresenter(PrintError);
    nLogger log;
    int failures = 0;
    failures += !Still(5, "menu704.png", "still_dvd.m2v", "still_dvd_never.mpg");
    failures += !Still(1, "menu352.png", "still_vcd.m1v", "still_vcd.mpg");

    kstArchiveMenu saved;
    saved.m_Header.Text = "Header text";
    iArchive* archive = CreateArchive();
    archive->SetStoring(1);
    archive->SerializeItem("StartMenu", static_cast<iArchiveMenu*>(&saved));
    failures += !archive->Save(Out("menu.xml").c_str());
    archive->Release();

    FILE* results = std::fopen(Out("result.txt").c_str(), "wb");
    if (!results)
        return 1;
    TestTrack vob(In("title1.vob")), stream(In("title2.mpg"));
    vob.m_Title = "Title one";
    stream.m_Title = "Title two";
    failures += !Project(results, "dvd", 2, {&vob, &stream}, "disc.iso");
    TestTrack shortMovie(In("a\\movie.mpg")), longMovie(In("b\\movie.mpg"));
    TestTrack elementary(In("elem.m2v"), In("elem.mp2"));
    failures += !Project(results, "dvd_same_names", 2, {&shortMovie, &longMovie, &elementary}, "same.iso");
    TestTrack vcd1(In("vcd1.mpg")), vcd2(In("vcd2.mpg")), svcd(In("svcd1.mpg"));
    failures += !Project(results, "vcd", 0, {&vcd1, &vcd2}, "vcd.bin");
    failures += !Project(results, "svcd", 1, {&svcd}, "svcd.bin");
    // Ten NTSC titles on one menu page, each button to its title and back:
    // MPEG audio, AC-3 and WAV in turn.
    std::vector<TestTrack> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(i % 3 == 0   ? TestTrack(In("ntsc.mpg"))
                      : i % 3 == 1 ? TestTrack(In("ntsc_ac3.mpg"))
                                   : TestTrack(In("ntsc.m2v"), In("tone48.wav"), 1, 0x2002));
    // Chapters set in the track editor for four of the titles (two equal
    // parts, three, one a second, four), at the NTSC rate, into the DVD
    // source of each track's convert-list record. ten_chapters.txt holds
    // "title frame ..." a title for the check.
    struct Chapters {
        int value;
        bool spacing;
    };
    const Chapters chapterEdits[] = {{2, false}, {3, false}, {1, true}, {0, false}, {4, false}};
    CDVDSource dvdSources[10];
    FILE* chapters = std::fopen(Out("ten_chapters.txt").c_str(), "wb");
    if (!chapters)
        return 1;
    std::vector<TestTrack*> tenTracks;
    for (size_t i = 0; i < ten.size(); ++i) {
        std::fprintf(chapters, "%d", static_cast<int>(i + 1));
        if (i < sizeof(chapterEdits) / sizeof(chapterEdits[0]) && chapterEdits[i].value > 0) {
            failures += !ChaptersThroughTheEditor(dvdSources[i], 2, 30, chapterEdits[i].value, chapterEdits[i].spacing);
            ten[i].m_DvdSource = &dvdSources[i];
        }
        for (int c = 0; c < dvdSources[i].chapterlist.GetSize(); ++c)
            std::fprintf(chapters, " %d", dvdSources[i].chapterlist[c]);
        if (dvdSources[i].chapterlist.GetSize() == 0)
            std::fprintf(chapters, " 0");
        std::fprintf(chapters, "\n");
        tenTracks.push_back(&ten[i]);
    }
    std::fclose(chapters);
    failures += !Project(results, "dvd_ten", 2, tenTracks, "ten.iso");
    // Every audio kind a title brings: AC-3 in a program stream, WAV at 48
    // and at 44.1 kHz (authored as LPCM).
    TestTrack ac3(In("ac3only.mpg")), wav48(In("elem.m2v"), In("tone48.wav"), 1, 0x2002),
        wav44(In("elem.m2v"), In("tone44m.wav"), 1, 0x2002);
    failures += !Project(results, "dvd_audio", 2, {&ac3, &wav48, &wav44}, "audio.iso");
    TestTrack ntsc(In("ntsc.mpg"));
    failures += !Project(results, "dvd_ntsc", 2, {&ntsc}, "ntsc.iso");
    TestTrack one(In("data\\one.txt")), two(In("data\\two.bin")), three(In("data\\three.txt"));
    failures += !Project(results, "data", 3, {&one, &two, &three}, "data.iso");
    std::fclose(results);
    failures += WriteProjectOutputs();
    for (int i = 0; i < log.GetCount(); ++i)
        std::fprintf(stderr, "log: %s\n", log.GetItem(i)->GetText(0));
    return failures == 0 ? 0 : 1;
}
