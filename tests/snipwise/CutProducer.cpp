// Writes the cut scenarios' outputs into the fixtures for the host-side
// ffprobe/ffmpeg checks (check_cuts.sh). Exit code 0 when every
// generation succeeded.
#include "snipwise/MpegEditor.h"
#include "snipwise/Remultiplexer.h"

#include "CutRun.h"
#include "CutScenarios.h"
#include "Fixtures.h"

#include <stdio.h>

int main()
{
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
    // Remultiplexed streams: the SVCD fixture in mode 2 (second run, side
    // files), and a VCD cut in mode 1 (first run, the editor's destination).
    const std::string svcd = swtest::outputFolder() + "/remux_svcd.mpg";
    int r = qorv::remultiplexFile(nullptr, swtest::fixture("svcd.mpg").c_str(), svcd.c_str(), nullptr, 2);
    printf("remux_svcd: %d\n", r);
    failures += r != 0;
    {
        VexaEdit editor;
        swtest::ScratchFile cut("remux_cut.mpg");
        editor.addDestination(cut.c_str());
        editor.addSource(swtest::fixture("cut_vcd.mpg").c_str());
        editor.analyseSource(0);
        editor.addIntervalFrames(0, 50, 150, 0);
        r = editor.generateDestination(nullptr, 0);
        const std::string vcd = swtest::outputFolder() + "/remux_vcd.mpg";
        r = r ? r : qorv::remultiplexDestination(&editor, vcd.c_str(), 1);
        printf("remux_vcd: %d\n", r);
        failures += r != 0;
    }
    return failures ? 1 : 0;
}
