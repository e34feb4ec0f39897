// The MP4 and 3GP compress section: video encoder, audio encoder and the
// MP4 writer behind the preprocessing's pins.
#include "dsuMPEG4CompressProfile.h"

#include <imp4mux.h>
#include <pcm_encoders.h>
#include <vexacodec.h>

#include "OverwriteQuestion.h"
#include "SourceAspect.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"
#include "nLogger.h"

namespace {

// The text goes through "%s", so a percent sign in it is printed and not read as a format. Without
// a logger the call does nothing.
void LogLine(const char* text)
{
    if (g_Logger)
        g_Logger->Log("%s", text);
}

void LogError(const char* text)
{
    if (g_Logger)
        g_Logger->Error("%s", text);
}

// Called when a connection fails, before BuildGraph returns its code, so the saved file shows the
// filters added up to that point.
void SaveErrorGraph(DirectShow::nFilterGraph& graph)
{
    static_cast<DirectShow::iGraphBuilder&>(graph).SaveGraphFile(L"qz_error.grf");
}

// Gives one parameter block to an encoder through IVexaCodecOpts. SetOptions gets a pointer to a
// local copy, so the caller's const block cannot be changed. QueryInterface adds a reference,
// which is released here whatever SetOptions answers. Only S_OK counts as taken; another success
// code such as S_FALSE gives false.
template <class Block> bool SendBlock(IBaseFilter* filter, const Block& block)
{
    if (!filter)
        return false;
    IVexaCodecOpts* opts = nullptr;
    if (FAILED(filter->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts))) || !opts)
        return false;
    Block copy = block;
    const HRESULT hr = opts->SetOptions(&copy, 0);
    opts->Release();
    return hr == S_OK;
}

// The aspect the video encoders are told: 16:9 for a 16:9 source left on
// "Auto" (landscape only) and for the 16:9 modes, 4:3 for the other set
// modes, square pixels on "Auto".
void EncoderAspect(int aspectMode, int width, int height, int32_t* x, int32_t* y)
{
    // The width and height are those after rotation. With source code 3 on "Auto", 640x480 gives
    // 16:9 while 480x640 falls through to 1:1; a square picture counts as landscape. Modes 4 and 5
    // give 16:9 whatever the shape.
    if ((g_SourceAspectCode == 3 && aspectMode == 0 && width >= height) || aspectMode == 4 || aspectMode == 5) {
        *x = 16;
        *y = 9;
    } else if (aspectMode != 0) {
        *x = 4;
        *y = 3;
    } else {
        *x = 1;
        *y = 1;
    }
}

}  // namespace

// The values are passed by position, so the order in which the constructor fills params must match
// the fields named here.
bool AACAudioProfile::Configure(IBaseFilter* filter) const
{
    QORV4_AacEncoderParams block;
    block.bitrateIndex = params[0];
    block.sampleRateIndex = params[1];
    block.channelMode = params[2];
    block.reserved = params[3];
    return SendBlock(filter, block);
}

// params[0] is the mode; params[1] to params[4] fill reserved[0] to reserved[3], hence the shifted
// index.
bool AMRnbAudioProfile::Configure(IBaseFilter* filter) const
{
    QORV4_AMRnEncoderParams block;
    block.mode = params[0];
    for (int i = 0; i < 4; ++i)
        block.reserved[i] = params[i + 1];
    return SendBlock(filter, block);
}

