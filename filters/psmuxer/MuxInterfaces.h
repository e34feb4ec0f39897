// What the program-stream multiplexer engine and the filter around it say
// to each other: the pull interface of an input pin, the sink of the
// written bytes and events, the stream descriptors, the standards and the
// engine's result codes.
#pragma once

#include <windows.h>

#include <cstdint>

// Pull side of one input: the engine's reader threads call GetData for the
// next buffer of the stream. Returns 0 with data (time -1 when the sample
// had none), 1 at the end of the stream (no data), -100 on failure.
class IDataSource {
public:
    virtual int GetData(const BYTE** data, long* length, int64_t* time) = 0;

protected:
    ~IDataSource() = default;
};

// Receives everything the engine writes (type 1: bytes) and its events
// (2: drop the partial output, 3: end of data, -1: error, others: end).
class IEventSink {
public:
    virtual void Notify(int type, const void* data, long length) = 0;

protected:
    ~IEventSink() = default;
};

// Stream types of a descriptor.
enum MuxStreamType { kMuxVideo = 1, kMuxMpegAudio = 2, kMuxAc3Audio3 = 3, kMuxAc3Audio = 4 };

struct MuxStreamDesc {
    IDataSource* source;
    int32_t type;      // MuxStreamType
    int32_t streamId;  // only the low byte is written into the stream
    int32_t reserved;
};

enum MuxStandard {
    kMuxDvd = 1,
    kMuxVcd = 2,
    kMuxSvcd = 3,
    kMuxDvr = 4,
    kMuxXvcd = 5,
    kMuxMpeg1 = 6,
    kMuxMpeg2 = 7,
};

// Codes the engine returns, throws inside itself and keeps as its last error.
enum RESULT_CODE {
    RC_END_OF_DATA = 1,
    RC_VOLUME_END = 2,
    RC_RATE_TOO_HIGH = -92,
    RC_OVERFLOW = -95,
    RC_UNDERFLOW = -96,
    RC_AUDIO_FAILED = -97,
    RC_VIDEO_FAILED = -98,
    RC_STREAM_ERROR = -99,
    RC_FAILURE = -100,
};

// Results of Multiplex and Configure.
constexpr int kMuxContinue = 1;
constexpr int kMuxEnd = 3;

// The engine as the filter's worker drives it.
class IMPEGMux {
public:
    virtual ~IMPEGMux() = default;
    virtual int Start() = 0;
    virtual int StartThread() = 0;
    virtual int Multiplex() = 0;
    virtual int Configure() = 0;
    virtual void OnEvent(int type, int value, int stream) = 0;
    virtual int GetLastError() = 0;
    virtual int GetMuxRate() = 0;
    virtual int Restart() = 0;
    virtual void StopCurrentVolume() = 0;
};

// Creates the engine for one pass; 0 and the engine, or a failure code
// (-100 for an unknown standard or stream type) and none.
int CreateStandardMux(const MuxStreamDesc* streams, int count, IEventSink* sink, int standard, int reserved,
                      int bitrate, int64_t delay, int force, int cbr, IMPEGMux** mux);
