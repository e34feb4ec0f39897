/*
 * Drives one editor through a whole cut: destinations, source, analysis, intervals, generation,
 * then the times the editor reports. A failed step does not end the run; its code is left in the
 * result for the caller to judge.
 */
#include "CutRun.h"

#include "snipwise/MpegEditor.h"
#include "snipwise/TimeCode.h"

#include "Fixtures.h"

namespace swtest {

CutRunResult runCut(const CutScenario& s, const std::vector<std::string>& outputs, qorv::ProgressCallback callback)
{
    CutRunResult r;
    VexaEdit editor;
    for (const std::string& out : outputs)
        editor.addDestination(out.c_str());
    r.source = editor.addSource(fixture(s.source).c_str());
    r.pictures = editor.analyseSource(r.source);
    for (const CutInterval& i : s.intervals) {
        qorv::TimeCode start, end;
        start.setMS(i.startMs);
        start.calculateFromMS(editor.frameRate());
        end.setMS(i.endMs);
        end.calculateFromMS(editor.frameRate());
        editor.addInterval(r.source, &start, &end, i.destination);
    }
    r.result = editor.generateDestination(callback, 0);
    // Asked for after generation, because until then the editor reports 0; a refused query leaves
    // the pair at -1.
    for (int i = 0; i < editor.numIntervals(); ++i) {
        int a = -1, b = -1;
        editor.getIntervalTimesAfterCut(i, &a, &b);
        r.timesAfterCut.emplace_back(a, b);
    }
    return r;
}

}  // namespace swtest
