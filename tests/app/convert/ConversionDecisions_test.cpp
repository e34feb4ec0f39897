// The conversion engine's decisions without a graph: the stream-copy
// decision over hand-built media types, the preprocessing chain's geometry
// and the two encoder configurations, byte by byte through a recording
// encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "WrappersFilter.h"

#include <M2vOptions.h>
#include <m2vencoder.h>
#include <mpaudenc.h>

#include "ConvertMessages.h"
#include "SourceAspect.h"
#include "kstCompressProfile.h"
#include "nLogger.h"

// The offsets the block is compared at are the encoder's own.
static_assert(sizeof(m2vOptions) == 208, "");
// Expected blocks are written as pairs of offset and value, so a field that moved in the header
// must stop the build here and not appear as a wrong number in some row.
static_assert(offsetof(m2vOptions, speed) == 60, "");
static_assert(offsetof(m2vOptions, width) == 72, "");
static_assert(offsetof(m2vOptions, prefilter) == 88, "");
static_assert(offsetof(m2vOptions, aspect) == 140, "");
static_assert(offsetof(m2vOptions, frame_rate_adjust) == 204, "");

namespace {

// The log's entries; its errors show no box.
struct LogLines {
    LogLines() { nLogger::SetErrorPresenter([](const char*) {}); }
    ~LogLines() { nLogger::SetErrorPresenter(nullptr); }
    nLogger log;
    // Compares the whole text of an entry, not a part of it, so the expected lines have to match
    // to the last character.
    bool Has(const std::string& text)
    {
        for (int i = 0; i < log.GetCount(); ++i) {
            kstLogEntry* entry = static_cast<kstLogEntry*>(log.GetItem(i));
            if (entry && text == static_cast<const char*>(entry->m_strText))
                return true;
        }
        return false;
    }
};

// The format block lives on this function's stack and pbFormat points at it, so the returned type
// depends on nMediaType taking its own copy. Size, rate and subtype are the only things that vary;
// the rest stays zero.
DirectShow::nMediaType VideoType(const GUID& subtype, int w, int h, DWORD bitrate)
{
    VIDEOINFOHEADER vih = {};
    vih.dwBitRate = bitrate;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = w;
    vih.bmiHeader.biHeight = h;
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = subtype;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof(vih);
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    return DirectShow::nMediaType(&mt);
}

// Channels and sampling rate are the same for every caller, so a different decision in the audio
// tests can only come from the subtype. The format block is on the stack here as well.
DirectShow::nMediaType AudioType(const GUID& subtype)
{
    WAVEFORMATEX wfx = {};
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 48000;
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = subtype;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof(wfx);
    mt.pbFormat = reinterpret_cast<BYTE*>(&wfx);
    return DirectShow::nMediaType(&mt);
}

// Brings three settings in step: the format, the index of its MPEG profile (50 gives 0, 82 gives
// 1, anything else 2) and the current preprocessing. The last call comes at the end because it
// depends on what was selected before it.
void SelectMpeg(kstCompressProfile& profile, int format)
{
    profile.SelectVideoFormat(format);
    profile.m_CurrentMPEGProfile = format == 50 ? 0 : (format == 82 ? 1 : 2);
    profile.UpdateCurrentPreprocessing();
}

}  // namespace

