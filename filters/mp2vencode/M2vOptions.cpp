/*
 * Prepares the encoder options and translates them into the engine's parameters. The functions do
 * not call one another, so the caller keeps the order: defaults from qorvInitM2vOptions, overrides
 * from m2vLoadOptionsFromRegistry, repairs in m2vCheckOptions, and last the copy in
 * InitVideoEncoderOptions. Registry values read after the check would reach the engine unchecked.
 * The defaults leave frame_rate at 0, and here only the check fills it in.
 */
#include "M2vOptions.h"

#include <string.h>

#include "DebugTrace.h"
#include "TvStandardCheck.h"

namespace {

// The frame rate of the system's TV standard.
int SystemFrameRate()
{
    // Frame rates are in thousandths of a hertz, so 29970 is 29.97 Hz. Every answer other than 1
    // counts as 25 Hz.
    return qorvSystemCheckPalOrNtsc() == 1 ? 29970 : 25000;
}

}  // namespace

extern "C" int qorvInitM2vOptions(m2vOptions* o)
{
    if (!o)
        return 0;
    // Fields not set below stay 0, among them profile, so codec decides between MPEG-1 and MPEG-2
    // until a profile is chosen.
    memset(o, 0, sizeof *o);
    o->version = 2;
    o->codec = 2;
    o->bitrate = 4000000;
    o->N = 12;
    o->M = 3;
    o->ntsc = qorvSystemCheckPalOrNtsc();
    o->frame_rate_adjust = 1;
    DbgLog((LOG_TRACE, 1, "qorvInitM2vOptions: MPEG2"));
    return 0;
}

extern "C" int m2vCheckOptions(m2vOptions* o)
{
    if (!o)
        return M2V_CHECK_OK;
    int result = M2V_CHECK_OK;
    // The values 1 and 0 overwrite whatever frame rate was set. Any other value keeps the caller's
    // rate, so ntsc = 2 with 23976 stays at 23976; only a rate of 0 is replaced by the system's.
    if (o->ntsc == 1) {
        o->frame_rate = 29970;
        DbgLog((LOG_TRACE, 1, "m2vCheckOptions: Setting NTSC Mode (29.97 Hz)"));
    } else if (o->ntsc == 0) {
        o->frame_rate = 25000;
        DbgLog((LOG_TRACE, 1, "m2vCheckOptions: Setting PAL Mode (25 Hz)"));
    } else {
        DbgLog((LOG_TRACE, 1, "m2vCheckOptions: Leaving Frame Rate %d", o->frame_rate));
        if (o->frame_rate == 0) {
            o->frame_rate = SystemFrameRate();
            DbgLog((LOG_TRACE, 1, "m2vCheckOptions: frame_rate=0, set to %d", o->frame_rate));
        }
    }
    // MPEG-1 knows no interlaced coding.
    if ((o->profile == 1 || (o->profile == 0 && o->codec == 1)) && o->interlaced != 0) {
        o->interlaced = 0;
        DbgLog((LOG_ERROR, 1, "Wrong Interlace Mode, resetting"));
        result = M2V_CHECK_INTERLACE_RESET;
    }
    // Both fields are replaced even if just one is out of range: N = 12 with M = -1 becomes N = 1,
    // M = 0. If interlacing was reset as well, the result names only this repair.
    if (o->N < 1 || o->M < 0) {
        o->N = 1;
        o->M = 0;
        DbgLog((LOG_ERROR, 1, "Wrong N/M Mode, resetting"));
        result = M2V_CHECK_GOP_RESET;
    }
    // Overwrites the size for profiles 1 to 3, so profile 2 with ntsc = 0 gives 480 x 576. Other
    // profiles keep the width and height they came with.
    if (o->resize) {
        const bool pal = o->ntsc == 0;
        switch (o->profile) {
        case 1:
            o->width = 352;
            o->height = pal ? 288 : 240;
            break;
        case 2:
            o->width = 480;
            o->height = pal ? 576 : 480;
            break;
        case 3:
            o->width = 704;
            o->height = pal ? 576 : 480;
            break;
        default:
            break;
        }
    }
    return result;
}

