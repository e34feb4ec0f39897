// How far a conversion graph has come, as its sample grabber's callback
// sees it: the profile's graph and the DVD shrink's requantisation count
// their samples alike. Called on the graph's streaming thread; the
// position and byte count are atomic for readers on other threads.
//
//   first = true;                                  // a new graph
//   CountGrabbedSample(sample, first, firstTime, position, bytes, duration);
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <cstdint>

// The first stamped sample while `first` is set clears it, starts the
// clock at its start time (`firstTime`) and the byte count at 0. The media
// time since then becomes `position` only when it is later, so samples out
// of order never move it back; a positive `limit` (the job's length) caps
// it. Every sample's data length, stamped or not, adds to `bytes`.
void CountGrabbedSample(IMediaSample* sample, bool& first, int64_t& firstTime, std::atomic<int64_t>& position,
                        std::atomic<int64_t>& bytes, int64_t limit);
