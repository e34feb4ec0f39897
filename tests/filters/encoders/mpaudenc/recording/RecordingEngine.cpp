/*
 * Replays a list of steps against the callbacks in an engine block and records what they return. A
 * test sets the script, the filter obtains a block from MPEGAudioInit, fills it and passes it to
 * MPEGAudioEncodeOpt, and the test then fetches the results. Script, results and blocks are
 * process-wide and guarded by one lock, which is not held while a callback runs. Setting a script
 * clears the results, so they add up over the runs since then.
 */
#include "RecordingEngine.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<RecStep> g_script;
RecResults g_results;
// Handed out in turn and never freed: the ninth MPEGAudioInit call zeroes and reuses the first
// block, so at most eight can be in use at once.
MpaEngineBlock g_blocks[8];
int g_nextBlock;

}  // namespace

// Copies the steps, so the caller's array may go afterwards. The script stays set, and each run
// plays it from the start.
extern "C" __declspec(dllexport) void __stdcall RecEngine_SetScript(const RecStep* steps, int32_t count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_script.assign(steps, steps + count);
    memset(&g_results, 0, sizeof g_results);
}

extern "C" __declspec(dllexport) void __stdcall RecEngine_Results(RecResults* results)
{
    std::lock_guard<std::mutex> lock(g_lock);
    *results = g_results;
}

extern "C" __declspec(dllexport) int32_t __stdcall MPEGAudioInit(MpaEngineBlock** block)
{
    char text[16] = {};
    const int32_t version =
        GetEnvironmentVariableA("MVX_RECENGINE_VERSION", text, sizeof text) ? atoi(text) : kAudEngineVersion;
    std::lock_guard<std::mutex> lock(g_lock);
    MpaEngineBlock* b = &g_blocks[g_nextBlock++ % 8];
    memset(b, 0, sizeof *b);
    *block = b;
    return version;
}

#ifndef RECENGINE_NO_ENCODE
extern "C" __declspec(dllexport) int32_t __stdcall MPEGAudioEncodeOpt(MpaEngineBlock* block, int32_t, int32_t)
{
    std::vector<RecStep> script;
    {
        // Works from a copy and lets go of the lock before the steps: read and write below take it
        // themselves, and a std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_lock);
        script = g_script;
        ++g_results.runs;
        // The copy stops one byte short; the memset in RecEngine_SetScript left the last byte zero
        // as terminator.
        strncpy(g_results.fileName, block->fileName ? block->fileName : "", sizeof g_results.fileName - 1);
        if (block->settings)
            g_results.settings = *block->settings;
        if (block->input)
            g_results.input = *block->input;
        g_results.one = block->one;
        g_results.bigEndian = block->bigEndian;
        g_results.filter = block->filter;
    }
    MpaEngineWriter writer = {};
    writer.block = block;
    std::vector<uint8_t> buffer;
    auto read = [&](int32_t values) {
        buffer.resize((size_t)values * 2 + 16);
        const int32_t got = block->readSamples(block, buffer.data(), values);
        std::lock_guard<std::mutex> lock(g_lock);
        // Keeps zero and negative results too, while the counters below take only reads that
        // returned data.
        g_results.lastRead = got;
        if (got > 0) {
            ++g_results.reads;
            g_results.bytesRead += got;
        }
        return got;
    };
    auto write = [&](int32_t bytes, int32_t size) {
        std::vector<uint8_t> data((size_t)bytes);
        for (int32_t i = 0; i < bytes; ++i)
            data[i] = (uint8_t)i;
        // The count is in whole elements: 10 bytes with size 4 are announced as 2. Size 0 gives
        // count 0 instead of a division by zero.
        const int32_t r = block->write(&writer, data.data(), size, size ? bytes / size : 0);
        std::lock_guard<std::mutex> lock(g_lock);
        // Only the first 16 results are kept; the count goes on beyond them.
        if (g_results.writes < 16)
            g_results.writeResults[g_results.writes] = r;
        ++g_results.writes;
        return r;
    };
    for (const RecStep& s : script) {
        switch (s.kind) {
        case RecRead:
            read(s.values);
            break;
        case RecReadToEnd:
            while (read(s.values) > 0) {}
            break;
        case RecWrite:
            // A write result of 1 ends the run at once, with 1 as its own result.
            if (write(s.bytes, s.elementSize) == 1)
                return 1;
            break;
        case RecReturn:
            return s.values;
        case RecWriteEachRead:
            while (read(s.values) > 0)
                if (write(s.bytes, s.elementSize) == 1)
                    return 1;
            break;
        }
    }
    return 0;
}
#endif
