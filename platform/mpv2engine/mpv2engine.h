// The contract between the MPEG-2 encoder filter (and the menu-still
// encoder) and the MPEG video encoding engine "mpv2engine.dll".
//
// The engine is bound at run time by export name (undecorated stdcall
// names). The caller allocates one 844-byte parameter block, the engine
// initialises it in mpv2engine_Init, the caller then writes the fields it
// owns and runs
//
//   r = mpv2engine_Encode(block);
//   while (r == 0 && <more>) r = mpv2engine_EncodeGop(block);
//
// where <more> is either "until EncodeGop answers non-zero" (the filter) or
// the engine state's gopsRemaining (the still encoder). The engine pulls
// pictures through getVideo and pushes the coded stream through
// writeBitstream, both on the caller's thread.
//
// Results of mpv2engine_Encode: 0 go on; 2 and above an error (bad
// parameters, the codec cannot be opened) and nothing was written.
// Results of mpv2engine_EncodeGop: 0 more to come (or the picture count of
// pictures_to_encode was reached exactly now); 1 finished (getVideo
// answered 1, a write was refused, or the run had ended already); 2 and
// above an error.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The version the encoder filter is built for; DllVersion and Init return it.
#define MPV2ENGINE_VERSION 6002

struct m2vEncParams;

// Picture pull: the engine passes the addresses of its three plane pointers;
// the callee writes one picture (16-bit words holding 8-bit samples, rows
// packed, Y width x height, U and V (width/2) x (height/2) for 4:2:0 or
// (width/2) x height for 4:2:2) into the planes they point to. 0 = a picture
// was delivered, 1 = no more pictures.
typedef int(__stdcall* mpv2GetVideo)(m2vEncParams* block, int picture, uint16_t** y, uint16_t** u, uint16_t** v);
// Stream push in the manner of fwrite: the engine's bit buffer descriptor,
// the data, element size (the engine always writes bytes: 1) and count. Any
// non-zero result takes the data; 0 refuses it and ends all writing.
typedef int(__stdcall* mpv2WriteBitstream)(void* bitBuffer, const void* data, int size, int count);

// The engine's bit buffer: with buffer interface 2 every write but the one
// that closes a picture is exactly 4 x capacityWords bytes.
struct mpv2BitBuffer {
    int32_t capacityWords;  // capacity in 32-bit words
    int32_t usedBytes;      // bytes waiting in the buffer (engine's own)
};

// Sequence header record: what the next sequence header carries.
struct mpv2SequenceHeader {
    int32_t horizontal_size;           // +0
    int32_t vertical_size;             // +4
    int32_t frame_rate_code;           // +8, written by Encode
    int32_t aspect_ratio_information;  // +12: 1 square, 2 4:3, 3 16:9, 4 2.21:1
    int32_t bit_rate;                  // +16, peak bit/s, written by Encode
    int32_t vbv_buffer_size;           // +20, bits, written by Encode
};

// Sequence extension record (MPEG-2).
struct mpv2SequenceExtension {
    int32_t profile_and_level;     // +0, written by Encode
    int32_t progressive_sequence;  // +4, written by Encode
    int32_t low_delay;             // +8, written by Encode
    int32_t reserved;              // +12
    int32_t chroma_format;         // +16: 1 4:2:0, 2 4:2:2
};

// The engine-owned record the block points to at offset 400; valid from
// mpv2engine_Init until the next Init or mpv2engine_Finish of that block.
struct mpv2EngineState {
    mpv2BitBuffer* bitBuffer;                  // +0
    mpv2SequenceHeader* sequenceHeader;        // +4
    mpv2SequenceExtension* sequenceExtension;  // +8
    int32_t picturesRead;                      // +12 pictures taken from getVideo
    int32_t picturesWritten;                   // +16 coded pictures written
    int32_t gopsCoded;                         // +20
    int32_t bytesWritten;                      // +24
    int32_t reserved[8];                       // +28
    int32_t gopsRemaining;                     // +60 non-zero while GOPs remain
};

// Rate-control modes (offset 88).
enum {
    MPV2_RC_CBR = 0,
    MPV2_RC_VBR = 1,
    // Size-limited still coding: a fixed quantiser that grows with the
    // attempt number at offset 440, so each higher attempt codes smaller.
    MPV2_RC_SIZE_LIMITED = 3,
};

// Buffer interfaces (offset 92).
enum {
    MPV2_BUFFER_PER_PICTURE = 1,  // one write per coded picture
    MPV2_BUFFER_CHUNKED = 2,      // full bit buffers, then one closing chunk per picture
};

