// Conversion of input pictures into the engine's 16-bit planar pictures.
//
// YUV420SE / YUV422SE: three separate planes Y, U (Cb), V (Cr) of 16-bit
// words, one 8-bit sample in the low byte of each; Y is width x height, U and
// V (width/2) x (height/2) for 4:2:0 and (width/2) x height for 4:2:2; rows
// packed, row 0 at the top. Converters marked "padded" place Y rows at the
// width rounded up to a multiple of 16 (chroma rows at half that); for the
// widths the encoder uses that is the plain stride.
//
// Every routine here is a plain C function: the encoder module exports them
// under these names for outside callers.
#pragma once

#include <windows.h>

typedef unsigned char MvxByte;
typedef unsigned short MvxWord;

// {DD27FD05-01FD-4CA7-86B7-1A0D4C92F3F8}: a YUV420SE picture in one buffer,
// Y then U then V.
extern const GUID MEDIASUBTYPE_YUV420SE;

extern "C" {

// --- dispatchers ------------------------------------------------------------
// Converts one input picture of the given media subtype. bottomUp nonzero
// reads RGB sources bottom-up (as DirectShow delivers them). Returns 0 when
// converted, 1 when no converter exists (traced as an error), 2 for the
// FOURCC 0 subtype (RGB known only by its depth).
int qorvConvertToYUV(GUID subtype, int chroma422, int interlaced, int width, int height, const MvxByte* source,
                     MvxWord* y, MvxWord* u, MvxWord* v, int bottomUp);
// The same by FOURCC; FOURCC 0 means RGB24 or RGB32 by bit count (any other
// count: 1). RGB is read top-down.
int qorvConvertToYUV2(DWORD fourcc, int bitCount, int chroma422, int interlaced, int width, int height,
                      const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// RGB to 4:2:0. mmxMode negative switches the RGB MMX members on or off for
// the process by CheckMMXTechnology; tableFlag 0 takes the general converter
// with the caller's depth, order, stride and matrix.
void qorvConvertRGBToYUV420SE(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                              MvxWord* v, int bitsPerPixel, int order, int stride, int matrix, int tableFlag,
                              int mmxMode);

// --- plain RGB converters -----------------------------------------------------
// matrix: row of the colour matrix table (matrix_coefficients - 1); row 3 is
// what the encoder uses. order: 0 B,G,R at bytes 0..2; 1 R,G,B at 1..3;
// 2 R,G,B at 0..2. Arguments named "unused" are not read.
void convertRGB24ToYUV420SE(int unused, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                            MvxWord* v);
void convertRGB32ToYUV420SE(int unused, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                            MvxWord* v, int unused2, int matrix);  // padded
void convertRGBToYUV420SE_c(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                            MvxWord* v, int bitsPerPixel, int order, int unused, int matrix, int flip);  // padded
void convertRGB32ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                            int unused, int matrix);
void convertRGB24ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                            int matrix);
void convertRGB32ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                                       int topField, int matrix);
void convertRGB24ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                                       int topField, int matrix);
void convertYUY2ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                                      int bottomField);
void convertRGB15ToYUV420SE(int width, int height, const MvxWord* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertRGBToYUV420SE_dontflip_oltest(int unused, int width, int height, const MvxByte* source, MvxWord* y,
                                          MvxWord* u, MvxWord* v, int unused2, int order, int unused3,
                                          int matrix);  // padded
void convertRGB24ToYUV420SE_dontflip_old_use_RGBToYUV(int unused, int width, int height, const MvxByte* source,
                                                      MvxWord* y, MvxWord* u, MvxWord* v, int order, int matrix);

// --- packed YUV (YUY2: Y0 U Y1 V; UYVY: U Y0 V Y1) ----------------------------
// The 4:2:0 members take chroma from the even lines only. The plain ones
// return without writing for a null source.
void convertYUY2ToYUV420SE(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                           MvxWord* v);
void convertYUY2ToYUV420SE_Optimized(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYUY2ToYUV420SE_BW(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYUY2ToYUV420SE_MMX(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                               MvxWord* v);  // width % 8 == 0
void convertYUY2ToYUV420SE_nofilter_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                        MvxWord* v);  // width % 8 == 0
// width % 16 == 0; source and planes 16-byte aligned.
void convertYUY2ToYUV420SE_SSE2(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                MvxWord* v);
void convertYUY2ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// 8-bit YV12 in one buffer: Y at the stride (0: the width), V, then U.
void convertYUY2ToYV12(int width, int height, const MvxByte* source, MvxByte* destination, int destinationStride);
void convertUYVYToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertUYVYToYUV420SE_MMX(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                               MvxWord* v);  // width % 8 == 0
void convertUYVYToYUV420SE_nofilter_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                        MvxWord* v);  // width % 8 == 0
void convertUYVYToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);

// --- planar 8-bit YUV -------------------------------------------------------
// Widen count bytes to words; every sample is written exactly once. The SSE2
// one needs a 16-byte aligned destination.
void expandBytesToWords_MMX(MvxWord* destination, const MvxByte* source, int count);
void expandBytesToWords_SSE(MvxWord* destination, const MvxByte* source, int count);
void expandBytesToWords_SSE2(MvxWord* destination, const MvxByte* source, int count);

void convertI420ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertI420ToYUV420SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertI420ToYUV420SE_SSE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// Planes 16-byte aligned.
void convertI420ToYUV420SE_SSE2(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// IYUV is laid out as I420: these are second names of the four above.
void convertIYUVToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertIYUVToYUV420SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertIYUVToYUV420SE_SSE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertIYUVToYUV420SE_SSE2(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYV12ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYV12ToYUV420SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYV12ToYUV420SE_SSE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
void convertYV12ToYUV420SE_SSE2(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// I420 chroma repeated sample by sample into 4:2:2-sized planes.
void convertI420ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// Planar 4:2:2 source (Y, U w x h / 2, V w x h / 2).
void convertI420ToYUV422SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);
// width % 16 == 0, height % 4 == 0.
void convertYVU9ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v);

// --- RGB with MMX (bottom-up; 4 pixels of two lines a step) -------------------
// stride 0: the width rounded up to 16 pixels, times 4.
void convertRGB32ToYUV420SE_MMX(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                MvxWord* v, int stride);
void convertRGB24ToYUV420SE_MMX(int interlaced, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                MvxWord* v, int stride);
}

// The member the last qorvConvertToYUV call took ("" before any), and the
// CPU level it works at (-1 until its first call): for the tests of the
// choice by level.
const char* QorvLastConverter();
int QorvDispatchLevel();
