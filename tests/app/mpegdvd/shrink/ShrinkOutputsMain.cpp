// Writes shrink results for the host checks (check_shrink_outputs.sh):
// the two-title-set fixture with every picture shortened by the
// byte-dropping requantiser, into mpegdvd_shrink/out/drop/VIDEO_TS.
#include "ShrinkTestUtil.h"

#include "../MpegDvdTestUtil.h"

#include <ShrinkDvd.h>

#include <TestFiles.h>

#include <windows.h>

#include <cstdio>

int main()
{
    const std::string out = mvxtest::fixturePath("mpegdvd_shrink", "out");
    // Results of an earlier run go first, so that a file no longer written cannot pass for a new
    // one.
    mpegdvdtest::removeTree(out);
    // CreateDirectoryA makes one level at a time, so parents come before children.
    CreateDirectoryA(out.c_str(), nullptr);
    CreateDirectoryA((out + "\\drop").c_str(), nullptr);
    CreateDirectoryA((out + "\\drop\\VIDEO_TS").c_str(), nullptr);
    CreateDirectoryA((out + "\\tmp").c_str(), nullptr);
    const std::string in = shrinktest::sourceFolder("dvd2");
    // The budget is the source's own size in bytes. dropBytes ignores the factor and cuts about an
    // eighth off each picture.
    long long size = 0;
    for (const std::string& f : shrinktest::filesIn(in))
        size += mpegdvdtest::fileSize(in + "\\" + f);
    const int r = shrinkdvd(in.c_str(), (out + "\\drop\\VIDEO_TS").c_str(), (out + "\\tmp").c_str(), size, 0,
                            shrinktest::Requant::dropBytes, shrinktest::Log::record, nullptr, nullptr, nullptr);
    // Levels 0 and 1 go to stderr; 0 is the level that errors() counts.
    for (const auto& l : shrinktest::Log::lines)
        if (l.first <= 1)
            std::fprintf(stderr, "%s\n", l.second.c_str());
    std::printf("shrink of dvd2: %d\n", r);
    return r == 0 ? 0 : 1;
}
