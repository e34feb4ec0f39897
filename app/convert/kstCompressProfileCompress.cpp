// The compress section of the VCD, SVCD and DVD conversion graphs: the
// video branch (encoder, requantiser or a copy), the audio branch (decoders
// where needed and the encoder, or a copy) and the writers (two elementary
// streams, or a program-stream multiplexer with one file writer).
#include "kstCompressProfile.h"

#include <uuids.h>

#include <DebugTrace.h>
#include <imux.h>
#include <irequant.h>
#include <m2vencoder.h>
#include <mpaudenc.h>
#include <outside_filters.h>

#include "AppRegistry.h"
#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "OfflineMuxGraphs.h"
#include "OverwriteQuestion.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"

namespace {

// What the offline multiplexer is told for one disc format; line is the text for the log.
struct MuxFormat {
    int bitrate;
    int standard;
    const char* line;
};

// The standard codes are 2 for VCD, 3 for SVCD and 1 for DVD. Formats other than VCD and SVCD get
// the DVD values.
MuxFormat MuxFormatOf(int format)
{
    switch (format) {
    case kstCompressProfile::FormatVCD:
        return {1411200, 2, "Setting VCDMux Format"};
    case kstCompressProfile::FormatSVCD:
        return {2788800, 3, "Setting SVCDMux Format"};
    default:
        return {10080000, 1, "Setting DVDMux Format"};
    }
}

void SaveGraph(DirectShow::nFilterGraph& graph, const wchar_t* name)
{
    graph.SaveGraphFile(name);
}

// Hands the result back so that a failing step can save the graph and leave in one statement. The
// file shows the graph as it stood at the failure, with the filters added so far.
int FailWithErrorGraph(DirectShow::nFilterGraph& graph, int result)
{
    SaveGraph(graph, L"qz_error.grf");
    return result;
}

// The caller lends its pins, so a reference is added before the holder takes one over. A null pin
// gives an empty holder, and that is how the builder recognises a missing stream.
DirectShow::iPin HoldPin(IPin* pin)
{
    DirectShow::iPin holder;
    if (pin) {
        pin->AddRef();
        holder = pin;
    }
    return holder;
}

// Applies to the offline multiplexer alone. A filter without the IMux interface is left at its own
// settings, and the build goes on.
void ConfigureOfflineMultiplexer(IBaseFilter* muxer, int format)
{
    IMux* mux = nullptr;
    if (FAILED(muxer->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux))) || !mux)
        return;
    const MuxFormat settings = MuxFormatOf(format);
    mux->put_Bitrate(settings.bitrate);
    ConvertLog("%s", settings.line);
    int version = 0;
    mux->GetVersion(&version);
    // Another version is reported but still configured. As version starts at 0, a call that
    // doesn't fill it in ends here too.
    if (version != 1200)
        ConvertError("Warning: maybe incorrect Multiplex version");
    mux->put_Standard(settings.standard);
    mux->put_Force(1);
    mux->put_Cbr(1);
    // The time stamp mode is set from version 1200 on. The user's option counts for DVD (standard
    // 1); VCD and SVCD get 0.
    if (version >= 1200)
        mux->put_TimeStampMode(settings.standard == 1 ? g_ConvertOptions.TimestampCreation : 0);
    mux->Release();
}

void SetRequantPercentage(IBaseFilter* requantiser, int percent)
{
    IRequantQuality* quality = nullptr;
    if (FAILED(requantiser->QueryInterface(IID_IRequantQuality, reinterpret_cast<void**>(&quality))) || !quality)
        return;
    // QueryInterface added a reference, so the Release below is needed on this path; the early
    // return above holds none.
    quality->SetQuality(percent);
    quality->Release();
}

// ConnectDirect puts no other filters in between, so a refusal really means that this filter
// cannot take the pin's data. The audio decoders below are tried out in this way. The filter's
// first input pin is used.
bool ConnectDirectly(DirectShow::nFilterGraph& graph, DirectShow::iPin& output, DirectShow::iBaseFilter& filter)
{
    DirectShow::iPin input = filter.GetInputPin(0);
    IPin* in = input;
    IPin* out = output;
    return in && out && graph.ConnectDirect(out, in, nullptr);
}

}  // namespace

