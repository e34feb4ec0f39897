// Drives a decoding engine the way the decoder filter does: input in
// windows, Parse in a loop, the display picture taken at the end of each
// picture and at the sequence end. Shared by the harness exe, the engine
// tests and the benchmark.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "Mpeg2DecoderCore.h"

struct EngineDriverOptions {
    bool parallel = false;
    int threads = 1;
    int steps = 1;
    size_t window = 65536;  // input bytes per Parse window (0: the whole stream)
    bool roi = false;
    int32_t roiRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool appendEndCode = true;          // flush the last pictures with a sequence end code
};

// One displayed picture, cropped to the size the stream states, as
// yuv420p.
struct DisplayedFrame {
    char type;  // 'I', 'P', 'B', 'D' or '?'
    uint32_t width, height;
    const uint8_t* planes[3];
    int32_t strides[3];
};

struct EngineRunCounts {
    int states[11] = {};
    int frames = 0;
    std::vector<DecoderState> log;  // every state but StateBuffer, in order
};

class EngineDriver {
public:
    explicit EngineDriver(const EngineDriverOptions& options);
    ~EngineDriver();

    // Decodes the stream; onFrame sees every picture shown, in display order.
    EngineRunCounts Decode(const uint8_t* data, size_t size, const std::function<void(const DisplayedFrame&)>& onFrame);
    // Called after each Parse with the state it returned (StateBuffer too).
    std::function<void(DecoderState, Mpeg2DecoderCore&)> onState;
    Mpeg2DecoderCore& engine() { return *engine_; }
    int workers() const { return workers_; }

    // The filter's reset sequence (also run between streams).
    void Reset();

private:
    EngineDriverOptions options_;
    Mpeg2DecoderCore* engine_;
    int workers_ = 0;
};

// The frame appended to out as raw yuv420p bytes.
void AppendYuv420(const DisplayedFrame& frame, std::vector<uint8_t>& out);

// Reads a whole file; false when it cannot be read or is empty.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
