// The built-in still picture that is the only content of the video-manager
// menu VOB.
#pragma once

#include "DvdTypes.h"

namespace qorv {

constexpr int kBlackStillSize = 9015;

// kBlackStillSize bytes: an MPEG-2 video elementary stream of one picture.
const u8* blackStill();

}  // namespace qorv
