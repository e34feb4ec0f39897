// Quick copy from the command line, for host checks and the benchmark:
//   mpegdvd_quickcopy_tool.exe SRC DST VTS PGC MAXPARTBYTES [IMAGE]
// Exit 0 when the copy returned 1; the library's messages go to stderr.
// With IMAGE, part 1 is then mastered into that UDF/ISO image.
#include <DvdQuickCopy.h>
#include <UdfImage.h>

#include <string>

#include <chrono>
#include <cstdio>
#include <cstdlib>

static int PrintLog(int type, const char* text)
{
    if (type <= 1)
        std::fprintf(stderr, "%s\n", text);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: mpegdvd_quickcopy_tool SRC DST VTS PGC MAXPARTBYTES [IMAGE]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int r = quickcopydvd(argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                               std::strtoll(argv[5], nullptr, 10), PrintLog, nullptr, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("quick copy: %s in %.3f s\n", r == 1 ? "done" : "failed", s);
    if (r != 1)
        return 1;
    if (argc == 7) {
        DvdAuthorParams params;
        params.dvdFolder = std::string(argv[2]) + "\\part1";
        params.imageFile = argv[6];
        params.volumeLabel = "MORVANTIX_PART1";
        params.log = PrintLog;
        if (udfimage(&params) != 0)
            return 1;
    }
    return 0;
}
