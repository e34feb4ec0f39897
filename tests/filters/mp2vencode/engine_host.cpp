// Binds mpv2engine.dll and drives it as the encoder filter does (or, with
// --still, as the menu-still encoder does), feeding raw 8-bit planar
// pictures from a file and writing the stream to another.
//
//   engine_host [options]
//     --bind-only               bind, print the state, stop
//     --preload PATH            load PATH first (a module the bare-name
//                               search would then find)
//     --rebind PATH|-           after binding: UnloadEncoder, print the record
//                               ("unloaded S loaded L"), load PATH (unless
//                               -) and bind again ("rebind S")
//     --trace FILE              this module's trace (TRACE 1) into FILE
//     --in RAW --out STREAM     pictures in, coded stream out
//     --again STREAM            a second run on the same block into STREAM
//     --writes FILE             one line per write: bytes, first and last 4
//     --width W --height H --rate R (frames per 1000 s) --codec C
//     --profile P --bitrate B --max-bitrate X --N n --M m --vbr v
//     --interlaced i --tff t
//     --chroma422 c --aspect a --speed s --capture c --motion m
//     --buffer 1|2              the buffer interface
//     --pictures K              pictures to encode (block offset 108)
//     --stop-after K            getVideo answers 1 after K pictures
//     --refuse-after K          writeBitstream answers 0 from write K+1 on
//     --rff LIST                comma list of picture numbers flagged
//                               repeat_first_field
//     --mode R --attempt A      rate-control mode and attempt number
//     --still                   the still loop: EncodeGop while r == 0 and
//                               the engine reports GOPs remaining; Finish
//
// Prints "bind S", "init V", "encode R", "gop R" lines, "after R" (one
// more EncodeGop after the end; "remaining G" for --still) and "pictures K".
// Exit code: 0 when the run ended with EncodeGop 1 (or the still loop
// ended with 0), else 1.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "EncoderBinding.h"
#include "M2vOptions.h"
#include "M2vProcessOptions.h"

namespace {

struct Run {
    FILE* in = nullptr;
    FILE* out = nullptr;
    FILE* writes = nullptr;
    int width = 0, height = 0;
    bool chroma422 = false;
    int stopAfter = -1;
    int refuseAfter = -1;
    int delivered = 0;
    int writeCount = 0;
    std::set<int> rff;
    std::vector<unsigned char> frame;
};
Run g_run;

int __stdcall GetVideo(m2vEncParams* block, int, uint16_t** y, uint16_t** u, uint16_t** v)
{
    Run& r = g_run;
    if (r.stopAfter >= 0 && r.delivered >= r.stopAfter)
        return 1;
    const size_t luma = (size_t)r.width * r.height;
    const size_t chroma = (size_t)(r.width / 2) * (r.chroma422 ? r.height : r.height / 2);
    r.frame.resize(luma + 2 * chroma);
    if (!r.in || fread(r.frame.data(), 1, r.frame.size(), r.in) != r.frame.size())
        return 1;
    for (size_t i = 0; i < luma; ++i)
        (*y)[i] = r.frame[i];
    for (size_t i = 0; i < chroma; ++i) {
        (*u)[i] = r.frame[luma + i];
        (*v)[i] = r.frame[luma + chroma + i];
    }
    // As the filter does: the flag only for pictures that have a length.
    if (r.rff.count(r.delivered))
        block->repeat_first_field = 1;
    ++r.delivered;
    return 0;
}

int __stdcall WriteBitstream(void*, const void* data, int size, int count)
{
    Run& r = g_run;
    if (r.refuseAfter >= 0 && r.writeCount >= r.refuseAfter)
        return 0;
    ++r.writeCount;
    const size_t bytes = (size_t)size * count;
    if (r.out)
        fwrite(data, 1, bytes, r.out);
    if (r.writes) {
        const unsigned char* d = static_cast<const unsigned char*>(data);
        fprintf(r.writes, "%u", (unsigned)bytes);
        if (bytes >= 4)
            fprintf(r.writes, " %02x%02x%02x%02x %02x%02x%02x%02x", d[0], d[1], d[2], d[3], d[bytes - 4], d[bytes - 3],
                    d[bytes - 2], d[bytes - 1]);
        fprintf(r.writes, "\n");
    }
    return size * count;
}

void CaptureTrace(const char* file)
{
    const char* module = "engine_host";
    const std::string key = std::string("SOFTWARE\\DebugVexa\\") + module;
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) ==
        ERROR_SUCCESS) {
        DWORD level = 1;
        RegSetValueExA(h, "TRACE", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), sizeof level);
        RegSetValueExA(h, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), (DWORD)strlen(file) + 1);
        RegCloseKey(h);
    }
    DeleteFileA(file);
    DbgSetModuleName(module);
}

}  // namespace

