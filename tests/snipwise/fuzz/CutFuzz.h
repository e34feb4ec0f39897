// The cut library as its damage targets drive it, the way the program's
// cut dialog does: a source opened and analysed, two intervals cut into a
// destination; for program streams also the remultiplexer.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes data to a source file of the given extension and cuts it.
void DriveCut(const std::uint8_t* data, std::size_t size, const char* extension);
// The remultiplexer over data as a program stream (VCD mode).
void DriveRemultiplex(const std::uint8_t* data, std::size_t size);
