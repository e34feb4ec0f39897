/*
 * Keeps one settings block and the trailer state in globals that start out zeroed. Both setters
 * end in M2vSetOptions2, which replaces a missing frame rate and a too small bitrate before
 * m2vCheckOptions repairs the rest. The trailer part is a countdown beside its callback: the code
 * that serves the pictures reads both and reports each picture through M2vTrailerTaken.
 */
#include "M2vProcessOptions.h"

#include <string.h>

#include "DebugTrace.h"
#include "TvStandardCheck.h"

namespace {

m2vOptions g_options;
int g_trailerCount;
M2vTrailerCallback g_trailerCallback;

}  // namespace

m2vOptions* M2vProcessOptions()
{
    return &g_options;
}

HRESULT M2vSetOptions(int codec, int profile, int bitrate, int N, int M, int speed, int motionEstimation, int frameRate,
                      int interlaced, int width, int height, int resize, int ntsc)
{
    // Fields without an argument here, such as chroma422 and aspect, keep what an earlier call
    // stored.
    m2vOptions& o = g_options;
    o.codec = codec;
    o.profile = profile;
    o.bitrate = bitrate;
    o.N = N;
    o.M = M;
    o.speed = speed;
    o.motion_estimation = motionEstimation;
    o.frame_rate = frameRate;
    o.interlaced = interlaced;
    o.width = width;
    o.height = height;
    o.resize = resize;
    o.ntsc = ntsc;
    return M2vSetOptions2(&o);
}

HRESULT M2vSetOptions2(const m2vOptions* options)
{
    DbgLog((LOG_TRACE, 1, "SetOptions2 called by application"));
    if (!options)
        return E_POINTER;
    m2vOptions& o = g_options;
    // M2vSetOptions passes the process block itself; its fields are already in place, and memcpy
    // must not get overlapping blocks.
    if (options != &o) {
        if (options->version < 2) {
            DbgLog((LOG_ERROR, 1, "WARNING: SetOptions called with old m2vOptions struct"));
            // An old caller's block ends after 176 bytes, so copying more would read past it. The
            // last 32 bytes, from pulldown on, keep their earlier values.
            memcpy(&o, options, M2V_OPTIONS_V1_SIZE);
        } else {
            memcpy(&o, options, M2V_OPTIONS_SIZE);
        }
    }
    // Zero has to be replaced before the scaling below, which would leave it zero. There 25
    // becomes 25000, while 29970 passes unchanged.
    if (o.frame_rate == 0) {
        o.frame_rate = qorvSystemCheckPalOrNtsc() == 1 ? 29970 : 25000;
        DbgLog((LOG_TRACE, 1, "SetOptions2: frame_rate=0, set to %d", o.frame_rate));
    }
    // Callers may give frames per second.
    if (o.frame_rate < 1000)
        o.frame_rate *= 1000;
    if (o.bitrate < 10000) {
        DbgLog((LOG_TRACE, 1, "SetOptions: wrong bitrate: %d, setting to %d", o.bitrate, 4000000));
        o.bitrate = 4000000;
    }
    DbgLog((LOG_TRACE, 1, "codec=%d profile=%d mode=%d 422=%d motion_estimation %d", o.codec, o.profile, o.ntsc,
            o.chroma422, o.motion_estimation));
    DbgLog((LOG_TRACE, 1, "bitr=%d N=%d M=%d speed=%d resize=%d codw=%d codh=%d ilace=%d", o.bitrate, o.N, o.M, o.speed,
            o.resize, o.width, o.height, o.interlaced));
    // The results 0, 1 and 2 all count as success in an HRESULT, so SUCCEEDED does not reveal a
    // reset.
    return m2vCheckOptions(&o);
}

HRESULT M2vSetTrailer(int frames, M2vTrailerCallback callback)
{
    g_trailerCount = frames;
    g_trailerCallback = callback;
    return S_OK;
}

int M2vTrailerCount()
{
    return g_trailerCount;
}
M2vTrailerCallback M2vTrailerSource()
{
    return g_trailerCallback;
}
void M2vTrailerTaken()
{
    if (g_trailerCount > 0)
        --g_trailerCount;
}
