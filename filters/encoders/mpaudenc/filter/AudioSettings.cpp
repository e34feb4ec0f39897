/*
 * Builds the encoder's starting settings from configuration values laid over fixed defaults, and
 * maps a host program's path to a settings key by looking its file name up in a table.
 */
#include "AudioSettings.h"

#include <windows.h>

#include "ConfigFunctions.h"
#include "DebugTrace.h"

namespace {

struct HostKey {
    const char* exe;
    const char* key;
};

// Partner editions that keep their own settings key go here.
const HostKey kHostKeys[] = {{nullptr, nullptr}};

}  // namespace

void AudioSettings(MpaEncoderSettings* s, int* forcedRate)
{
    *forcedRate = vexaPeg_GetConfigValue("ForceSampleRate", 0);
    *s = MpaEncoderSettings{};
    s->psyQuality = vexaPeg_GetConfigValue("AudioQuality", 1);
    s->layer = 2;
    s->bitrate = 224;
    DbgLog((LOG_TRACE, 1, "AudioSettings: psy=%d, lay=%d, br=%d samp=%d", s->psyQuality, s->layer, s->bitrate,
            *forcedRate));
}

const char* AudioSettingsKeyForHost(const char* exePath)
{
    const char* name = exePath ? exePath : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    // The null entry keeps the array from being empty and the h.exe test skips it, so with that
    // entry alone the result is null.
    for (const HostKey& h : kHostKeys)
        if (h.exe && lstrcmpiA(name, h.exe) == 0) {
            DbgLog((LOG_TRACE, 1, "%s detected", h.exe));
            return h.key;
        }
    return nullptr;
}
