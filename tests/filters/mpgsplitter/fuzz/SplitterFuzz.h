// The splitter's input as its damage targets drive it: the parser opened
// on the bytes the way the filter opens its input, the stream lists read as
// the output pins are built, each track's next time stamp sought, then the
// engine's demultiplexing walk run after a seek to the middle and from the
// start, every payload read as the filter reads it.
#pragma once

#include <cstddef>
#include <cstdint>

// Drives the parser over data; returns normally on any input.
void DriveSplitter(const std::uint8_t* data, std::size_t size);
// The elementary-stream header readers at the start of the data, each as
// stream identification calls it.
void DriveHeaderReaders(const std::uint8_t* data, std::size_t size);
