// The progress callback of the cut library: four integers in, an integer
// out (ignored), in the Windows standard calling convention, called on the
// caller's thread:
//   (1, interval number from 1, number of intervals, 0)  an interval starts
//   (2, -1, -1, percent 0..100)                          copying an interval
//   (0, position, size, percent)                         demultiplexing
//   (3, 0, 0, percent)                                   multiplexing
#ifndef SNIPWISE_PROGRESS_H
#define SNIPWISE_PROGRESS_H

#include <windows.h>

namespace qorv {

typedef int(WINAPI* ProgressCallback)(int, int, int, int);

}  // namespace qorv

#endif