// Builds from the far end: the writer first, then for each given pin an encoder that is connected
// to the source pin and after that to the writer. The container kind and the file name come last.
// A failure returns at once and removes nothing, so the caller has to deal with a partly built
// graph.
int dsuMPEG4CompressProfile::BuildGraph(const char* outputPath, IPin* videoPin, IPin* audioPin, bool overwrite)
{
    // Corrects the profile itself, not a copy, before the bit rate and picture size are read
    // below. The call is virtual, so a 3GP profile gets its own limits.
    Validate(true);
    // The graph is found from a pin through the filter that owns it. One pin is enough for that,
    // so when both are given they must belong to the same graph.
    DirectShow::iPin anyPin(videoPin ? videoPin : audioPin);
    DirectShow::iBaseFilter owner = anyPin.GetFilter();
    DirectShow::iGraphBuilder builder = owner.GetGraph();
    if (!builder.IsValid()) {
        LogError("MP4: the source pins belong to no graph");
        return -1;
    }
    DirectShow::nFilterGraph graph(builder.GetHeld());

    // Asked before a filter is added, so declining leaves the graph as it was.
    if (!overwrite) {
        const char* paths[] = {outputPath};
        if (!ConfirmOverwrite(paths, 1))
            return -2;
    }

    LogLine("Adding MPEG-4 Muxer");
    DirectShow::nBaseFilter mux;
    if (!AddFilterByCLSID(graph, mux, CLSID_Mp4Muxer, "vexaPEG MPEG-4 Muxer")) {
        LogError("Could not find H264 muxer filter");
        return -9;
    }

    if (videoPin) {
        int width = m_Preprocessing.m_Resolution.GetWidth();
        int height = m_Preprocessing.m_Resolution.GetHeight();
        // Rotation values 1 and 3 swap the sides: a 640x480 setting is encoded as 480x640. This
        // has to come before EncoderAspect, which tests for landscape.
        if (m_Preprocessing.m_StandardRotation == 1 || m_Preprocessing.m_StandardRotation == 3)
            std::swap(width, height);
        const double rate = m_Preprocessing.m_StandardFramerates.GetRate();
        // Whole kilobits, the remainder dropped: 1,500,000 gives 1500 and 512,999 gives 512.
        const int kbits = bitrate / 1000;
        int32_t aspectX = 1, aspectY = 1;
        EncoderAspect(m_Preprocessing.m_AspectRatio, width, height, &aspectX, &aspectY);

        DirectShow::nBaseFilter encoder;
        // A codec number other than CodecH264 takes the MPEG-4 branch, also an unknown one read
        // from an archive, as Serialize does not check it.
        if (m_VideoCodec == CodecH264) {
            LogLine("Adding H264 Video Encoder Filter");
            if (!AddFilterByCLSID(graph, encoder, CLSID_H264Encoder, "vexaPEG H264 Encoder")) {
                LogError("vexaPEG H264 Video Encoder not found. Please reinstall.");
                return -3;
            }
            IVexaCodecOpts* opts = nullptr;
            if (encoder.GetInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts)) && opts) {
                QORV4_H264EncoderParams block = {};
                block.profile_idc = 66;
                block.level = 12;
                // The defaults are fetched before the profile's own values are written; the other
                // way round they could replace the size, rate and aspect set here.
                opts->GetDefaultOptions(&block, 0);
                block.rateControl = 2;
                block.width = width;
                block.height = height;
                block.frameRate = rate;
                block.kbitrate = kbits;
                block.aspectX = aspectX;
                block.aspectY = aspectY;
                opts->SetOptions(&block, 0);
                opts->Release();
            }
        } else {
            LogLine("Adding MPEG-4 Video Encoder Filter");
            if (!AddFilterByCLSID(graph, encoder, CLSID_Mpeg4Encoder, "vexaPEG MPEG-4 Encoder")) {
                LogError("vexaPEG MPEG4 Video Encoder not found. Please reinstall.");
                return -3;
            }
            IVexaCodecOpts* opts = nullptr;
            if (encoder.GetInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts)) && opts) {
                QORV4_Mpeg4EncoderParams block = {};
                block.profileLevel = 1;
                opts->GetDefaultOptions(&block, 0);
                // Both pairs of dimensions get the same rotated size. The bit rate is given twice
                // in different units, for example 1500 in kbitrate and 1,500,000 in bitrate.
                block.width = block.encodedWidth = width;
                block.height = block.encodedHeight = height;
                block.frameRate = rate;
                block.kbitrate = kbits;
                block.bitrate = bitrate;
                block.aspectX = aspectX;
                block.aspectY = aspectY;
                opts->SetOptions(&block, 0);
                opts->Release();
            }
        }
        LogLine("Connect to Video Encoder");
        // The options were handed over before this point, so the encoder has been told its picture
        // size and rate when the media types are negotiated.
        if (!graph.ConnectPinToFilter(videoPin, encoder)) {
            SaveErrorGraph(graph);
            return -1;
        }
        LogLine("Get the Video Input Pin of the Muxer");
        // Input 0 of the writer takes video and input 1 takes audio, also when only one of the two
        // is connected.
        DirectShow::iPin muxVideo = mux.GetInputPin(0);
        LogLine("Connect to Video Encoder and Muxer");
        if (!graph.ConnectFilterToPin(encoder, muxVideo)) {
            SaveErrorGraph(graph);
            return -10;
        }
    }

    if (audioPin) {
        // A hand-edited index would read past the list: the nearest choice.
        const int count = m_AudioProfiles.GetSize();
        // The corrected index is written back to the profile. With the 90 AAC choices, 200 becomes
        // 89 and -5 becomes 0. An empty list gives 0, for which GetCurrentAudioProfile returns
        // null.
        if (m_currentAudioProfile < 0)
            m_currentAudioProfile = 0;
        if (m_currentAudioProfile >= count)
            m_currentAudioProfile = count > 0 ? count - 1 : 0;
        iMP4AudioProfile* audio = GetCurrentAudioProfile();
        DirectShow::nBaseFilter encoder;
        // A missing choice gets type -1, which matches neither encoder and ends in -6 before audio
        // is used again.
        const int type = audio ? audio->GetType() : -1;
        if (type == iMP4AudioProfile::TypeAMRnb || type == iMP4AudioProfile::TypeAAC) {
            const bool amr = type == iMP4AudioProfile::TypeAMRnb;
            if (!AddFilterByCLSID(graph, encoder, amr ? CLSID_AmrNbEncoder : CLSID_AacEncoder,
                                  amr ? "vexaPEG AMR Audio Encoder" : "vexaPEG AAC Audio Encoder")) {
                LogError("Could not find Audio Encoder filter");
                return -6;
            }
        } else {
            LogError("Wrong Audio Encoder format");
            return -6;
        }
        audio->Configure(encoder);
        if (!graph.ConnectPinToFilter(audioPin, encoder)) {
            SaveErrorGraph(graph);
            return -4;
        }
        LogLine("Get the Audio Input Pin of the Muxer");
        DirectShow::iPin muxAudio = mux.GetInputPin(1);
        LogLine("Connect to Audio Encoder and Muxer");
        if (!graph.ConnectFilterToPin(encoder, muxAudio)) {
            SaveErrorGraph(graph);
            return -10;
        }
    }

    IMP4Mux* mp4 = nullptr;
    if (mux.GetInterface(IID_IMP4Mux, reinterpret_cast<void**>(&mp4)) && mp4) {
        // GetMuxType replaces an unknown kind before the writer sees it; for a 3GP profile it
        // gives 2.
        mp4->SetOutputFormat(GetMuxType());
        mp4->Release();
    }
    LogLine("Get the iFileSinkInterface of the Muxer");
    DirectShow::iFileSinkFilter sink(mux);
    if (!sink.SetFileName(outputPath, nullptr)) {
        // A name the writer cannot take (longer than MAX_PATH) would give a
        // graph that runs and writes nothing.
        LogError("MP4: the writer refuses the output file name");
        return -5;
    }
    return 0;
}