TEST(StreamCopy, VideoDecisionTable)
{
    // The formats are 50 for VCD, 82 for SVCD and 83 for DVD. A tv of 0 is PAL, 1 is NTSC and 2
    // takes either. nonStandard widens the sizes that may be copied: 1 lets 480 x 576 onto a DVD,
    // 2 also 640 x 480. Requant helps only where the rate alone fails; a wrong size is still
    // encoded.
    struct Case {
        int format;
        GUID subtype;
        int w, h, tv;
        DWORD bitrate;
        int nonStandard;
        bool requant;
        int mode;
    } cases[] = {
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 0, 5000000, 0, false, CompressInfo::Copy},
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 1, 5000000, 0, false, CompressInfo::Encode},  // NTSC setting
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 2, 5000000, 0, false, CompressInfo::Copy},    // either standard
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 704, 480, 2, 5000000, 0, false, CompressInfo::Copy},
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 0, 9600000, 0, false, CompressInfo::Encode},  // the maximum fails
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 480, 576, 0, 5000000, 0, false, CompressInfo::Encode},
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 480, 576, 0, 5000000, 1, false, CompressInfo::Copy},
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 640, 480, 0, 5000000, 2, false, CompressInfo::Copy},
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 0, 9900000, 0, true, CompressInfo::Requant},  // rate fails
        {83, MEDIASUBTYPE_MPEG2_VIDEO, 640, 480, 0, 5000000, 0, true, CompressInfo::Encode},
        {83, MEDIASUBTYPE_MPEG1Video, 352, 288, 0, 1150000, 0, false, CompressInfo::Encode},
        {82, MEDIASUBTYPE_MPEG2_VIDEO, 480, 576, 0, 2000000, 0, false, CompressInfo::Copy},
        {82, MEDIASUBTYPE_MPEG2_VIDEO, 480, 480, 0, 2000000, 0, false, CompressInfo::Encode},
        {50, MEDIASUBTYPE_MPEG1Video, 352, 240, 0, 1150000, 0, false, CompressInfo::Copy},
        {50, MEDIASUBTYPE_MPEG1Video, 352, 288, 0, 1152400, 0, false, CompressInfo::Encode},
        {50, MEDIASUBTYPE_MPEG2_VIDEO, 352, 288, 0, 1150000, 0, false, CompressInfo::Encode},
    };
    for (const Case& c : cases) {
        LogLines lines;
        kstCompressProfile profile;
        SelectMpeg(profile, c.format);
        MPEGProfile* mpeg = profile.GetCurrentMPEGProfile();
        // Allowed in all rows, so that the outcome depends on type, size and rate and not on this
        // switch.
        mpeg->AllowDirectVideo = true;
        mpeg->AllowRequantVideo = c.requant;
        mpeg->AllowNonStandardResolutions = c.nonStandard;
        mpeg->m_Preprocessing.m_TVStandard = c.tv;
        CompressInfo info;
        info.m_VideoType = VideoType(c.subtype, c.w, c.h, c.bitrate);
        info.m_BasePath = "C:\\out\\movie.mpg";
        // True means the conversion can go on, whether the stream is copied or encoded; the
        // decision itself is in m_nVideoMode.
        ASSERT_TRUE(profile.CheckStreamCopy(info));
        EXPECT_EQ(c.mode, info.m_nVideoMode) << c.format << " " << c.w << "x" << c.h << " tv " << c.tv << " "
                                             << c.bitrate;
        // The remarks about DVD sizes belong to the DVD format and must not appear for a VCD.
        if (c.format == 50)
            EXPECT_FALSE(lines.Has("DVD compliant image resolution") ||
                         lines.Has("non-DVD compliant image resolution"));
        if (c.format == 83 && c.w == 480 && c.nonStandard == 1)
            EXPECT_TRUE(lines.Has("Warning: DirectCopy SVCD resolution for DVD"));
        // The extension of the base path is replaced by ".mpv" in each row, no matter what the
        // decision was.
        EXPECT_STREQ("C:\\out\\movie.mpv", info.m_VideoFile.GetPath());
    }
}