extern "C" int m2vLoadOptionsFromRegistry(m2vOptions* o, const char* key, HKEY root)
{
    DbgLog((LOG_TRACE, 1, "Loading m2vOptions: RegKey = %s", key ? key : "(null)"));
    HKEY h = nullptr;
    // The tests run from left to right, so the key is opened only when both pointers are set, and
    // on this return there is no handle to close. The options stay as they were.
    if (!o || !key || RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) {
        DbgLog((LOG_TRACE, 1, "LoadOptions: Could not access registry key"));
        return 1;
    }
    // A value replaces its field only when it is present and four bytes long.
    auto read = [h](const char* name, int32_t* field) {
        int32_t value = 0;
        DWORD size = sizeof value;
        if (RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            size == sizeof value) {
            *field = value;
            return true;
        }
        return false;
    };
    int32_t profile = o->profile;
    // Only a real change of profile clears codec; a registry value equal to the current profile
    // leaves both fields alone. This is why the profile is read apart from the table below.
    if (read("EncodingProfile", &profile) && profile != o->profile) {
        o->profile = profile;
        o->codec = 0;
        DbgLog((LOG_TRACE, 1, "Registry Override EncodingProfile = %d", profile));
    }
    // The table points straight into the caller's options, so each value found takes effect at
    // once, and names that are absent leave their defaults. To make another field configurable,
    // add a row; the field must be an int32_t.
    const struct {
        const char* name;
        int32_t* field;
    } values[] = {
        {"N", &o->N},
        {"M", &o->M},
        {"EncodingBitrate", &o->bitrate},
        {"EncodingSpeed", &o->speed},
        {"MotionEstimation", &o->motion_estimation},
        {"SearchArea", &o->search_area},
        {"NTSC", &o->ntsc},
        {"Resize", &o->resize},
        {"Width", &o->width},
        {"Height", &o->height},
        {"Interlaced", &o->interlaced},
        {"Prefilter", &o->prefilter},
        {"FrameRateAdjust", &o->frame_rate_adjust},
    };
    for (const auto& v : values)
        read(v.name, v.field);
    RegCloseKey(h);
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: GOP N = %d, M = %d", o->N, o->M));
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: Speed = %x", o->speed));
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: PAL/NTSC = %d", o->ntsc));
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: Resize = %d", o->resize));
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: Prefilter = %d", o->prefilter));
    DbgLog((LOG_TRACE, 1, "m2vLoadOptions: FrameRateAdjust = %d", o->frame_rate_adjust));
    return 0;
}

int InitVideoEncoderOptions(mpv2GetVideo getVideo, mpv2WriteBitstream writeBitstream, const m2vOptions* o,
                            m2vEncParams* e)
{
    e->word16 = 0;
    e->word28 = 0;
    e->codec = o->codec;
    e->profile = o->profile;
    e->bitrate = o->bitrate;
    e->max_bitrate = o->max_bitrate;
    e->N = o->N;
    e->M = o->M;
    // A motion_estimation of 0 turns half-pel on and 3 turns full search on; 1 and 2 turn on
    // neither.
    e->halfpel = o->motion_estimation == 0 ? 1 : 0;
    e->search_range = o->capture_mode ? 32 : 128;
    e->full_search = o->motion_estimation == 3 ? 1 : 0;
    e->word84 = 1;
    e->rate_control = o->vbr;
    e->speed = o->speed;
    e->capture_mode = o->capture_mode;
    e->pictures_to_encode = -1;
    e->pictures_limit = e->pictures_to_encode;
    e->width = o->width;
    e->height = o->height;
    e->chroma_width = o->width / 2;
    e->chroma_height = o->height / 2;
    e->interlaced = o->interlaced;
    // Copied for interlaced coding only; otherwise the parameter keeps the value it had before the
    // call, as chroma_code does below unless chroma422 is 1.
    if (o->interlaced)
        e->top_field_first = o->top_field_first;
    e->frame_rate = o->frame_rate;
    if (o->chroma422 == 1)
        e->chroma_code = 422;
    e->getVideo = getVideo;
    e->writeBitstream = writeBitstream;
    // The engine state and its headers may not exist yet, so each pointer is tested before its
    // header is changed. An aspect of 0 keeps the header's own value, and chroma_format 2 is the
    // MPEG-2 code for 4:2:2.
    if (mpv2EngineState* state = e->state) {
        if (o->aspect && state->sequenceHeader)
            state->sequenceHeader->aspect_ratio_information = o->aspect;
        if (o->chroma422 == 1 && state->sequenceExtension)
            state->sequenceExtension->chroma_format = 2;
    }
    DbgLog((LOG_TRACE, 1, "mp2vencode: InitVideoEncoderOptions"));
    DbgLog((LOG_TRACE, 1, "mp2vencode: fps=%d, Encoding speed: %d, halfpel: %d, bufIntf %d", o->frame_rate, e->speed,
            e->halfpel, e->buffer_interface));
    return 0;
}
