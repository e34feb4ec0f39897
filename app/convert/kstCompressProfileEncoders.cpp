// Configuration of the two MPEG encoder filters of the compress section:
// the MPEG-2 video encoder's options block and the MPEG audio encoder's
// rate and settings record.
#include "kstCompressProfile.h"

#include <cstring>

#include <M2vOptions.h>
#include <m2vencoder.h>
#include <mpaudenc.h>

#include "AppRegistry.h"
#include "ConvertMessages.h"
#include "SourceAspect.h"
#include "WrappersFilter.h"

namespace {

// Compared as a whole with the filter's vendor text, so a different release of the encoder is
// refused too.
const char kEncoderVendor[] = "Tervalis MPEG Video Encoder 3.0";

// One entry for each quality from 0 to 9; qualities 4 and 5 share the same mask.
const int kSpeedMasks[10] = {0x00001, 0x00015, 0x30015, 0x32015, 0x32035,
                             0x32035, 0x32075, 0x320F5, 0x321F5, 0x331F5};
// Frames per second times 1000, indexed by the mode of the standard frame rate setting.
const int kFrameRates1000[8] = {10000, 15000, 20000, 24000, 25000, 23970, 29970, 30000};
// Indexed by the profile's audio bit rate setting, 0 to 8. Index 4, 224 kbit/s, is the automatic
// choice for the MPEG disc formats.
const int kAudioKbps[9] = {112, 128, 160, 192, 224, 256, 320, 384, 0};
// Indexed by the profile's sampling frequency setting; entry 0 means that the rate of the disc
// format stays.
const int kSampleRates[7] = {0, 16000, 22050, 24000, 32000, 44100, 48000};

// The most each disc standard lets its video carry, bit/s: the rate is kept
// within it and the encoder's peak too, so every player and the standard's
// multiplexing take the stream (VCD codes exactly its constant rate). A DVD's
// video shares its most with the audio: a stream at its peak for long (noise,
// fine detail) then still fits the disc's 10.08 Mbit/s multiplex.
struct DiscVideoLimit {
    int format;
    const char* name;
    int most;
    bool lessAudio;
};
const DiscVideoLimit kDiscVideoLimits[] = {
    {kstCompressProfile::FormatVCD, "VCD", 1150000, false},
    {kstCompressProfile::FormatSVCD, "SVCD", 2600000, false},
    {kstCompressProfile::FormatDVD, "DVD", 9800000, true},
};

}  // namespace

// Clears the whole block first, so a field that nobody sets reaches the encoder as 0.
// FillVideoEncoderOptions replaces most of these defaults, while version, N and M stay as set
// here.
void InitDefaultM2vOptions(m2vOptions& options)
{
    std::memset(&options, 0, sizeof(options));
    options.version = 2;
    options.codec = 2;
    options.profile = 3;
    options.bitrate = 5000000;
    options.N = 15;
    options.M = 3;
}

// Indexes beyond the table are moved to its nearest end: -3 uses entry 0 and 12 uses entry 9.
int GetEncoderSpeedMask(int index)
{
    if (index < 0)
        index = 0;
    if (index > 9)
        index = 9;
    return kSpeedMasks[index];
}