// The 844-byte parameter block. Offsets are a wire format between separately
// built modules and never change; unnamed words belong to the engine.
struct m2vEncParams {
    int32_t engine0[3];        // 0..8
    int32_t filter_host;       // 12: 1 when driven by the encoder filter
    int32_t word16;            // 16: written 0 by both callers
    int32_t word20;            // 20
    int32_t engine24;          // 24
    int32_t word28;            // 28: written 0 by the filter
    int32_t codec;             // 32: 0 by profile, 1 MPEG-1, 2 MPEG-2
    int32_t profile;           // 36: preset code (0 custom)
    int32_t bitrate;           // 40: bit/s
    int32_t max_bitrate;       // 44: bit/s: neither the rate nor its peak goes beyond (0: no such bound)
    int32_t engine48;          // 48
    int32_t N;                 // 52: GOP length
    int32_t M;                 // 56: anchor distance (0 or 1: no B pictures)
    int32_t engine60[2];       // 60, 64
    int32_t halfpel;           // 68: 1 = half-pel motion refinement
    int32_t search_range;      // 72: motion search range in pixels
    int32_t full_search;       // 76: 1 = widest motion search
    int32_t engine80;          // 80
    int32_t word84;            // 84: written 1 by the filter
    int32_t rate_control;      // 88: MPV2_RC_*
    int32_t buffer_interface;  // 92: MPV2_BUFFER_*
    // Effort: capture_mode (real time) takes the fastest motion search and
    // simple macroblock decisions; speed bit 0x1 a fast motion search, bit
    // 0x2 simple instead of rate-distortion macroblock decisions; halfpel 0
    // stops sub-pel refinement after its first step; full_search 1 the widest
    // search pattern; search_range the search range (0: the codec's own).
    int32_t speed;                      // 96: speed bits
    int32_t capture_mode;               // 100: 1 = real-time capture
    int32_t engine104;                  // 104
    int32_t pictures_to_encode;         // 108: -1 until getVideo answers 1, else a count
    int32_t engine112[2];               // 112, 116
    int32_t pictures_limit;             // 120: copy of 108 (not read)
    int32_t width;                      // 124
    int32_t height;                     // 128
    int32_t chroma_width;               // 132
    int32_t chroma_height;              // 136
    int32_t engine140[6];               // 140..160
    int32_t interlaced;                 // 164: non-zero = interlaced coding
    int32_t top_field_first;            // 168
    int32_t engine172[5];               // 172..188
    int32_t frame_rate;                 // 192: frames per 1000 s
    int32_t engine196[3];               // 196..204
    int32_t chroma_code;                // 208: 422 = 4:2:2, 420 = 4:2:0
    int32_t engine212[38];              // 212..360
    mpv2GetVideo getVideo;              // 364
    int32_t engine368[2];               // 368, 372
    mpv2WriteBitstream writeBitstream;  // 376
    int32_t engine380[5];               // 380..396
    mpv2EngineState* state;             // 400
    int32_t engine404[9];               // 404..436
    int32_t attempt;                    // 440: size-limited attempt number
    int32_t engine444[70];              // 444..720
    // Written by getVideo per picture. repeat_first_field is read (and
    // cleared) after each picture; it takes effect in progressive MPEG-2 at
    // 29.97 and 30 Hz, whose sequence then is not progressive and whose
    // pictures carry the field order of the cadence (an interlaced picture
    // may not repeat a field, MPEG-1 has no fields). The other two are the
    // caller's account and not read.
    int32_t pulldown;            // 724: pulldown mode of the current picture
    int32_t repeat_first_field;  // 728: 1 = repeat the first field of this picture
    int32_t dropped_frames;      // 732: input frames repeated so far
    int32_t engine736[27];       // 736..840
};

#define MPV2_PARAMS_SIZE 844

#ifdef __cplusplus
static_assert(sizeof(void*) == 4, "the block holds 32-bit pointers");
static_assert(sizeof(m2vEncParams) == MPV2_PARAMS_SIZE, "block size");
static_assert(offsetof(m2vEncParams, filter_host) == 12, "");
static_assert(offsetof(m2vEncParams, codec) == 32, "");
static_assert(offsetof(m2vEncParams, bitrate) == 40, "");
static_assert(offsetof(m2vEncParams, max_bitrate) == 44, "");
static_assert(offsetof(m2vEncParams, N) == 52, "");
static_assert(offsetof(m2vEncParams, halfpel) == 68, "");
static_assert(offsetof(m2vEncParams, rate_control) == 88, "");
static_assert(offsetof(m2vEncParams, buffer_interface) == 92, "");
static_assert(offsetof(m2vEncParams, pictures_to_encode) == 108, "");
static_assert(offsetof(m2vEncParams, pictures_limit) == 120, "");
static_assert(offsetof(m2vEncParams, width) == 124, "");
static_assert(offsetof(m2vEncParams, chroma_height) == 136, "");
static_assert(offsetof(m2vEncParams, interlaced) == 164, "");
static_assert(offsetof(m2vEncParams, frame_rate) == 192, "");
static_assert(offsetof(m2vEncParams, chroma_code) == 208, "");
static_assert(offsetof(m2vEncParams, getVideo) == 364, "");
static_assert(offsetof(m2vEncParams, writeBitstream) == 376, "");
static_assert(offsetof(m2vEncParams, state) == 400, "");
static_assert(offsetof(m2vEncParams, attempt) == 440, "");
static_assert(offsetof(m2vEncParams, pulldown) == 724, "");
static_assert(offsetof(m2vEncParams, repeat_first_field) == 728, "");
static_assert(offsetof(m2vEncParams, dropped_frames) == 732, "");
static_assert(offsetof(mpv2SequenceHeader, aspect_ratio_information) == 12, "");
static_assert(offsetof(mpv2SequenceExtension, chroma_format) == 16, "");
static_assert(offsetof(mpv2EngineState, sequenceHeader) == 4, "");
static_assert(offsetof(mpv2EngineState, sequenceExtension) == 8, "");
static_assert(offsetof(mpv2EngineState, gopsRemaining) == 60, "");
#endif

// The six exports, as the binding resolves them.
typedef int(__stdcall* mpv2engine_DllVersionFn)(void);
typedef int(__stdcall* mpv2engine_InitFn)(m2vEncParams* block);
typedef int(__stdcall* mpv2engine_EncodeFn)(m2vEncParams* block);
typedef int(__stdcall* mpv2engine_EncodeGopFn)(m2vEncParams* block);
// Frees what the engine holds for the block and clears its state pointer
// (null: for every block, whose state pointers are stale afterwards).
typedef int(__stdcall* mpv2engine_FinishFn)(m2vEncParams* block);
// Engine commands; the stand-in knows none and answers -1.
typedef int(__stdcall* mpv2engine_CmdFn)(m2vEncParams* block, int command, int value);

#define MPV2ENGINE_DLL_NAME "mpv2engine.dll"

#ifdef __cplusplus
}
#endif