// Returns 0 on success and 1 when the user declines to overwrite. 8 and 9 mean that the video
// filter's input or output didn't connect, 10 that the video copy didn't, 11 that the
// multiplexer's file writer or the audio copy didn't, and 99 that the graph, an encoder or its
// configuration was missing. The writers are built before the branches because each branch ends at
// a writer pin.
int kstCompressProfile::BuildCompressSection(const char* outputPath, IPin* videoPinIn, IPin* audioPinIn, int, int,
                                             int requantPercent)
{
    DirectShow::NoThrowScope noThrow;
    // Either pin leads to the graph; the audio pin serves when there is no video.
    IFilterGraph* owner = GetGraphOfPin(videoPinIn ? videoPinIn : audioPinIn);
    if (!owner)
        return 99;
    DirectShow::nFilterGraph graph(owner);
    owner->Release();  // the graph keeps itself alive while its filters are in it

    DirectShow::iPin videoPin = HoldPin(videoPinIn);
    DirectShow::iPin audioPin = HoldPin(audioPinIn);
    const int format = GetVideoFormat();

    // DVD width.
    if (videoPin.IsValid()) {
        nArray<DirectShow::nMediaType> types;
        if (!videoPin.GetMediaTypes(types) || types.GetSize() == 0) {
            ConvertWarning("No MediaTypes found!");
        } else {
            const SIZE size = videoPin.GetPreferredMediaType(true).GetImageSize();
            // This has to happen before ConfigureVideoEncoder, because FillVideoEncoderOptions
            // takes the DVD picture width from DVDImageWidth. A source 720 wide sets 720; one 640
            // wide leaves the previous value.
            if (size.cx == 704 || size.cx == 720) {
                DVDImageWidth = size.cx;
                ConvertLog("Setting DVD Image Width %d", static_cast<int>(size.cx));
            }
        }
    }

    // Overwrite question.
    if (!m_bOverwriteFiles && m_nRequestMode == 0) {
        // Asked before a filter is added, so that a refusal leaves the graph as it was. Request
        // modes other than 0 skip the question.
        const char* files[3] = {outputPath, m_CompressInfo.m_VideoFile.GetPath(),
                                m_CompressInfo.m_AudioFile.GetPath()};
        if (!ConfirmOverwrite(files, 3))
            return 1;
    }

    // Video branch.
    DirectShow::nBaseFilter videoFilter;
    // In Copy mode no filter is added, and the source pin later goes straight to the writer.
    const int videoMode = m_CompressInfo.m_nVideoMode;
    if (videoPin.IsValid()) {
        if (videoMode == CompressInfo::Encode) {
            ConvertLog("Adding MPEG Video Encoder Filter");
            if (!AddFilterByCLSID(graph, videoFilter, CLSID_M2vEncoder, "vexaPEG Encoder")) {
                ConvertError("vexaPEG Video Encoder not found. Please reinstall.");
                return 99;
            }
            // The encoder gets its options before it is connected, since picture size and format
            // have to be known when the pins agree on a media type.
            if (!ConfigureVideoEncoder(videoFilter)) {
                ConvertLog("Could not configure encoder");
                return 99;
            }
        } else if (videoMode == CompressInfo::Requant) {
            ConvertLog("Adding MPEG Video Requant Filter");
            if (!AddFilterByCLSID(graph, videoFilter, CLSID_MpegRequant, "vexaPEG Requant"))
                ConvertError("Could not configure requant filter");
            else
                SetRequantPercentage(videoFilter, requantPercent);
        }
    }

    // Writers.
    g_DshowMux = g_ConvertOptions.DshowMux;
    ConvertLog("DShowMux %d", g_DshowMux);
    DirectShow::iPin videoWriterPin, audioWriterPin;
    DirectShow::nBaseFilter muxer, fileWriter, videoWriter, audioWriter;
    // A multiplexer is used when one is selected and the elementary streams are not to be kept.
    // Setting 2 picks the first multiplexer, other non-zero values the offline one, and 0 leads to
    // two separate files.
    if (g_DshowMux != 0 && !m_bKeepElementaryStreams) {
        if (g_DshowMux == 2) {
            ConvertLog("Adding Multiplexer Filter (vexa)");
            AddFilterByCLSID(graph, muxer, CLSID_VexaMultiplexer, "vexaPEG Multiplexer");
        } else {
            ConvertLog("Adding Offline Multiplexer Filter (vexa/R)");
            if (AddFilterByCLSID(graph, muxer, CLSID_OfflineMuxer, "vexaPEG OfflineMultiplexer/R"))
                ConfigureOfflineMultiplexer(muxer, format);
        }
        ConvertLog("Adding File Writer Filter");
        AddStreamFileWriter(graph, fileWriter, outputPath, "vexaPEG File Writer");
        if (!graph.ConnectFilters(muxer, fileWriter, 0, 0))
            return FailWithErrorGraph(graph, 11);
        // Input 0 of either multiplexer takes the video and input 1 the audio; the branches below
        // rely on this order.
        videoWriterPin = muxer.GetInputPin(0);
        audioWriterPin = muxer.GetInputPin(1);
    } else {
        // Each writer is added just for a stream that exists, so a missing stream leaves no
        // unconnected writer in the graph.
        if (videoPin.IsValid()) {
            AddStreamFileWriter(graph, videoWriter, m_CompressInfo.m_VideoFile.GetPath(), "MPEG-Video File");
            videoWriterPin = videoWriter.GetInputPin(0);
        }
        if (audioPin.IsValid()) {
            AddStreamFileWriter(graph, audioWriter, m_CompressInfo.m_AudioFile.GetPath(), "MPEG-Audio File");
            audioWriterPin = audioWriter.GetInputPin(0);
        }
    }

    // Video connection.
    if (videoPin.IsValid()) {
        if (videoMode != CompressInfo::Copy) {
            // A snapshot for debugging, taken before the video is connected and written at trace
            // level only.
            if (DbgCheckModuleLevel(LOG_TRACE, 1))
                SaveGraph(graph, L"qz_video.grf");
            ConvertLog("Connecting Video Encoder");
            // The input goes first: a DirectShow transform filter as a rule offers output types
            // only once its input type is settled.
            if (!graph.ConnectPinToFilter(videoPin, videoFilter))
                return FailWithErrorGraph(graph, 8);
            DirectShow::iPin encoded = videoFilter.GetOutputPin(0);
            if (!graph.ConnectPins(encoded, videoWriterPin))
                return FailWithErrorGraph(graph, 9);
        } else if (!graph.ConnectPins(videoPin, videoWriterPin)) {
            return FailWithErrorGraph(graph, 10);
        }
    }

    // A source without sound is no failure: the warning is given and the video alone makes the
    // result.
    if (!audioPin.IsValid()) {
        ConvertWarningId(17017, "No Audio Track found");
        return 0;
    }

    // Audio branch.
    if (m_CompressInfo.m_nAudioMode == CompressInfo::Copy) {
        if (!graph.ConnectPins(audioPin, audioWriterPin))
            return FailWithErrorGraph(graph, 11);
        return 0;
    }
    // Read before the decoders are tried, because audioPin moves along the chain while the test
    // for MPEG audio below needs the type of the source.
    const DirectShow::nMediaType audioType = audioPin.GetPreferredMediaType(true);
    if (!audioType.IsEmpty()) {
        DirectShow::nBaseFilter decoder;
        bool decoded = false;
        if (AddFilterByCLSID(graph, decoder, CLSID_MpaDecoder, "MPEG Audio Decoder")) {
            // From here on audioPin is the end of the chain so far: each filter that connects
            // replaces it with its own output, and one that doesn't leaves it where it was.
            if (ConnectDirectly(graph, audioPin, decoder)) {
                audioPin = decoder.GetOutputPin(0);
                decoded = true;
            } else {
                // Taken out again so that no unconnected decoder stays behind in the graph.
                graph.RemoveFilter(decoder);
            }
        }
        // The second way, for MPEG audio that the first decoder refused: the null filter, then the
        // platform's own decoder. Failures here give warnings only, and the encoder is then
        // offered whatever pin audioPin has reached.
        if (!decoded && (audioType.subtype == MEDIASUBTYPE_MPEG1AudioPayload ||
                         audioType.subtype == MEDIASUBTYPE_MPEG2_AUDIO)) {
            DirectShow::nBaseFilter audioNull;
            if (!AddFilterByCLSID(graph, audioNull, CLSID_AudioNull, "vexaAudio Null")) {
                ConvertWarning("Could not find Audio Null filter");
            } else {
                if (!ConnectDirectly(graph, audioPin, audioNull)) {
                    ConvertWarning("Could not connect Audio Null filter to decoder");
                } else {
                    ConvertLog("Audio NullFilter connected.");
                    audioPin = audioNull.GetOutputPin(0);
                }
                // Tried even when the null filter didn't connect; audioPin is then still the
                // source's pin.
                DirectShow::nBaseFilter platformDecoder;
                if (!AddFilterByCLSID(graph, platformDecoder, CLSID_CMpegAudioCodec, "MPEG AudioDec")) {
                    ConvertWarning("Could not find Audio Decoder filter");
                } else if (ConnectDirectly(graph, audioPin, platformDecoder)) {
                    ConvertLog("MPEG Audio Decoder connected.");
                    audioPin = platformDecoder.GetOutputPin(0);
                }
            }
        }
    }

    ConvertLog("Adding Audio Encoder Filter");
    const int resampling = AppRegGetInt(REGVAL_INTERNAL_RESAMPLING, 1);
    // Each round works with a new encoder instance, so settings made in the first one can't affect
    // the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DirectShow::nBaseFilter encoder;
        if (!AddFilterByCLSID(graph, encoder, CLSID_MpaEncoder, "vexaPEG Audio Encoder")) {
            ConvertError("Could not find Audio Encoder filter");
            return 99;
        }
        // The second attempt leaves the encoder to its own settings.
        const bool configured = attempt == 0 ? ConfigureAudioEncoder(encoder, resampling) : true;
        if (configured && graph.ConnectPinToFilter(audioPin, encoder)) {
            DirectShow::iPin encoded = encoder.GetOutputPin(0);
            if (graph.ConnectPins(encoded, audioWriterPin))
                return 0;
        }
        ConvertWarning("Could not connect audio encoder - try again...");
        // The input may already be connected when the output fails. It has to be released, because
        // a connected pin refuses another connection and the second round uses the same audioPin.
        encoder.DisconnectAll();
        graph.RemoveFilter(encoder);
    }
    ConvertWarning("Could not configure audio encoder");
    return 99;
}