// Uses one CompressInfo for two conversions in a row, the way a profile keeps it, and checks that
// the AC-3 kind and extension of the first do not carry over into the second.
TEST(StreamCopy, AudioKindsAndTheAc3ExtensionBelongToOneConversion)
{
    kstCompressProfile profile;
    SelectMpeg(profile, 83);
    profile.GetCurrentMPEGProfile()->AllowDirectAudio = true;
    // A reference to the profile's own object and not a copy, so what the first conversion leaves
    // behind is still there for the second unless Reset clears it.
    CompressInfo& info = profile.m_CompressInfo;
    info.Reset();
    info.m_BasePath = "C:\\out\\a.mpg";
    info.m_AudioType = AudioType(MEDIASUBTYPE_DOLBY_AC3);
    ASSERT_TRUE(profile.CheckStreamCopy(info));
    EXPECT_EQ(CompressInfo::Copy, info.m_nAudioMode);
    EXPECT_EQ(CompressInfo::AudioAc3, info.m_nAudioKind);
    EXPECT_STREQ("C:\\out\\a.ac3", info.m_AudioFile.GetPath());

    // The next conversion's MPEG audio is an ".mpa" stream again.
    profile.GetCurrentMPEGProfile()->AllowDirectAudio = false;
    info.Reset();
    info.m_BasePath = "C:\\out\\b.mpg";
    info.m_AudioType = AudioType(MEDIASUBTYPE_MPEG2_AUDIO);
    ASSERT_TRUE(profile.CheckStreamCopy(info));
    EXPECT_EQ(CompressInfo::Encode, info.m_nAudioMode);
    EXPECT_EQ(CompressInfo::AudioMpeg, info.m_nAudioKind);
    EXPECT_STREQ("C:\\out\\b.mpa", info.m_AudioFile.GetPath());

    // With direct audio allowed the format decides: a DVD takes PCM and MPEG audio as they are, an
    // SVCD takes MPEG audio but not AC-3, and a VCD turns PCM down.
    struct Case {
        int format;
        GUID subtype;
        int mode;
    } cases[] = {
        {83, MEDIASUBTYPE_PCM, CompressInfo::Copy},          {83, MEDIASUBTYPE_MPEG1AudioPayload, CompressInfo::Copy},
        {82, MEDIASUBTYPE_DOLBY_AC3, CompressInfo::Encode},   {82, MEDIASUBTYPE_MPEG2_AUDIO, CompressInfo::Copy},
        {50, MEDIASUBTYPE_PCM, CompressInfo::Encode},         {50, MEDIASUBTYPE_MPEG1AudioPayload, CompressInfo::Copy},
    };
    for (const Case& c : cases) {
        kstCompressProfile other;
        SelectMpeg(other, c.format);
        other.GetCurrentMPEGProfile()->AllowDirectAudio = true;
        // No video type and no path are set. The check must still succeed, since only the audio
        // decision is of interest.
        CompressInfo decision;
        decision.m_AudioType = AudioType(c.subtype);
        ASSERT_TRUE(other.CheckStreamCopy(decision));
        EXPECT_EQ(c.mode, decision.m_nAudioMode) << c.format;
    }
}

// One info object goes through three states of a DVD source: no audio track, one AC-3 track with
// copying allowed, and requantising the whole disc.
TEST(StreamCopy, DvdTitleWithoutAudioTracksIsRefused)
{
    LogLines lines;
    kstCompressProfile profile;
    SelectMpeg(profile, 83);
    profile.m_DvdSource.isDVDSource = true;
    CompressInfo info;
    // This is one of the few cases in which the check itself returns false: without a track there
    // is no audio kind to choose.
    EXPECT_FALSE(profile.CheckStreamCopy(info));
    profile.m_DvdSource.AddAudioTrack()->type = CDVDAudioSource::TypeAC3;
    profile.GetCurrentMPEGProfile()->AllowDirectAudio = true;
    profile.GetCurrentMPEGProfile()->AllowDirectVideo = true;
    EXPECT_TRUE(profile.CheckStreamCopy(info));
    // No media types were put into the info, so for a DVD source the decision comes from the
    // source's own data and the two switches.
    EXPECT_EQ(CompressInfo::Copy, info.m_nVideoMode);
    EXPECT_EQ(CompressInfo::AudioAc3, info.m_nAudioKind);
    // Overrules the copy switches, which are still on: both streams change from Copy to ShrinkJob.
    profile.m_DvdSource.useRequantDVD = true;
    EXPECT_TRUE(profile.CheckStreamCopy(info));
    EXPECT_EQ(CompressInfo::ShrinkJob, info.m_nVideoMode);
    EXPECT_EQ(CompressInfo::ShrinkJob, info.m_nAudioMode);
}