// Builds the block in an order that matters: the format's defaults, then TV standard, frame rate
// and picture size, which can each withdraw the standard profile, then the second pass, and last
// the disc limit, so that it holds for a second-pass rate too.
void kstCompressProfile::FillVideoEncoderOptions(m2vOptions& o)
{
    InitDefaultM2vOptions(o);
    CPreprocessing* pre = m_pCurrentPreprocessing;
    MPEGProfile* mpeg = GetCurrentMPEGProfile();
    // A hand-edited settings file may hold any quality; the table has ten.
    const int quality = MpegQuality < 0 ? 0 : (MpegQuality > 9 ? 9 : MpegQuality);
    o.speed = GetEncoderSpeedMask(quality);
    // Qualities 0 to 3 keep the 0 from the initial clearing.
    if (quality > 3)
        o.search_area = 16;
    o.motion_estimation = 0;
    o.codec = 2;
    o.bitrate = GetBitrate(false);
    o.prefilter = Prefilter;
    // 1 stands for VCD, 2 for SVCD and 0 for no fixed profile. Later steps set it back to 0 as
    // soon as a setting departs from the standard.
    int profileCode = 0;
    const int aspectMode = pre ? pre->GetEffectiveAspect() : 0;

    switch (GetVideoFormat()) {
    case FormatVCD:
        ConvertLog("Setting VCD Format");
        profileCode = 1;
        o.codec = 1;
        // The Interlaced setting is not consulted for VCD, which is MPEG-1 and knows no interlaced
        // coding.
        o.interlaced = 0;
        if (o.prefilter < 0)
            o.prefilter = 1;
        break;
    case FormatSVCD:
        ConvertLog("Setting SVCD Format");
        profileCode = 2;
        o.codec = 2;
        o.vbr = 1;
        o.interlaced = Interlaced < 0 ? 0 : Interlaced;
        if (o.prefilter < 0)
            o.prefilter = 0;
        if (g_SourceAspectCode == 3 && aspectMode == 4)
            o.aspect = 3;
        break;
    case FormatDVD:
        ConvertLog("Setting DVD Format");
        profileCode = 0;
        o.codec = 2;
        o.vbr = 1;
        o.interlaced = Interlaced < 0 ? 0 : Interlaced;
        if (o.prefilter < 0)
            o.prefilter = 0;
        // Aspect 3 is set for mode 0 or, as with SVCD, when mode 4 meets a source whose code is 3.
        // Without a preprocessing entry the mode is 0, so a DVD gets 3 then too. Otherwise the
        // field stays 0.
        if (aspectMode == 0 || (g_SourceAspectCode == 3 && aspectMode == 4))
            o.aspect = 3;
        break;
    default:
        break;
    }

    // "Use Source Format" decides PAL or NTSC by the source's lines, as the
    // preprocessing chain does, so the block matches the chain's picture.
    int tv = pre ? pre->m_TVStandard : CPreprocessing::TVPal;
    // Settled once here, since the tests below compare with PAL and NTSC alone: a picture height
    // of 480 lines makes it NTSC, any other height PAL.
    if (tv == CPreprocessing::TVAuto)
        tv = kstCompressProfile::GetMpegPictureHeight(tv, m_nSourceHeight) == 480 ? CPreprocessing::TVNtsc
                                                                                 : CPreprocessing::TVPal;
    o.ntsc = tv != CPreprocessing::TVPal ? 1 : 0;
    o.resize = 0;

    const int rateMode = pre ? pre->m_StandardFramerates.GetMode() : CStandardFramerate::Auto;
    // The range test also protects the table lookup below: a mode outside 0..7 falls back to the
    // rate of the TV standard.
    if (rateMode == CStandardFramerate::Auto || rateMode < 0 || rateMode > 7) {
        o.frame_rate = tv != CPreprocessing::TVPal ? 29970 : 25000;
    } else {
        o.frame_rate = kFrameRates1000[rateMode];
        ConvertLog("MPEG Frame Rate set to %d", o.frame_rate);
        // A rate foreign to the standard gives up the profile and marks the block with ntsc 2.
        // Mode 3 in PAL gives 24000, not 25000, and so lands here; mode 4 gives 25000 and keeps
        // the profile.
        if ((tv == CPreprocessing::TVPal && o.frame_rate != 25000) ||
            (tv == CPreprocessing::TVNtsc && o.frame_rate != 29970)) {
            profileCode = 0;
            o.ntsc = 2;
        }
    }
    o.frame_rate_adjust = 1;

    int width = 0, height = 0;
    if (pre && pre->m_Resolution.GetMode() != CResolution::Auto) {
        width = pre->m_Resolution.GetWidth();
        height = pre->m_Resolution.GetHeight();
        // A size chosen by hand drops the profile even if it happens to equal the standard one.
        profileCode = 0;
    } else {
        GetMpegPictureSize(GetVideoFormat(), tv, m_nSourceHeight, width, height, DVDImageWidth);
    }
    // Rotations 1 and 3 exchange the sides, so the encoder has to expect 576x720 where the upright
    // picture was 720x576.
    if (pre && (pre->m_StandardRotation == 1 || pre->m_StandardRotation == 3)) {
        const int swap = width;
        width = height;
        height = swap;
        profileCode = 0;
    }
    o.width = width;
    o.height = height;
    o.profile = profileCode;
    if (profileCode == 0)
        ConvertLog("Switching off default MPEG profile (Non-Standard settings)");

    // Splits the setting into the encoder's two fields: 2 becomes interlaced with the top field
    // first, 3 interlaced without it.
    if (o.interlaced == 2) {
        o.interlaced = 1;
        o.top_field_first = 1;
    } else if (o.interlaced == 3) {
        o.interlaced = 1;
        o.top_field_first = 0;
    }

    // A second pass needs a variable rate to spread its bits, so this overrides the format's
    // choice, even for VCD. A second-pass rate of 0 or less keeps the rate set above.
    if (mpeg && mpeg->m_bSecondPass) {
        ConvertLog("Multipass detected, setting VBR=1");
        o.vbr = 1;
        if (mpeg->m_SecondPassBitrate > 0) {
            o.bitrate = mpeg->m_SecondPassBitrate;
            ConvertLog("Setting bitrate from Secondpassbitrate %d", o.bitrate);
        }
    }

    for (const DiscVideoLimit& limit : kDiscVideoLimits) {
        if (limit.format != GetVideoFormat())
            continue;
        // With 224000 bit/s of audio a DVD's video may have 9800000 - 224000 = 9576000, so a rate
        // of 9700000 is lowered to that. Formats that are not in the table keep their rate and a
        // max_bitrate of 0.
        const int most = limit.lessAudio ? limit.most - GetBitrate(true) : limit.most;
        o.max_bitrate = most;
        if (o.bitrate > most) {
            ConvertLog("Video bitrate %d above the %s maximum, set to %d", o.bitrate, limit.name, most);
            o.bitrate = most;
        }
    }

    ConvertLog("w=%d h=%d a=%d Profile=%d Bitrate=%d Interlaced=%d VBR=%d TF=%d filt=%d speed=%x", o.width,
               o.height, o.aspect, o.profile, o.bitrate, o.interlaced, o.vbr, o.top_field_first, o.prefilter,
               o.speed);
}

