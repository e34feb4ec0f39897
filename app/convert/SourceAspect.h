// The aspect of the source being converted, set by the track loop for each
// track before its graph is built and read by the encoder configuration,
// the preprocessing chain and the MP4/3GP graph: 3 for a 16:9 source, 0
// for anything else.
#pragma once

#include <cstdint>

extern int32_t g_SourceAspectCode;
