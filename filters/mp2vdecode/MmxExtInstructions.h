// The two MMX extensions the MMXEXT kernels use, on MMX registers. They are
// written as instructions rather than SSE intrinsics so that the files using
// them are built for MMX alone: the compiler then cannot move data through
// SSE registers, which processors with only AMD's MMX extensions lack.
#pragma once

#include <mmintrin.h>

// pavgb: (u + v + 1) >> 1 in each byte.
inline __m64 AverageBytes(__m64 u, __m64 v) {
  __asm__("pavgb %1, %0" : "+y"(u) : "y"(v));
  return u;
}

// pshufw: result word i = source word ((Order >> 2i) & 3).
template <int Order>
inline __m64 ShuffleWords(__m64 v) {
  __m64 r;
  __asm__("pshufw %2, %1, %0" : "=y"(r) : "y"(v), "i"(Order));
  return r;
}
