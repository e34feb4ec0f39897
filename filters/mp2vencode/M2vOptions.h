// The options block of an MPEG-1/MPEG-2 encoding job, as the program, the
// property pages, the registry loader and the filter's saved state share
// it. Its layout is a stored format: every offset is fixed.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "mpv2engine.h"

#define M2V_OPTIONS_SIZE 208     // version 2
#define M2V_OPTIONS_V1_SIZE 176  // version below 2

struct m2vOptions {
    int32_t version;            // 0: 2 = 208 bytes, below 2 = 176 bytes
    int32_t codec;              // 4: 1 MPEG-1, 2 MPEG-2, 0 by profile
    int32_t profile;            // 8: preset code, 0 custom
    int32_t bitrate;            // 12: bit/s
    int32_t max_bitrate;        // 16: bit/s the stream may peak at (its standard's), 0 = the engine's choice
    int32_t reserved20;         // 20
    int32_t N;                  // 24
    int32_t M;                  // 28
    int32_t reserved32;         // 32
    int32_t motion_estimation;  // 36: 0..3
    int32_t search_area;        // 40
    int32_t reserved44[2];      // 44, 48
    int32_t vbr;                // 52
    int32_t reserved56;         // 56
    int32_t speed;              // 60
    int32_t capture_mode;       // 64
    int32_t frame_rate;         // 68: frames per 1000 s
    int32_t width;              // 72
    int32_t height;             // 76
    int32_t resize;             // 80
    int32_t ntsc;               // 84: 0 PAL, 1 NTSC, else keep frame_rate
    int32_t prefilter;          // 88
    int32_t interlaced;         // 92
    int32_t top_field_first;    // 96
    int32_t reserved100[5];     // 100..116
    int32_t chroma422;          // 120
    int32_t reserved124[4];     // 124..136
    int32_t aspect;             // 140: aspect_ratio_information, 0 = the engine's
    int32_t reserved144[8];     // 144..172
    int32_t pulldown;           // 176 (version 2)
    int32_t reserved180[6];     // 180..200
    int32_t frame_rate_adjust;  // 204 (version 2)
};
static_assert(sizeof(m2vOptions) == M2V_OPTIONS_SIZE, "options block size");
static_assert(offsetof(m2vOptions, max_bitrate) == 16, "");
static_assert(offsetof(m2vOptions, N) == 24, "");
static_assert(offsetof(m2vOptions, vbr) == 52, "");
static_assert(offsetof(m2vOptions, frame_rate) == 68, "");
static_assert(offsetof(m2vOptions, ntsc) == 84, "");
static_assert(offsetof(m2vOptions, top_field_first) == 96, "");
static_assert(offsetof(m2vOptions, chroma422) == 120, "");
static_assert(offsetof(m2vOptions, aspect) == 140, "");
static_assert(offsetof(m2vOptions, pulldown) == 176, "");
static_assert(offsetof(m2vOptions, frame_rate_adjust) == 204, "");

// Results of m2vCheckOptions.
enum {
    M2V_CHECK_OK = 0,
    M2V_CHECK_INTERLACE_RESET = 1,
    M2V_CHECK_GOP_RESET = 2,
};

extern "C" {
// The defaults of a fresh block; returns 0.
int qorvInitM2vOptions(m2vOptions* options);
// Repairs the block in place: 0, M2V_CHECK_INTERLACE_RESET or
// M2V_CHECK_GOP_RESET (the GOP wins when both were reset).
int m2vCheckOptions(m2vOptions* options);
// Overrides fields from the REG_DWORD values under root\key: 1 when the
// key cannot be opened, else 0.
int m2vLoadOptionsFromRegistry(m2vOptions* options, const char* key, HKEY root);
}

// Maps the block onto the engine's parameter block after mpv2engine_Init;
// returns 0.
int InitVideoEncoderOptions(mpv2GetVideo getVideo, mpv2WriteBitstream writeBitstream, const m2vOptions* options,
                            m2vEncParams* engine);
