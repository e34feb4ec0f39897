// Stream-type probes of the multiplexing entry points and the navigation
// pack test of the program's DVD image code. Each reads nothing at or
// beyond data + length; too short a buffer is no match.
#pragma once

#include <cstdint>

bool isAc3Frame(const std::uint8_t* data, int length);
bool isMpegAudioFrame(const std::uint8_t* data, int length);
bool isSequenceHeader(const std::uint8_t* data, int length);
bool isMpeg1Pack(const std::uint8_t* data, int length);
bool isMpeg2Pack(const std::uint8_t* data, int length);

// True when the sector starts with an MPEG-2 pack header followed, behind
// the 24-byte system header of every DVD navigation pack, by two private
// stream 2 packets (PCI and DSI).
bool isNavPack(const std::uint8_t* sector, int length);