// False makes BuildCompressSection stop with 99. The vendor is checked before the interface is
// asked for, so the options block goes to no encoder but the expected one.
bool kstCompressProfile::ConfigureVideoEncoder(DirectShow::iBaseFilter filter)
{
    ConvertLog("Configuring Encoder Filter");
    filter.IsValid();
    if (filter.QueryVendorInfo() != kEncoderVendor) {
        ConvertLog("Wrong DirectShow Video Encoder - Wrong VendorInfo");
        return false;
    }
    IM2vEncoderOptions2* options = nullptr;
    if (!filter.GetInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&options)) || !options) {
        ConvertError("Could not configure encoder.");
        return false;
    }
    m2vOptions block;
    FillVideoEncoderOptions(block);
    // The filter repairs what it finds wrong itself.
    options->SetOptions2(&block);
    options->Release();
    return true;
}

// Works as far as the filter allows: when an interface is missing or the version is too old, the
// encoder keeps its own settings and the result is still true, so the connection decides. Each
// early return has to release the interfaces obtained up to that point.
bool kstCompressProfile::ConfigureAudioEncoder(DirectShow::iBaseFilter filter, int resampling)
{
    filter.IsValid();
    IAudioEncoderOptions* options = nullptr;
    if (!filter.GetInterface(IID_IAudioEncoderOptions, reinterpret_cast<void**>(&options)) || !options)
        return true;
    int version = 0;
    // An exception from the filter counts as version 0 and so takes the path for old versions
    // below.
    try {
        version = options->GetVersion();
    } catch (...) {
        ConvertWarning("Exception calling Audio Encoder");
        version = 0;
    }
    if (version < 4002) {
        ConvertError("Wrong Version of Audio Encoder installed");
        options->Release();
        return true;
    }
    options->SetResampling(resampling);

    const int format = GetVideoFormat();
    int rate = 0;
    if (format == FormatVCD || format == FormatSVCD) {
        // VCD and SVCD use 44100 Hz unless the registry value permits 48000; DVD uses 48000.
        if (AppRegGetInt(REGVAL_ALLOW_48KHZ_VCD, 0)) {
            ConvertLog("Allow 48kHz VCD");
            rate = 48000;
        } else {
            rate = 44100;
        }
    } else if (format == FormatDVD) {
        rate = 48000;
    }
    if (rate > 0)
        options->SetSampleRate(rate);

    IAudioEncoderSettings* settings = nullptr;
    if (!filter.GetInterface(IID_IAudioEncoderSettings, reinterpret_cast<void**>(&settings)) || !settings) {
        options->Release();
        return true;
    }
    MpaEncoderSettings record = {};
    // Reading the present record first means that values not overwritten below go back unchanged.
    settings->GetSettings(0, &record);
    // The record is filled by position: 1 is the bit rate in kbit/s and 10 the sample rate. A
    // change to the layout of MpaEncoderSettings would shift every index used here.
    int32_t* values = reinterpret_cast<int32_t*>(&record);
    values[0] = 2;
    MPEGProfile* mpeg = GetCurrentMPEGProfile();
    int index = mpeg ? mpeg->m_MPEGAudioBitrate : MPEGProfile::AudioBitrateAuto;
    // An index outside the table becomes the automatic setting first, and that becomes index 4 for
    // the MPEG formats. A stored 12 on a DVD thus ends at 224 kbit/s.
    if (index < 0 || index > 8)
        index = MPEGProfile::AudioBitrateAuto;
    if (index == MPEGProfile::AudioBitrateAuto && IsMpegFormat(format))
        index = 4;
    values[1] = kAudioKbps[index];
    for (int i = 2; i <= 6; ++i)
        values[i] = 0;
    values[7] = 1;
    values[9] = 0;
    const int frequency = mpeg ? mpeg->m_SamplingFrequency : 0;
    // A frequency chosen in the profile takes precedence over the disc format's rate: 5 gives
    // 44100 even for a DVD.
    if (frequency > 0 && frequency < 7 && kSampleRates[frequency] > 0)
        rate = kSampleRates[frequency];
    options->SetResampling(resampling);
    options->SetSampleRate(rate);
    // The same rate goes into the options and the record, so that the two interfaces don't
    // contradict each other.
    values[10] = rate;
    values[8] = 1;
    settings->SetSettings(0, &record);
    settings->Release();
    options->Release();
    return true;
}
