// Outputs that the Wine-side producer writes for the host checks
// (fixtures/check_outputs.sh): the library's files, judged by outside tools.
#pragma once

#include <string>

namespace mpegdvdtest {

// Writes program2.vob through a SplitWriter of 128-pack parts into
// dir\split\part_N.vob; false on any failure.
bool writeSplitParts(const std::string& dir, std::string& error);

} // namespace mpegdvdtest
