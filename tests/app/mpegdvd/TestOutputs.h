// Outputs that the Wine-side producer writes for the host checks
// (fixtures/check_outputs.sh): the library's files, judged by outside tools.
#pragma once

#include <string>

namespace mpegdvdtest {

// Writes program2.vob through a SplitWriter of 128-pack parts into
// dir\split\part_N.vob; false on any failure.
bool writeSplitParts(const std::string& dir, std::string& error);

// Packetises video.m2v, audio.mp2 and audio.ac3 with the library's packet
// streams into program streams of one packet per 2048-byte pack
// (pes_video.mpg, pes_mp2.mpg, pes_ac3.mpg) for ffmpeg to take apart.
bool writePacketisedStreams(const std::string& dir, std::string& error);

}  // namespace mpegdvdtest
