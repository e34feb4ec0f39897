// Masters the dvdauthor fixture folder into an image for the host checks
// (isoinfo, xorriso, udfinfo, lsdvd).
#include "MpegDvdTestUtil.h"

#include "FileUtil.h"
#include "UdfImage.h"

#include <cstdio>

namespace {
int printLog(int type, const char* text)
{
    if (type <= 1)
        std::fprintf(stderr, "%d: %s\n", type, text);
    return 0;
}
}  // namespace

int main()
{
    const std::string out = mpegdvdtest::fixture("udf");
    qorv::makeDir(out);
    DvdAuthorParams params;
    params.dvdFolder = mpegdvdtest::fixture("dvd");
    params.imageFile = out + "\\dvd.iso";
    params.volumeLabel = "MORVANTIX_TEST";
    params.log = printLog;
    const int result = udfimage(&params);
    std::printf("udfimage: %d\n", result);
    return result == 0 ? 0 : 1;
}
