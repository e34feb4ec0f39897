// The six exports of mpv2engine.dll. Each parameter block the callers
// initialise gets a session of its own; a block initialised again drops its
// previous run first.
#include <windows.h>

#include <string.h>

#include <map>
#include <memory>
#include <mutex>

#include "EncoderSession.h"
#include "mpv2engine.h"

namespace {

std::mutex g_lock;
std::map<m2vEncParams*, std::unique_ptr<mpv2::EncoderSession>>* g_sessions;

std::map<m2vEncParams*, std::unique_ptr<mpv2::EncoderSession>>& Sessions()
{
    if (!g_sessions)
        g_sessions = new std::map<m2vEncParams*, std::unique_ptr<mpv2::EncoderSession>>;
    return *g_sessions;
}

mpv2::EncoderSession* Find(m2vEncParams* block)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = Sessions().find(block);
    return found == Sessions().end() ? nullptr : found->second.get();
}

// Every field the engine reads, at its default: callers do not clear the
// block, and they write only what they mean to set.
void SetDefaults(m2vEncParams* b)
{
    memset(b, 0, sizeof *b);
    b->codec = 2;
    b->bitrate = 4000000;
    b->N = 12;
    b->M = 3;
    b->halfpel = 1;
    b->rate_control = MPV2_RC_CBR;
    b->buffer_interface = MPV2_BUFFER_PER_PICTURE;
    b->pictures_to_encode = -1;
    b->pictures_limit = -1;
    b->width = 720;
    b->height = 576;
    b->chroma_width = 360;
    b->chroma_height = 288;
    b->top_field_first = 1;
    b->frame_rate = 25000;
    b->chroma_code = 420;
}

}  // namespace

extern "C" {

int __stdcall mpv2engine_DllVersion(void)
{
    return MPV2ENGINE_VERSION;
}

int __stdcall mpv2engine_Init(m2vEncParams* block)
{
    if (!block)
        return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    Sessions().erase(block);
    SetDefaults(block);
    Sessions()[block].reset(new mpv2::EncoderSession(block));
    return MPV2ENGINE_VERSION;
}

int __stdcall mpv2engine_Encode(m2vEncParams* block)
{
    mpv2::EncoderSession* session = block ? Find(block) : nullptr;
    return session ? session->Encode() : mpv2::kBadParameters;
}

int __stdcall mpv2engine_EncodeGop(m2vEncParams* block)
{
    mpv2::EncoderSession* session = block ? Find(block) : nullptr;
    return session ? session->EncodeGop() : mpv2::kBadParameters;
}

int __stdcall mpv2engine_Finish(m2vEncParams* block)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!block) {
        Sessions().clear();
        return 0;
    }
    if (Sessions().erase(block))
        block->state = nullptr;
    return 0;
}

int __stdcall mpv2engine_Cmd(m2vEncParams*, int, int)
{
    return -1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // On FreeLibrary the sessions go with the module; at process end the
    // system reclaims everything and other threads may be gone mid-call.
    if (reason == DLL_PROCESS_DETACH && !reserved && g_sessions) {
        delete g_sessions;
        g_sessions = nullptr;
    }
    return TRUE;
}

}  // extern "C"
