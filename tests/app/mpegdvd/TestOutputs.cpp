#include "TestOutputs.h"

#include "support/GuardedBuffer.h"

#include "mpegdvd/FileUtil.h"
#include "mpegdvd/SplitWriter.h"

#include <vector>

namespace mpegdvdtest {

bool writeSplitParts(const std::string& dir, std::string& error)
{
    const std::vector<std::uint8_t> input = mvxtest::readWholeFile(dir + "program2.vob");
    if (input.empty()) {
        error = "no program2.vob";
        return false;
    }
    const std::string out = dir + "split";
    qorv::makeDir(out);
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i)
        names.push_back(out + "\\part_" + std::to_string(i) + ".vob");
    qorv::SplitWriter w(names, 128 * 2048, true);
    for (size_t at = 0; at < input.size(); at += 2048) {
        const int n = int(std::min<size_t>(2048, input.size() - at));
        if (w.write(input.data() + at, n) != n) {
            error = "short write";
            return false;
        }
    }
    w.close();
    if (!w.good()) {
        error = "split writer failed";
        return false;
    }
    return true;
}

} // namespace mpegdvdtest
