// The calling contract of the MPEG audio engine audengine.dll, shared by the
// engine and the encoder filter that binds it by name at run time.
//
// MPEGAudioInit hands out an engine-owned block; the filter fills the fields
// below and calls MPEGAudioEncodeOpt on its encoder thread, which runs one
// whole encoding: it pulls PCM through the read callback until that returns
// 0 and pushes each encoded frame through the write callback. Exports and
// callbacks use the standard calling convention.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <mpaudenc.h>

#define AUDENGINE_DLL_NAME "audengine.dll"
// What MPEGAudioInit answers; the filter accepts 4101 or more.
const int32_t kAudEngineVersion = 4102;
const int32_t kAudEngineMinimumVersion = 4101;

// Samples per channel in one Layer II frame.
const int kMpaFrameSamples = 1152;

struct MpaEngineBlock;

// count is in sample values (one per channel) of MpaInputFormat bytes each;
// returns the bytes placed in the buffer, 0 at the end of input.
typedef int32_t(__stdcall* MpaReadSamplesFn)(MpaEngineBlock* block, void* buffer, int32_t count);
// engine holds the block's address at offset 76; returns 0 when all was
// delivered, 1 when delivery must stop (which ends the encoding), or
// size * count when nothing is connected to take it.
typedef int32_t(__stdcall* MpaWriteFn)(void* engine, const void* data, int32_t size, int32_t count);

// The input as the filter describes it to the engine.
struct MpaInputFormat {
    int32_t channels;
    int32_t bytesPerSample;  // wBitsPerSample / 8
    int32_t two;             // always 2
    int32_t sampleRate;
    int32_t zero;
};

// The block, offsets as the filter writes them (32-bit Windows).
struct MpaEngineBlock {
    int32_t engine0;
    int32_t engine4;
    const char* fileName;            // 8: "c:\out.mpa", never written by the engine
    MpaEncoderSettings* settings;    // 12
    const MpaInputFormat* input;     // 16
    int32_t engine20;
    MpaReadSamplesFn readSamples;    // 24
    int32_t engine28;
    MpaWriteFn write;                // 32
    int32_t one;                     // 36: 1
    int32_t engine40;
    int32_t bigEndian;               // 44: samples are big-endian (DVD LPCM)
    int32_t engine48;
    void* filter;                    // 52: the filter, for its callbacks
    int32_t engine56[8];
};

// The object the engine passes to the write callback.
struct MpaEngineWriter {
    uint8_t engine[76];
    MpaEngineBlock* block;  // 76
};

// Results of MPEGAudioEncodeOpt.
enum {
    MPA_ENGINE_OK = 0,
    MPA_ENGINE_WRITE_STOPPED = 1,  // the write callback answered 1
    MPA_ENGINE_BAD_LAYER = -1,     // a layer other than II
    MPA_ENGINE_BAD_INPUT = -2,     // channels, sample size or rate unusable
    MPA_ENGINE_BAD_OUTPUT = -3,    // output rate not an MPEG-1/2 rate
    MPA_ENGINE_CODEC_FAILED = -4,
    MPA_ENGINE_BAD_BLOCK = -5,     // null block, settings, input or callbacks
};

typedef int32_t(__stdcall* MPEGAudioInitFn)(MpaEngineBlock** block);
typedef int32_t(__stdcall* MPEGAudioEncodeOptFn)(MpaEngineBlock* block, int32_t, int32_t);

#ifdef __cplusplus
static_assert(offsetof(MpaEngineBlock, fileName) == 8, "contract offset");
static_assert(offsetof(MpaEngineBlock, settings) == 12, "contract offset");
static_assert(offsetof(MpaEngineBlock, input) == 16, "contract offset");
static_assert(offsetof(MpaEngineBlock, readSamples) == 24, "contract offset");
static_assert(offsetof(MpaEngineBlock, write) == 32, "contract offset");
static_assert(offsetof(MpaEngineBlock, one) == 36, "contract offset");
static_assert(offsetof(MpaEngineBlock, bigEndian) == 44, "contract offset");
static_assert(offsetof(MpaEngineBlock, filter) == 52, "contract offset");
static_assert(offsetof(MpaEngineWriter, block) == 76, "contract offset");
#endif
