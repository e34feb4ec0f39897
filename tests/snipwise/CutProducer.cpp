// Writes the cut scenarios' outputs into the fixtures for the host-side
// ffprobe/ffmpeg checks (check_cuts.sh). Exit code 0 when every
// generation succeeded.
#include "snipwise/MpegEditor.h"
#include "snipwise/TimeCode.h"

#include "CutScenarios.h"
#include "Fixtures.h"

#include <stdio.h>

int main() {
  int failures = 0;
  for (const swtest::CutScenario& s : swtest::cutScenarios()) {
    VexaEdit editor;
    for (int d = 0; d < s.destinations; ++d)
      editor.addDestination(swtest::scenarioOutput(s, d).c_str());
    const int source = editor.addSource(swtest::fixture(s.source).c_str());
    const int pictures = editor.analyseSource(source);
    for (const swtest::CutInterval& i : s.intervals) {
      qorv::TimeCode start, end;
      start.setMS(i.startMs);
      start.calculateFromMS(editor.frameRate());
      end.setMS(i.endMs);
      end.calculateFromMS(editor.frameRate());
      editor.addInterval(source, &start, &end, i.destination);
    }
    const int result = editor.generateDestination(nullptr, 0);
    printf("%s: source %d, %d pictures, result %d\n", s.name, source, pictures, result);
    if (source < 0 || pictures <= 0 || result != 0)
      ++failures;
  }
  return failures ? 1 : 0;
}
