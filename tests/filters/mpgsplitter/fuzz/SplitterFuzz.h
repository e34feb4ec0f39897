// The splitter's input as its damage targets drive it: the parser opened
// on the bytes the way the filter opens its input, the stream lists read as
// the output pins are built, each track's first time stamp sought as a seek
// does, then the packets walked as demultiplexing walks them, payloads read.
#pragma once

#include <cstddef>
#include <cstdint>

// Drives the parser over data; returns normally on any input.
void DriveSplitter(const std::uint8_t* data, std::size_t size);
// The elementary-stream header readers at the start of the data, each as
// stream identification calls it.
void DriveHeaderReaders(const std::uint8_t* data, std::size_t size);
