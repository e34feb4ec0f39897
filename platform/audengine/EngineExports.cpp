// The exports of audengine.dll. Blocks belong to the engine: each
// MPEGAudioInit hands out a fresh one, and all of them go with the module,
// so nothing survives an unload.
#include <windows.h>

#include <string.h>

#include <memory>
#include <mutex>
#include <vector>

#include "EncodeRun.h"
#include "audengine.h"

namespace {

std::mutex g_blocksLock;
std::vector<std::unique_ptr<MpaEngineBlock>> g_blocks;

}  // namespace

extern "C" __declspec(dllexport) int32_t __stdcall MPEGAudioInit(MpaEngineBlock** block)
{
    if (!block)
        return 0;
    std::unique_ptr<MpaEngineBlock> fresh(new MpaEngineBlock);
    memset(fresh.get(), 0, sizeof *fresh);
    std::lock_guard<std::mutex> lock(g_blocksLock);
    *block = fresh.get();
    g_blocks.push_back(std::move(fresh));
    return kAudEngineVersion;
}

extern "C" __declspec(dllexport) int32_t __stdcall MPEGAudioEncodeOpt(MpaEngineBlock* block, int32_t, int32_t)
{
    {
        std::lock_guard<std::mutex> lock(g_blocksLock);
        bool ours = false;
        for (const auto& b : g_blocks)
            ours = ours || b.get() == block;
        if (!ours)
            return MPA_ENGINE_BAD_BLOCK;
    }
    return audengine::RunEncoding(block);
}
