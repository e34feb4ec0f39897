// The Wine-side producer of the rewritten IFO files that
// fixtures/check_ifo_rewrite.sh reads on the host with libdvdread.
#include "IfoTestUtil.h"

#include "support/GuardedBuffer.h"

#include <cstdio>

int main()
{
    if (mvxtest::fixtureDir().empty()) {
        std::fprintf(stderr, "MVX_FIXTURE_DIR is not set\n");
        return 1;
    }
    std::string error;
    if (!ifotest::writeRewrittenFolder(ifotest::ifoFixture("rewritten\\VIDEO_TS\\"), error)) {
        std::fprintf(stderr, "rewritten folder: %s\n", error.c_str());
        return 1;
    }
    std::printf("rewritten IFO files written\n");
    return 0;
}
