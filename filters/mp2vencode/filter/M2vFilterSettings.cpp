/*
 * Keeps the module's process-wide state: the streaming settings, the registry key they are read
 * from, the working planes and the message box handler. M2vDetectHost chooses the key and the
 * host's defaults, so it has to run before M2vLoadOptions, which layers built-in defaults, host
 * defaults and registry values in that order and then checks the result. The planes are sized
 * apart from this, at each start of the engine. Nothing here takes a lock, so callers must not
 * change this state while another thread uses it.
 */
#include "M2vFilterSettings.h"

#include <malloc.h>
#include <stdio.h>
#include <string.h>

#include "DebugTrace.h"
#include "M2vOptions.h"

namespace {

M2vStreamSettings g_settings;
char g_key[256] = "SOFTWARE\\Tervalis\\vexaPEG\\CodecSettings";
// Set by M2vDetectHost; makes M2vLoadOptions put in its own bit rate, profile and speed before the
// registry is read.
bool g_channelryDefaults;

// The two OEM hosts recognised by their file names' first seven
// characters; empty entries keep the general key and defaults.
const char kTvHostPrefix[] = "";
const char kMediaCentrePrefix[] = "";

M2vPlaneSet g_resize;
M2vPlaneSet g_prefilter;

M2vMessageBoxHandler g_messageBox;

// Run at each load, so a value missing from the key falls back to these numbers and not to what an
// earlier load left.
void Defaults(M2vStreamSettings& s)
{
    s.allocBuffers = 16;
    s.outBuffers = 16;
    s.previewBuffers = 1;
    s.preview = 0;
    s.timeCorrection = 0;
    s.bufferMode = 3;
    s.printTimes = 0;
}

int ClampBuffers(int n)
{
    // Registry values come in as signed numbers: 0 and 0xFFFFFFFF (-1) become 1, and 300 becomes
    // 256.
    return n < 1 ? 1 : (n > 256 ? 256 : n);
}

bool PrefixMatches(const char* name, const char* prefix)
{
    // Compares at most seven characters and ignores case.
    return prefix[0] && _strnicmp(name, prefix, 7) == 0;
}

// Leaves *value alone when the entry is missing or not exactly four bytes long, so the default
// already there survives.
void ReadDword(HKEY key, const char* name, int* value)
{
    DWORD v = 0, size = sizeof v, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
        size == sizeof v)
        *value = static_cast<int>(v);
}

void FreeSet(M2vPlaneSet& s)
{
    for (uint16_t*& p : s.plane) {
        _aligned_free(p);
        // Cleared so that a second free does nothing; _aligned_free accepts null.
        p = nullptr;
    }
}

bool AllocSet(M2vPlaneSet& s, int width, int height)
{
    FreeSet(s);
    // Widened to size_t before multiplying. At 720x576 luma takes 829440 bytes and each chroma
    // plane 414720; an odd width of 719 rounds up to 360 chroma samples.
    const size_t luma = static_cast<size_t>(width) * height * sizeof(uint16_t);
    // 4:2:2 chroma: half the width, the full height.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * height * sizeof(uint16_t);
    s.plane[0] = static_cast<uint16_t*>(_aligned_malloc(luma + 64, 32));
    s.plane[1] = static_cast<uint16_t*>(_aligned_malloc(chroma + 64, 32));
    s.plane[2] = static_cast<uint16_t*>(_aligned_malloc(chroma + 64, 32));
    // After a failure the planes that did succeed stay in the set until the next FreeSet.
    return s.plane[0] && s.plane[1] && s.plane[2];
}

}  // namespace

M2vStreamSettings& M2vSettings()
{
    return g_settings;
}

const char* M2vSettingsKeyName()
{
    return g_key;
}

void M2vDetectHost()
{
    DbgLog((LOG_TRACE, 1, "vexaPeg MPEG encoder"));
    // Back to the general key first, so a repeated call does not keep an earlier choice.
    strcpy(g_key, "SOFTWARE\\Tervalis\\vexaPEG\\CodecSettings");
    g_channelryDefaults = false;
    char path[251] = {0};
    // The buffer is zeroed and one byte longer than the limit given, so a path cut off at 250
    // characters still ends in a null.
    GetModuleFileNameA(nullptr, path, 250);
    DbgLog((LOG_TRACE, 1, "Running on application %s", path));
    const char* file = path;
    // Leaves file just past the last separator: "C:\Apps\graphed.exe" gives "graphed.exe", and a
    // path without separators is used whole.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            file = p + 1;
    if (PrefixMatches(file, kTvHostPrefix)) {
        strcpy(g_key, "SOFTWARE\\Marrowby\\VCD_Settings");
        DbgLog((LOG_TRACE, 1, "TV application detected"));
    } else if (PrefixMatches(file, kMediaCentrePrefix) || _stricmp(file, "Wizard.exe") == 0) {
        strcpy(g_key, "SOFTWARE\\Plivora\\vexaPEG");
        g_channelryDefaults = true;
        DbgLog((LOG_TRACE, 1, "Media centre detected"));
    } else if (_strnicmp(file, "graphed", 7) == 0) {
        DbgLog((LOG_TRACE, 1, "GraphEdit detected"));
    }
}

