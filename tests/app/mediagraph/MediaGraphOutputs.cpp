// Writes what the host-side checks look at: the outside splitter's
// registry value after a source section was built (set to 1 first, so
// that only the section can have made it 0), and a grabbed RGB24 frame as
// a bitmap file (frame.bmp). Exit code 0 when both were made.
#include "GrabberRun.h"
#include "MediaGraphTestSupport.h"

#include <cstdio>

int main()
{
    ComScope com;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\MainConcept\\DirectShow\\MPEGSplitter", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot open the splitter key\n");
        return 1;
    }
    DWORD on = 1;
    RegSetValueExA(key, "FastSeeking", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    RegCloseKey(key);

    {
        DirectShow::nFilterGraph graph;
        DirectShow::iPin video, audio;
        if (!graph.AddSourceFilter(FixturePath("av.avi").c_str(), nullptr, &video, &audio, 0)) {
            std::fprintf(stderr, "no source section for av.avi\n");
            return 1;
        }
    }

    GrabberRun run;
    std::string bitmap = FixturePath("frame.bmp");
    DeleteFileA(bitmap.c_str());
    if (!run.Build(FixturePath("rgb24.avi").c_str(), MEDIATYPE_Video, MEDIASUBTYPE_RGB24) || !run.RunToEnd() ||
        !run.grabber.SaveBitmap(bitmap.c_str())) {
        std::fprintf(stderr, "no frame grabbed from rgb24.avi\n");
        return 1;
    }
    std::printf("wrote %s\n", bitmap.c_str());
    return 0;
}
