// Benchmark of the authoring entry (not a test; tools/bench-dvdcreate runs
// it beside dvdauthor): authors one title VOB into a VIDEO_TS folder and
// prints the seconds dvdcreate took (scans, navigation-pack rewriting, IFO
// generation and the copy into the title VOBs).
//   mpegdvd_dvdcreate_bench.exe TITLE.VOB WORKFOLDER
#include "DvdCreate.h"
#include "DvdCreateMux.h"
#include "IFileStream.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mpegdvd_dvdcreate_bench TITLE.VOB WORKFOLDER\n");
        return 2;
    }
    const std::string work = argv[2];
    DvdAuthorParams params;
    params.workFolder = work + "\\work";
    params.dvdFolder = work + "\\dvd";
    DvdVobList vobs;
    // The video manager's menu: the built-in still.
    if (dvdcreate_multiplexFiles(&params, &vobs) != 0) {
        std::fprintf(stderr, "could not write the video manager's menu\n");
        return 1;
    }
    // The entry rewrites its sources in place: it gets a copy.
    const std::string title = params.workFolder + "\\title.vob";
    if (!CopyFileA(argv[1], title.c_str(), FALSE)) {
        std::fprintf(stderr, "could not copy %s\n", argv[1]);
        return 1;
    }
    // The copy is flushed before the clock starts, so that the authoring
    // does not wait on its writeback: the peer starts with nothing dirty too.
    HANDLE copied = CreateFileA(title.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copied != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(copied);
        CloseHandle(copied);
    }
    vobs.titleVobs.push_back(title);
    params.titleTracks.push_back(DvdTrack());
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    const int result = dvdcreate(&params, &vobs);
    QueryPerformanceCounter(&t1);
    if (result != DVDCREATE_OK) {
        std::fprintf(stderr, "dvdcreate failed (%d)\n", result);
        return 1;
    }
    const double s = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
    const double mb = double(qorv::IFileStream(title.c_str()).size()) / 1e6;
    std::printf("dvdcreate:  %.1f MB title in %.2f s (%.1f MB/s)\n", mb, s, mb / s);
    return 0;
}
