/*
 * Holds the table of shared cuts and builds the output path for a scenario's destination, making
 * the folder on the way. The table is a local static, so pointers from findScenario stay good
 * until the program ends.
 */
#include "CutScenarios.h"

#include "Fixtures.h"

#include <windows.h>

namespace swtest {

const std::vector<CutScenario>& cutScenarios()
{
    static const std::vector<CutScenario> all = {
        {"cut_single", "cut_dvd.mpg", {{5000, 10000, 0}}, 1},
        {"cut_join", "cut_dvd.mpg", {{5000, 10000, 0}, {12000, 15000, 0}, {2000, 4000, 1}}, 2},
        {"cut_zero", "cut_dvd.mpg", {{0, 3000, 0}}, 1},
        {"cut_vcd", "cut_vcd.mpg", {{2000, 6000, 0}}, 1},
        {"cut_ac3", "cut_dvd_ac3.mpg", {{2000, 6000, 0}}, 1},
    };
    return all;
}

const CutScenario* findScenario(const std::string& name)
{
    for (const CutScenario& s : cutScenarios())
        if (name == s.name)
            return &s;
    return nullptr;
}

std::string outputFolder()
{
    std::string dir = fixture("out");
    // The result is ignored because the call also fails when the folder is already there, as on
    // later runs.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::string scenarioOutput(const CutScenario& s, int destination)
{
    std::string name = s.name;
    if (destination > 0)
        name += "_" + std::to_string(destination);
    return outputFolder() + "/" + name + ".mpg";
}

}  // namespace swtest
