// Writes the cut scenarios' outputs into the fixtures for the host-side
// ffprobe/ffmpeg checks (check_cuts.sh). Exit code 0 when every
// generation succeeded.
#include "CutRun.h"
#include "CutScenarios.h"

#include <stdio.h>

int main() {
  int failures = 0;
  for (const swtest::CutScenario& s : swtest::cutScenarios()) {
    std::vector<std::string> outputs;
    for (int d = 0; d < s.destinations; ++d)
      outputs.push_back(swtest::scenarioOutput(s, d));
    const swtest::CutRunResult r = swtest::runCut(s, outputs);
    printf("%s: source %d, %d pictures, result %d\n", s.name, r.source, r.pictures, r.result);
    if (r.source < 0 || r.pictures <= 0 || r.result != 0)
      ++failures;
  }
  return failures ? 1 : 0;
}
