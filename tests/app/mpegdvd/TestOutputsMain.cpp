// The Wine-side producer of the outputs that fixtures/check_outputs.sh
// checks on the host with outside tools.
#include "TestOutputs.h"

#include "support/GuardedBuffer.h"

#include <cstdio>

int main()
{
    const std::string dir = mvxtest::fixtureDir();
    if (dir.empty()) {
        std::fprintf(stderr, "MVX_FIXTURE_DIR is not set\n");
        return 1;
    }
    const std::string fixtures = dir + "mpegdvd\\";
    std::string error;
    if (!mpegdvdtest::writeSplitParts(fixtures, error)) {
        std::fprintf(stderr, "split parts: %s\n", error.c_str());
        return 1;
    }
    if (!mpegdvdtest::writePacketisedStreams(fixtures, error)) {
        std::fprintf(stderr, "packetised streams: %s\n", error.c_str());
        return 1;
    }
    std::printf("outputs written\n");
    return 0;
}
