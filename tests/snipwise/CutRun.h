// Runs a cut scenario through the cut editor in process.
#ifndef SNIPWISE_TEST_CUTRUN_H
#define SNIPWISE_TEST_CUTRUN_H

#include "snipwise/Progress.h"

#include "CutScenarios.h"

#include <string>
#include <utility>
#include <vector>

namespace swtest {

struct CutRunResult {
    int source = -1;
    int pictures = 0;
    int result = 0;  // of the generation
    std::vector<std::pair<int, int>> timesAfterCut;
};

CutRunResult runCut(const CutScenario& s, const std::vector<std::string>& outputs,
                    qorv::ProgressCallback callback = nullptr);

}  // namespace swtest

#endif