TEST(ChainGeometry, WorkedExamplesAndEdges)
{
    // A sourceAspect of 0 is 4:3 and 3 is 16:9; an aspect of 0 leaves the choice to the source. In
    // these rows pathKind is 3 with deanamorph, 1 with stretch2 even if resize is on too, 2 with
    // resize alone and 0 with none of them. aspectAfter is 1 for 4:3 and 4 for 16:9.
    struct Case {
        const char* what;
        int format, srcW, srcH, sourceAspect, aspect, resolution, rotation;
        int outW, outH;
        bool resize, stretch2, deanamorph;
        int pathKind, aspectAfter;
    } cases[] = {
        {"4:3 PAL to DVD", 83, 720, 576, 0, 0, 0, 0, 720, 576, false, false, false, 0, 1},
        {"16:9 PAL to DVD", 83, 720, 576, 3, 0, 0, 0, 720, 576, false, false, false, 0, 4},
        {"4:3 PAL to SVCD", 82, 720, 576, 0, 0, 0, 0, 720, 576, false, true, false, 1, 1},
        {"640x480 to DVD PAL", 83, 640, 480, 0, 0, 0, 0, 704, 576, true, false, false, 2, 1},
        {"4:3 to DVD anamorph", 83, 720, 576, 0, 4, 0, 0, 960, 576, true, true, false, 1, 1},
        {"16:9 to DVD, aspect 1", 83, 720, 576, 3, 1, 0, 0, 720, 576, false, false, true, 3, 1},
        {"350x286 1:1 to VCD", 50, 350, 286, 0, 0, CResolution::OneToOne, 0, 352, 288, true, false, false, 2, 1},
        {"rotation 90 to SVCD", 82, 720, 576, 0, 0, 0, 1, 576, 720, true, true, false, 1, 1},
        {"AVI keeps the size", 128, 640, 480, 0, 0, 0, 0, 640, 480, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        CPreprocessing pre;
        pre.m_AspectRatio = c.aspect;
        pre.m_Resolution.Set(c.resolution);
        pre.m_StandardRotation = c.rotation;
        // The two zeros are the crop of the track, used further down, and the last argument says
        // whether the chain is built for exporting.
        const ChainGeometry g = pre.ComputeGeometry(c.srcW, c.srcH, 0, 0, c.format, c.sourceAspect, false);
        EXPECT_EQ(c.outW, g.outW) << c.what;
        EXPECT_EQ(c.outH, g.outH) << c.what;
        EXPECT_EQ(c.resize, g.resizeOn) << c.what;
        EXPECT_EQ(c.stretch2, g.stretch2) << c.what;
        EXPECT_EQ(c.deanamorph, g.deanamorph) << c.what;
        EXPECT_EQ(c.pathKind, g.pathKind) << c.what;
        EXPECT_EQ(c.aspectAfter, g.aspectMode) << c.what;
        // The aspect worked out for this source is returned in the geometry only. Were it written
        // back to the setting, the next source would be treated with the result of this one.
        EXPECT_EQ(c.aspect, pre.m_AspectRatio) << c.what << ": the setting stays";
    }

    CPreprocessing crop;
    crop.m_StandardCrop.Set(CStandardCrop::PerTrack);
    // The track's crop of 8 is taken from both sides: 720 - 2 * 8 = 704. The height keeps its 576
    // as the second value is 0.
    ChainGeometry g = crop.ComputeGeometry(720, 576, 8, 0, 128, 0, false);
    EXPECT_TRUE(g.cropActive);
    EXPECT_EQ(704, g.cropW);
    EXPECT_EQ(576, g.cropH);
    crop.m_StandardCrop.Set(2);  // a preset window of the source's own size
    crop.m_StandardCrop.width = 160;
    crop.m_StandardCrop.height = 120;
    // A window as large as the picture removes nothing, so no crop filter is called for.
    EXPECT_FALSE(crop.ComputeGeometry(160, 120, 0, 0, 128, 0, false).cropActive);

    CPreprocessing exporting;
    // The same 640 x 480 to DVD is resized in the table above; the exporting flag is what turns
    // that off.
    EXPECT_FALSE(exporting.ComputeGeometry(640, 480, 0, 0, 83, 0, true).resizeOn);
    EXPECT_TRUE(exporting.ComputeGeometry(640, 480, 0, 0, 128, 3, false).rgbOutput);

    // 720 is 45 * 16 and 432 is 27 * 16, so both stay as they are. 350 lies between 336 and 352
    // and is rounded up.
    EXPECT_EQ(720, Round16(432 + 288));
    EXPECT_EQ(432, Round16(432));
    EXPECT_EQ(352, RoundUp16(350));
    EXPECT_TRUE(CPreprocessing::NeedsSupersampling(720, 576, 352, 288));
    // These two lines fix the limit: from 720 to 480 the width shrinks by 1.5 and counts, from 704
    // to 480 it shrinks by about 1.47 and does not. The heights are equal in both.
    EXPECT_TRUE(CPreprocessing::NeedsSupersampling(720, 576, 480, 576));
    EXPECT_FALSE(CPreprocessing::NeedsSupersampling(704, 576, 480, 576));
}

// ---- encoder configuration through a recording encoder ----------------------

namespace {

// Plays the video and the audio encoder at once and keeps what the profile hands over: the video
// block, the audio settings and the order of calls. The tests keep it on the stack, so AddRef and
// Release return constants and never delete it. The filter methods fail with E_NOTIMPL since no
// graph is involved.
class RecordingEncoder : public IBaseFilter,
                         public IM2vEncoderOptions2,
                         public IAudioEncoderOptions,
                         public IAudioEncoderSettings {
public:
    std::wstring vendor = L"Tervalis MPEG Video Encoder 3.0";
    std::vector<unsigned char> block;
    // An engine of this version is accepted; the audio test lowers it to 4001 to be refused.
    int version = 4102;
    std::vector<std::string> calls;
    // Filled with nines, which no expected record contains, so any field the profile fails to
    // write shows up in the comparison.
    MpaEncoderSettings settings = {9, 9, 9, {9, 9, 9, 9}, 9, 9, 9, 9};

    // Each interface has a base of its own, and the casts pick the matching pointer. IUnknown is
    // given out through IBaseFilter so that the object has one identity. Only the query for the
    // video options and unknown ones are put in the list of calls.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
            *out = static_cast<IBaseFilter*>(this);
        else if (riid == IID_IM2vEncoderOptions2)
            *out = static_cast<IM2vEncoderOptions2*>(this);
        else if (riid == IID_IAudioEncoderOptions)
            *out = static_cast<IAudioEncoderOptions*>(this);
        else if (riid == IID_IAudioEncoderSettings)
            *out = static_cast<IAudioEncoderSettings*>(this);
        else {
            *out = nullptr;
            calls.push_back("query other");
            return E_NOINTERFACE;
        }
        if (riid == IID_IM2vEncoderOptions2)
            calls.push_back("query options");
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP Pause() override { return E_NOTIMPL; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
    // The caller frees the text with CoTaskMemFree, so it has to come from CoTaskMemAlloc, with
    // room for the terminating null. An empty vendor behaves like a filter that does not offer the
    // information.
    STDMETHODIMP QueryVendorInfo(LPWSTR* out) override
    {
        if (vendor.empty())
            return E_NOTIMPL;
        const size_t bytes = (vendor.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        std::memcpy(*out, vendor.c_str(), bytes);
        return S_OK;
    }
    // IM2vEncoderOptions2
    STDMETHODIMP SetOptions2(m2vOptions* options) override
    {
        // Copies all 208 bytes, because the caller's block need not outlive the call.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(options);
        block.assign(bytes, bytes + sizeof(m2vOptions));
        return S_OK;
    }
    STDMETHODIMP SetTrailer(int, M2vEncoderTrailerFn) override { return E_NOTIMPL; }
    // IAudioEncoderOptions
    STDMETHODIMP GetSampleRate(int32_t*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSampleRate(int32_t rate) override
    {
        calls.push_back("rate " + std::to_string(rate));
        return S_OK;
    }
    STDMETHODIMP SetInitialFill(int32_t, MpaInitialFillFn) override { return E_NOTIMPL; }
    // Returns the version itself and not an HRESULT, unlike the methods around it.
    int32_t STDMETHODCALLTYPE GetVersion() override { return version; }
    STDMETHODIMP SetResampling(int32_t on) override
    {
        calls.push_back("resampling " + std::to_string(on));
        return S_OK;
    }
    STDMETHODIMP GetResampling(int32_t*) override { return E_NOTIMPL; }
    // IAudioEncoderSettings
    STDMETHODIMP GetSettings(int32_t, MpaEncoderSettings* out) override
    {
        *out = settings;
        return S_OK;
    }
    STDMETHODIMP SetSettings(int32_t, const MpaEncoderSettings* in) override
    {
        // The new settings replace the nines that GetSettings gives out, so the test can compare
        // the final state in one go.
        settings = *in;
        calls.push_back("settings");
        return S_OK;
    }
};

// The wrapper does not own the encoder, which therefore has to live longer than the filter
// returned here.
DirectShow::iBaseFilter Wrap(RecordingEncoder& encoder)
{
    DirectShow::iBaseFilter filter(static_cast<IBaseFilter*>(&encoder));
    return filter;
}

// A 208-byte block of the listed (offset, value) fields, zero elsewhere.
std::vector<unsigned char> Block(std::initializer_list<std::pair<int, int32_t>> fields)
{
    // The size is that of m2vOptions. Fields that are not listed are expected to be zero, so a row
    // also proves that the profile sets nothing else. The last offset that fits is 204.
    std::vector<unsigned char> bytes(208, 0);
    for (const auto& f : fields)
        std::memcpy(&bytes[f.first], &f.second, 4);
    return bytes;
}

}  // namespace

TEST(VideoEncoderConfiguration, RowsAsBlocks)
{
    // Some offsets by example: 12 and 16 hold the rate and its maximum, 68 the frame rate times
    // 1000 (25000, 29970, 24000), 72 and 76 the size. Quality 12 gives the same 0x331F5 at offset
    // 60 as quality 9, the top of the scale. The rotated SVCD swaps 480 x 576 into 576 x 480.
    struct Row {
        const char* what;
        int format, tv, quality, rateMode, resolution, rotation, interlaced, pass;
        std::vector<unsigned char> expected;
    } rows[] = {
        {"DVD PAL defaults", 83, 0, 1, CStandardFramerate::Auto, 0, 0, -1, 0,
         Block({{0, 2}, {4, 2}, {8, 0}, {12, 5500000}, {16, 9416000}, {24, 15}, {28, 3}, {52, 1}, {60, 0x15}, {68, 25000},
                {72, 704}, {76, 576}, {140, 3}, {204, 1}})},
        {"VCD NTSC, interlace ignored", 50, 1, 1, CStandardFramerate::Auto, 0, 0, 2, 0,
         Block({{0, 2}, {4, 1}, {8, 1}, {12, 1150000}, {16, 1150000}, {24, 15}, {28, 3}, {60, 0x15}, {68, 29970}, {72, 352},
                {76, 240}, {84, 1}, {88, 1}, {204, 1}})},
        {"SVCD 24 Hz on PAL, quality 9, interlace 3", 82, 0, 9, 3, 0, 0, 3, 0,
         Block({{0, 2}, {4, 2}, {8, 0}, {12, 2500000}, {16, 2600000}, {24, 15}, {28, 3}, {40, 16}, {52, 1}, {60, 0x331F5},
                {68, 24000}, {72, 480}, {76, 576}, {84, 2}, {92, 1}, {204, 1}})},
        {"SVCD rotated, quality 12 clamped", 82, 0, 12, CStandardFramerate::Auto, 0, 1, 2, 0,
         Block({{0, 2}, {4, 2}, {8, 0}, {12, 2500000}, {16, 2600000}, {24, 15}, {28, 3}, {40, 16}, {52, 1}, {60, 0x331F5},
                {68, 25000}, {72, 576}, {76, 480}, {92, 1}, {96, 1}, {204, 1}})},
        {"DVD second pass", 83, 0, 3, CStandardFramerate::Auto, 0, 0, -1, 1,
         Block({{0, 2}, {4, 2}, {8, 0}, {12, 3000000}, {16, 9416000}, {24, 15}, {28, 3}, {52, 1}, {60, 0x32015}, {68, 25000},
                {72, 704}, {76, 576}, {140, 3}, {204, 1}})},
        {"DVD source format, NTSC source", 83, 2, 1, CStandardFramerate::Auto, 0, 0, -1, 0,
         Block({{0, 2}, {4, 2}, {8, 0}, {12, 5500000}, {16, 9416000}, {24, 15}, {28, 3}, {52, 1}, {60, 0x15}, {68, 29970},
                {72, 704}, {76, 480}, {84, 1}, {140, 3}, {204, 1}})},
    };
    for (Row& r : rows) {
        kstCompressProfile profile;
        SelectMpeg(profile, r.format);
        CPreprocessing* pre = profile.GetCurrentPreprocessing();
        pre->m_TVStandard = r.tv;
        pre->m_StandardFramerates.Set(r.rateMode);
        pre->m_StandardRotation = r.rotation;
        profile.MpegQuality = r.quality;
        profile.Interlaced = r.interlaced;
        // Set for all rows but of use only to the one with tv 2, which follows the source: 480
        // lines lead to 704 x 480 at 29970. The PAL rows keep 576 lines in spite of it.
        profile.m_nSourceHeight = 480;
        profile.GetCurrentMPEGProfile()->m_bSecondPass = r.pass == 1;
        // In a second pass this rate goes to offset 12 in place of the profile's usual one; the
        // maximum at 16 stays the same.
        profile.GetCurrentMPEGProfile()->m_SecondPassBitrate = r.pass == 1 ? 3000000 : 0;
        RecordingEncoder encoder;
        ASSERT_TRUE(profile.ConfigureVideoEncoder(Wrap(encoder))) << r.what;
        // Stops the test on a missing block, as the loop below indexes into it.
        ASSERT_EQ(208u, encoder.block.size()) << r.what;
        // Goes through the block as 52 values of 32 bits, so a failure names the offset of the
        // field and not merely a differing block.
        for (int offset = 0; offset < 208; offset += 4) {
            int32_t got, want;
            std::memcpy(&got, &encoder.block[offset], 4);
            std::memcpy(&want, &r.expected[offset], 4);
            EXPECT_EQ(want, got) << r.what << ", offset " << offset;
        }
    }
}

TEST(VideoEncoderConfiguration, RatesBeyondTheDiscStandardAreClamped)
{
    // A DVD's video keeps to 9.8 Mbit/s less its audio (384 kbit/s unless the
    // case picks 224).
    const struct {
        // The limit for a DVD is 9,800,000 - 384,000 = 9,416,000, or 9,800,000 - 224,000 =
        // 9,576,000 with audio choice 4. SVCD stops at 2,600,000 and VCD at 1,150,000. The second
        // row asks for 9,000,000 but is a second pass with 12,000,000, and that is the number
        // clamped and logged.
        int format, asked, pass, audioIndex;
        int32_t rate, most;
        const char* line;
    } cases[] = {
        {83, 11000000, 0, -1, 9416000, 9416000, "Video bitrate 11000000 above the DVD maximum, set to 9416000"},
        {83, 9000000, 1, -1, 9416000, 9416000, "Video bitrate 12000000 above the DVD maximum, set to 9416000"},
        {83, 9800000, 0, 4, 9576000, 9576000, "Video bitrate 9800000 above the DVD maximum, set to 9576000"},
        {83, 9000000, 0, 4, 9000000, 9576000, nullptr},
        {82, 3000000, 0, -1, 2600000, 2600000, "Video bitrate 3000000 above the SVCD maximum, set to 2600000"},
        {50, 2000000, 0, -1, 1150000, 1150000, "Video bitrate 2000000 above the VCD maximum, set to 1150000"},
    };
    for (const auto& c : cases) {
        LogLines lines;
        kstCompressProfile profile;
        SelectMpeg(profile, c.format);
        profile.GetCurrentBitrateCalculation()->bitrate = c.asked;
        // An index of -1 keeps the audio rate the profile starts with, 384 kbit/s.
        if (c.audioIndex >= 0)
            profile.GetCurrentMPEGProfile()->m_MPEGAudioBitrate = c.audioIndex;
        profile.GetCurrentMPEGProfile()->m_bSecondPass = c.pass == 1;
        profile.GetCurrentMPEGProfile()->m_SecondPassBitrate = c.pass == 1 ? 12000000 : 0;
        // Not initialised here: FillVideoEncoderOptions has to write both rates that are read
        // below.
        m2vOptions o;
        profile.FillVideoEncoderOptions(o);
        EXPECT_EQ(c.rate, o.bitrate) << c.format << " " << c.asked;
        // The maximum stays at the limit of the format even when the rate is lower, as in the row
        // with 9,000,000 under 9,576,000.
        EXPECT_EQ(c.most, o.max_bitrate) << c.format << " " << c.asked;
        EXPECT_EQ(c.line != nullptr, lines.Has(c.line ? c.line : "")) << (c.line ? c.line : "no line");
    }
}

TEST(VideoEncoderConfiguration, RefusesAnotherFilter)
{
    LogLines lines;
    kstCompressProfile profile;
    SelectMpeg(profile, 83);
    RecordingEncoder encoder;
    // QueryVendorInfo now fails, which makes the profile turn the filter down.
    encoder.vendor.clear();
    EXPECT_FALSE(profile.ConfigureVideoEncoder(Wrap(encoder)));
    EXPECT_TRUE(encoder.block.empty());
    // The vendor is checked before the options interface is asked for, so an unknown filter is
    // never given a block.
    EXPECT_EQ(0, std::count(encoder.calls.begin(), encoder.calls.end(), "query options"));
    EXPECT_TRUE(lines.Has("Wrong DirectShow Video Encoder - Wrong VendorInfo"));
}

TEST(AudioEncoderConfiguration, RecordsAndAnOldEngine)
{
    LogLines quiet;
    // The expected values are the settings record read as eleven 32-bit numbers. The second is the
    // audio rate in kbit/s and the last the sampling rate. Frequency index 0 means 44100 for a VCD
    // but 48000 for a DVD, where index 5 gives 44100.
    struct Case {
        int format, bitrateIndex, frequencyIndex;
        int32_t expected[11];
    } cases[] = {
        {50, 8, 0, {2, 224, 0, 0, 0, 0, 0, 1, 1, 0, 44100}},
        {83, 7, 5, {2, 384, 0, 0, 0, 0, 0, 1, 1, 0, 44100}},
        {83, 3, 0, {2, 192, 0, 0, 0, 0, 0, 1, 1, 0, 48000}},
    };
    for (const Case& c : cases) {
        kstCompressProfile profile;
        SelectMpeg(profile, c.format);
        profile.GetCurrentMPEGProfile()->m_MPEGAudioBitrate = c.bitrateIndex;
        profile.GetCurrentMPEGProfile()->m_SamplingFrequency = c.frequencyIndex;
        RecordingEncoder encoder;
        EXPECT_TRUE(profile.ConfigureAudioEncoder(Wrap(encoder), 1));
        EXPECT_EQ(0, std::memcmp(c.expected, &encoder.settings, sizeof(c.expected))) << c.format;
        // The settings have to be the last call, after any change of rate or resampling.
        EXPECT_EQ("settings", encoder.calls.back());
    }

    // Empties the log so that the line looked for below can only come from the old engine.
    quiet.log.RemoveAll();
    LogLines& lines = quiet;
    kstCompressProfile profile;
    SelectMpeg(profile, 83);
    RecordingEncoder old;
    old.version = 4001;
    // An old engine is not an error: the profile reports success, writes a line to the log and
    // leaves the encoder as it is, without a single recorded call.
    EXPECT_TRUE(profile.ConfigureAudioEncoder(Wrap(old), 1));
    EXPECT_TRUE(old.calls.empty());
    EXPECT_TRUE(lines.Has("Wrong Version of Audio Encoder installed"));
}
