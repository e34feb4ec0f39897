// A stand-in audio engine that plays a script of reads and writes against
// the filter's callbacks and records what it saw, so that tests check the
// filter's side of the engine contract. Its MPEGAudioInit answers the
// version in MVX_RECENGINE_VERSION (default 4102).
#pragma once

#include <stdint.h>

#include <audengine.h>

enum RecStepKind {
    RecRead = 0,          // one read of values sample values
    RecReadToEnd = 1,     // reads of values until one returns 0
    RecWrite = 2,         // one write of bytes bytes in elements of elementSize
    RecWriteEachRead = 3, // reads of values until 0, each followed by a write of bytes
    RecReturn = 4,        // ends the run with values as its result
};

struct RecStep {
    int32_t kind;
    int32_t values;
    int32_t bytes;
    int32_t elementSize;
};

struct RecResults {
    int32_t runs;            // MPEGAudioEncodeOpt calls
    int32_t reads;           // reads that returned data
    int64_t bytesRead;
    int32_t lastRead;        // result of the last read
    int32_t writeResults[16];  // results of the writes, in order
    int32_t writes;
    // The block as the filter filled it, at the start of the last run.
    char fileName[32];
    MpaEncoderSettings settings;
    MpaInputFormat input;
    int32_t one;
    int32_t bigEndian;
    void* filter;
};

typedef void(__stdcall* RecEngine_SetScriptFn)(const RecStep* steps, int32_t count);
typedef void(__stdcall* RecEngine_ResultsFn)(RecResults* results);
