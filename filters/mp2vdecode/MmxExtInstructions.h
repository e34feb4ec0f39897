// The two MMX extensions the MMXEXT kernels use, on MMX registers. They are
// written as instructions rather than SSE intrinsics so that the files using
// them are built for MMX alone: the compiler then cannot move data through
// SSE registers, which processors with only AMD's MMX extensions lack.
#pragma once

#include <mmintrin.h>

// Eight bytes at any address, moved straight into an MMX register (a
// memcpy would go through general registers and the stack).
typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

// pavgb: (u + v + 1) >> 1 in each byte.
// (Inputs and output are separate MMX operands: with a read-write operand
// the compiler would route the value through general registers.)
inline __m64 AverageBytes(__m64 u, __m64 v)
{
    __m64 r;
    __asm__("movq %1, %0\n\tpavgb %2, %0" : "=&y"(r) : "y"(u), "y"(v));
    return r;
}

// pshufw: result word i = source word ((Order >> 2i) & 3).
template <int Order> inline __m64 ShuffleWords(__m64 v)
{
    __m64 r;
    __asm__("pshufw %2, %1, %0" : "=y"(r) : "y"(v), "i"(Order));
    return r;
}
