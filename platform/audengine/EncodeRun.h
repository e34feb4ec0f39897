// One whole encoding of an engine block: PCM pulled through the block's read
// callback, converted when the output rate or channel count differs from
// the input's, encoded into MPEG Layer II frames by libavcodec and pushed
// through the write callback, one frame per read so that the filter's time
// stamps stay with their frames.
#pragma once

#include "audengine.h"

namespace audengine {

// MPA_ENGINE_*; keeps nothing once it returns.
int RunEncoding(MpaEngineBlock* block);

}  // namespace audengine