int main(int argc, char** argv)
{
    Run& r = g_run;
    m2vOptions* o = M2vProcessOptions();
    m2vOptions caller;
    qorvInitM2vOptions(&caller);
    caller.ntsc = 2;  // keep the frame rate given
    caller.N = 15;
    caller.M = 3;
    bool bindOnly = false, still = false;
    const char* rebind = nullptr;
    const char* againPath = nullptr;
    int buffer = 1, pictures = -1, mode = -1, attempt = 0;
    const char* inPath = nullptr;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        auto num = [&]() {
            ++i;
            return atoi(v);
        };
        if (a == "--bind-only")
            bindOnly = true;
        else if (a == "--still")
            still = true;
        else if (a == "--preload") {
            ++i;
            if (!LoadLibraryA(v))
                printf("preload failed %s\n", v);
        } else if (a == "--trace") {
            ++i;
            CaptureTrace(v);
        } else if (a == "--rebind") {
            ++i;
            rebind = v;
        } else if (a == "--in") {
            ++i;
            inPath = v;
        } else if (a == "--out") {
            ++i;
            outPath = v;
        } else if (a == "--again") {
            ++i;
            againPath = v;
        } else if (a == "--writes") {
            ++i;
            r.writes = fopen(v, "wb");
        } else if (a == "--width")
            caller.width = num();
        else if (a == "--height")
            caller.height = num();
        else if (a == "--rate")
            caller.frame_rate = num();
        else if (a == "--codec")
            caller.codec = num();
        else if (a == "--profile")
            caller.profile = num();
        else if (a == "--bitrate")
            caller.bitrate = num();
        else if (a == "--max-bitrate")
            caller.max_bitrate = num();
        else if (a == "--N")
            caller.N = num();
        else if (a == "--M")
            caller.M = num();
        else if (a == "--vbr")
            caller.vbr = num();
        else if (a == "--interlaced")
            caller.interlaced = num();
        else if (a == "--tff")
            caller.top_field_first = num();
        else if (a == "--chroma422")
            caller.chroma422 = num();
        else if (a == "--aspect")
            caller.aspect = num();
        else if (a == "--speed")
            caller.speed = num();
        else if (a == "--capture")
            caller.capture_mode = num();
        else if (a == "--motion")
            caller.motion_estimation = num();
        else if (a == "--buffer")
            buffer = num();
        else if (a == "--pictures")
            pictures = num();
        else if (a == "--stop-after")
            r.stopAfter = num();
        else if (a == "--refuse-after")
            r.refuseAfter = num();
        else if (a == "--mode")
            mode = num();
        else if (a == "--attempt")
            attempt = num();
        else if (a == "--rff") {
            ++i;
            for (const char* p = v; *p;) {
                r.rff.insert(atoi(p));
                const char* comma = strchr(p, ',');
                if (!comma)
                    break;
                p = comma + 1;
            }
        } else {
            fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    int bound = LoadEncoder();
    printf("bind %d\n", bound);
    if (rebind) {
        UnloadEncoder();
        printf("unloaded %d loaded %d\n", BoundEncoder().state, GetModuleHandleA(MPV2ENGINE_DLL_NAME) != nullptr);
        if (strcmp(rebind, "-") != 0 && !LoadLibraryA(rebind))
            printf("load failed %s\n", rebind);
        bound = LoadEncoder();
        printf("rebind %d\n", bound);
    }
    if (bindOnly || bound != ENCODER_READY)
        return bound == ENCODER_READY ? 0 : 1;
    const EncoderEngine& engine = BoundEncoder();

    M2vSetOptions2(&caller);
    r.width = o->width;
    r.height = o->height;
    r.chroma422 = o->chroma422 == 1;
    if (inPath && !(r.in = fopen(inPath, "rb"))) {
        fprintf(stderr, "cannot open %s\n", inPath);
        return 2;
    }
    if (outPath && !(r.out = fopen(outPath, "wb"))) {
        fprintf(stderr, "cannot create %s\n", outPath);
        return 2;
    }

    // The filter allocates the block once and does not clear it.
    std::vector<unsigned char> memory(MPV2_PARAMS_SIZE, 0xA5);
    m2vEncParams* block = reinterpret_cast<m2vEncParams*>(memory.data());
    bool ok = false;
    // The filter starts every run on the same block; --again runs a second
    // time from the first picture into another file.
    for (int run = 0; run < (againPath ? 2 : 1); ++run) {
        if (run == 1) {
            if (r.out)
                fclose(r.out);
            r.out = fopen(againPath, "wb");
            if (r.in)
                rewind(r.in);
            r.delivered = r.writeCount = 0;
        }
        const int version = engine.Init(block);
        printf("init %d\n", version);
        if (version < 3940) {
            printf("mpv2engine version too old or wrong mpv2engine.dll found! - %d\n", version);
            return 1;
        }
        InitVideoEncoderOptions(GetVideo, WriteBitstream, o, block);
        block->buffer_interface = buffer > 1 ? MPV2_BUFFER_CHUNKED : MPV2_BUFFER_PER_PICTURE;
        block->filter_host = 1;
        if (pictures > 0)
            block->pictures_to_encode = pictures;
        if (mode >= 0)
            block->rate_control = mode;
        block->attempt = attempt;

        int result = engine.Encode(block);
        printf("encode %d\n", result);
        ok = false;
        if (result != 0)
            break;
        for (;;) {
            if (still && !(block->state && block->state->gopsRemaining)) {
                ok = result == 0;
                break;
            }
            result = engine.EncodeGop(block);
            printf("gop %d\n", result);
            if (result != 0) {
                ok = !still && result == 1;
                break;
            }
        }
        if (still) {
            printf("remaining %d\n", block->state->gopsRemaining);
            engine.Finish(block);
        } else {
            // The run has ended: a further call must say so.
            printf("after %d\n", engine.EncodeGop(block));
        }
    }
    printf("pictures %d\n", r.delivered);
    if (r.out)
        fclose(r.out);
    if (r.writes)
        fclose(r.writes);
    if (r.in)
        fclose(r.in);
    UnloadEncoder();
    return ok ? 0 : 1;
}
