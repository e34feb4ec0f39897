// A scripted stand-in of the MPEG video engine for the still encoder's
// tests: Encode/EncodeGop write a stream whose size falls with the attempt
// number (or stays large, or the engine faults, or gives no state), and
// every call is recorded for the test, which reaches the script through
// the DLL's own exports. Built once whole and once without EncodeGop.
#include <windows.h>

#include <cstring>
#include <vector>

#include "mpv2engine.h"

namespace {

struct Call {
    int rateControl;
    int attempt;
    int codec;
    int bitrate;
    int frameRate;
    int width;
    int height;
};

int g_Mode = 0;  // 0 shrinking, 1 fault in Encode, 2 no state, 3 always large
int g_Inits = 0;
int g_Finishes = 0;
std::vector<Call> g_Calls;
mpv2EngineState g_State;

int SizeOf(const m2vEncParams* block)
{
    if (g_Mode == 3)
        return 50000;
    // 50,000 bytes at attempt 0, 1,000 fewer per attempt.
    return 50000 - 1000 * block->attempt;
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall ScriptSetMode(int mode)
{
    g_Mode = mode;
    g_Inits = g_Finishes = 0;
    g_Calls.clear();
}

__declspec(dllexport) int __stdcall ScriptCounts(int* inits, int* finishes)
{
    *inits = g_Inits;
    *finishes = g_Finishes;
    return static_cast<int>(g_Calls.size());
}

__declspec(dllexport) void __stdcall ScriptCall(int index, int* values)
{
    const Call& c = g_Calls[static_cast<size_t>(index)];
    const int v[7] = {c.rateControl, c.attempt, c.codec, c.bitrate, c.frameRate, c.width, c.height};
    std::memcpy(values, v, sizeof(v));
}

__declspec(dllexport) int __stdcall mpv2engine_Init(m2vEncParams* block)
{
    ++g_Inits;
    block->state = g_Mode == 2 ? nullptr : &g_State;
    g_State = mpv2EngineState();
    return MPV2ENGINE_VERSION;
}

__declspec(dllexport) int __stdcall mpv2engine_Encode(m2vEncParams* block)
{
    g_Calls.push_back({block->rate_control, block->attempt, block->codec, block->bitrate, block->frame_rate,
                       block->width, block->height});
    if (g_Mode == 1)
        *static_cast<volatile int*>(nullptr) = 1;
    if (block->state)
        block->state->gopsRemaining = 1;
    return 0;
}

#ifndef SCRIPT_NO_ENCODE_GOP
__declspec(dllexport) int __stdcall mpv2engine_EncodeGop(m2vEncParams* block)
{
    std::vector<unsigned char> data(static_cast<size_t>(SizeOf(block)), 0x55);
    // The picture is pulled as the engine would, so the planes are checked.
    static uint16_t y[704 * 576], u[352 * 288], v[352 * 288];
    uint16_t *py = y, *pu = u, *pv = v;
    block->getVideo(block, 0, &py, &pu, &pv);
    block->writeBitstream(nullptr, data.data(), 1, static_cast<int>(data.size()));
    block->state->gopsRemaining = 0;
    return 0;
}
#endif

__declspec(dllexport) int __stdcall mpv2engine_Finish(m2vEncParams*)
{
    ++g_Finishes;
    return 0;
}
}
