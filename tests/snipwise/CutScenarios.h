// The cuts that the in-process tests, the output producer (for the
// ffprobe checks on the host) and the DLL test all run, so that each can
// be compared with the others.
#ifndef SNIPWISE_TEST_CUTSCENARIOS_H
#define SNIPWISE_TEST_CUTSCENARIOS_H

#include <string>
#include <vector>

namespace swtest {

struct CutInterval {
    int startMs;
    int endMs;
    int destination;
};

struct CutScenario {
    const char* name;    // output name: out/<name>.mpg, out/<name>_1.mpg for destination 1, ...
    const char* source;  // fixture name
    std::vector<CutInterval> intervals;
    int destinations;
};

const std::vector<CutScenario>& cutScenarios();
const CutScenario* findScenario(const std::string& name);
// Output path of a scenario's destination (Windows path in the fixtures).
std::string scenarioOutput(const CutScenario& s, int destination);
// Folder of the outputs; made when missing.
std::string outputFolder();

}  // namespace swtest

#endif
