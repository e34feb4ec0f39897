// The DVD shrink's requantisation callback over the requantiser engine,
// without a graph: what the shrink tool and the end-to-end tests hand to
// shrinkdvd. The factor becomes a share as the program's callback makes
// it (below 1 keeps everything, else 100 / factor percent).
#pragma once

namespace shrinktest {

// Streams IN through the engine into OUT; 0 done, 1 a file could not be
// read or written (OUT is then removed).
int requantWithEngine(const char* in, const char* out, double factor);

}  // namespace shrinktest