// Fills the settings and the options block from defaults and then from the key. The key is opened
// twice: first to create it if it is missing, then to read it. If it can be neither opened nor
// created, the defaults stay in force.
void M2vLoadOptions(m2vOptions* options)
{
    M2vStreamSettings& s = g_settings;
    Defaults(s);
    try {
        qorvInitM2vOptions(options);
        options->speed = 7;
        options->motion_estimation = 1;
    } catch (...) {
        // The block keeps what was filled; the settings below still load.
        DbgLog((LOG_ERROR, 0, "LoadOptions: filling the default options failed"));
        char text[128];
        snprintf(text, sizeof text, "Something is wrong with %s/%s", "mp2vencode.ax", "mpv2engine.dll");
        M2vMessageBox(text, "vexaPEG Video Encoder", MB_OK | MB_ICONEXCLAMATION);
    }

    DbgLog((LOG_TRACE, 1, "DefaultOptions: RegKey = %s", g_key));
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, g_key, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        DbgLog((LOG_TRACE, 1, "DefaultOptions: Could not access registry key- creating defaults"));
        if (RegCreateKeyExA(HKEY_CURRENT_USER, g_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            // The same three counts as in Defaults; change them together, or a newly created key
            // would override the defaults with old numbers.
            const struct {
                const char* name;
                DWORD value;
            } written[] = {{"AllocBuffers", 16}, {"OutBuffers", 16}, {"PreviewBuffers", 1}};
            for (const auto& w : written)
                if (RegSetValueExA(key, w.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&w.value),
                                   sizeof w.value) != ERROR_SUCCESS)
                    break;
        } else {
            key = nullptr;
        }
    }
    if (key)
        RegCloseKey(key);

    DbgLog((LOG_TRACE, 1, "LoadOptions"));
    // Placed before the registry load, so that values stored under the key can replace these.
    if (g_channelryDefaults) {
        DbgLog((LOG_TRACE, 1, "Setting default Channelry settings"));
        options->motion_estimation = 1;
        options->speed = 7;
        options->vbr = 1;
        options->bitrate = 8000000;
        options->profile = 0;
    }
    DbgLog((LOG_TRACE, 1, "Loading default settings: RegKey = %s", g_key));
    m2vLoadOptionsFromRegistry(options, g_key, HKEY_CURRENT_USER);

    if (RegOpenKeyExA(HKEY_CURRENT_USER, g_key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        DbgLog((LOG_TRACE, 1, "LoadOptions: Could not access registry key"));
    } else {
        ReadDword(key, "AllocBuffers", &s.allocBuffers);
        ReadDword(key, "OutBuffers", &s.outBuffers);
        ReadDword(key, "PreviewBuffers", &s.previewBuffers);
        ReadDword(key, "Preview", &s.preview);
        ReadDword(key, "TimeCorrection", &s.timeCorrection);
        ReadDword(key, "BufferMode", &s.bufferMode);
        ReadDword(key, "PrintTimes", &s.printTimes);
        RegCloseKey(key);
    }
    // No buffers at all would leave the allocators waiting for ever.
    s.allocBuffers = ClampBuffers(s.allocBuffers);
    s.outBuffers = ClampBuffers(s.outBuffers);
    s.previewBuffers = ClampBuffers(s.previewBuffers);
    DbgLog((LOG_TRACE, 1, "LoadOptions: inbuffers = %d, outbuffers = %d, previewbuffers = %d, preview = %d",
            s.allocBuffers, s.outBuffers, s.previewBuffers, s.preview));
    DbgLog((LOG_TRACE, 1, "LoadOptions: BufferMode = %d, TimeCorrection = %d, PrintTimes = %d", s.bufferMode,
            s.timeCorrection, s.printTimes));
    // Comes last, so that it checks the options as merged from all sources.
    m2vCheckOptions(options);
}

bool M2vAllocPlanes(int inWidth, int inHeight, int outWidth, int outHeight)
{
    // Past this the plane sizes no longer fit a 32-bit process's memory
    // (and their products its size_t).
    const int kMost = 4096;
    // At the limit a luma plane takes 4096 x 4096 x 2 bytes, or 32 MiB, and a full set 64 MiB.
    // Zero and negative sizes, such as a top-down height, are refused as well.
    if (inWidth < 1 || inHeight < 1 || outWidth < 1 || outHeight < 1 || inWidth > kMost || inHeight > kMost ||
        outWidth > kMost || outHeight > kMost) {
        DbgLog((LOG_ERROR, 0, "no working planes for %d x %d into %d x %d", inWidth, inHeight, outWidth, outHeight));
        return false;
    }
    // Both calls free the old planes first, so pointers taken earlier are no longer valid. If the
    // first set fails the second is left as it was, so on false the planes must not be used;
    // startEncoder gives up the start.
    return AllocSet(g_resize, inWidth, inHeight) && AllocSet(g_prefilter, outWidth, outHeight);
}

void M2vFreePlanes()
{
    // The engine must not be running, since its pictures pass through these planes.
    FreeSet(g_resize);
    FreeSet(g_prefilter);
}

M2vPlaneSet& M2vResizePlanes()
{
    return g_resize;
}
M2vPlaneSet& M2vPrefilterPlanes()
{
    return g_prefilter;
}

int M2vMessageBox(const char* text, const char* caption, UINT type)
{
    DbgLog((LOG_ERROR, 0, "message box: %s", text));
    // The handler's answer is returned as if the user had pressed that button, and no window
    // opens.
    if (g_messageBox)
        return g_messageBox(text, caption, type);
    return MessageBoxA(nullptr, text, caption, type);
}

extern "C" void __stdcall mp2vencode_SetMessageBoxHandler(M2vMessageBoxHandler handler)
{
    // Passing null brings MessageBoxA back.
    g_messageBox = handler;
}
