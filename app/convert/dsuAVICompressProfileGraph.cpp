// The AVI profile's graph builder: the platform's AVI multiplexer into the
// platform's file writer, the chosen compressors, the audio decoders a
// compressed source audio needs, and an optional tee handing a second copy
// of the compressed video back to the caller.
#include "dsuAVICompressProfile.h"

#include <uuids.h>

#include <outside_filters.h>

#include "CodecRateSettings.h"
#include "OfflineMuxGraphs.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"

namespace {

// The doubled backslash gives a single one in the string; written once, "\2" would be read as an
// octal escape.
const char kAdpcmMoniker[] = "@device:cm:{33D9A761-90C8-11D0-BD43-00A0C911CE86}\\2Microsoft ADPCM";

// Modes 0, 2, 12 and any unlisted number fall through to 4. BuildGraph passes the result to
// SetDivXState.
int DivXLevel(int resolutionMode)
{
    switch (resolutionMode) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
        return 2;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
        return 3;
    default:
        return 4;
    }
}

// Picks the compressor output's stream format that matches the record's.
void SelectAudioFormat(IPin* output, const WAVEFORMATEX& wanted)
{
    IAMStreamConfig* config = nullptr;
    if (!output || FAILED(output->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))) || !config)
        return;
    int count = 0, size = 0;
    // GetStreamCaps fills a buffer of the size reported here, so anything larger than caps is
    // refused and the compressor keeps its current format.
    if (SUCCEEDED(config->GetNumberOfCapabilities(&count, &size)) && size <= 1024) {
        BYTE caps[1024];
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* type = nullptr;
            if (FAILED(config->GetStreamCaps(i, &type, caps)) || !type)
                continue;
            const WAVEFORMATEX* format = type->cbFormat >= sizeof(WAVEFORMATEX)
                                             ? reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat)
                                             : nullptr;
            // Channels, sample rate and byte rate decide; the format tag and block size are not
            // compared. The first match wins.
            const bool match = format && format->nChannels == wanted.nChannels &&
                               format->nSamplesPerSec == wanted.nSamplesPerSec &&
                               format->nAvgBytesPerSec == wanted.nAvgBytesPerSec;
            if (match)
                config->SetFormat(type);
            // Each type from GetStreamCaps belongs to the caller, so it is freed before the loop
            // moves on or breaks off.
            DirectShow::DeleteMediaType(type);
            if (match)
                break;
        }
    }
    config->Release();
}

}  // namespace

// Works from the file end back: writer and multiplexer first, then the video branch, then the
// audio branch. The first failure returns its number at once, and filters already added stay in
// the graph.
int dsuAVICompressProfile::BuildGraph(const char* outputFile, IPin* videoPin, IPin* audioPin, int masterStream,
                                      int /*option*/, DirectShow::iPin* teeOut)
{
    DirectShow::NoThrowScope noThrow;
    // The system's file writer takes a write that fails for one that
    // succeeded; ours ends the run with the error.
    DirectShow::nBaseFilter fileWriter(CLSID_StreamFileWriter);
    DirectShow::nBaseFilter mpegAudioDecoder(CLSID_CMpegAudioCodec);
    DirectShow::nBaseFilter audioNull(CLSID_AudioNull);

    // The graph is taken from the video pin, or from the audio pin when there is no video, so both
    // pins have to belong to the same graph.
    IFilterGraph* owner = GetGraphOfPin(videoPin ? videoPin : audioPin);
    if (!owner)
        return 1;
    DirectShow::nFilterGraph graph(owner);
    owner->Release();

    graph.AddFilter(fileWriter, outputFile);
    DirectShow::iFileSinkFilter(static_cast<IBaseFilter*>(fileWriter)).SetFileName(outputFile, nullptr);
    DirectShow::nBaseFilter mux;
    if (mux.CreateByCLSID(CLSID_AviDest))
        graph.AddFilter(mux, "AVI mux");
    if (!graph.ConnectFilters(mux, fileWriter, 0, 0))
        return 1;
    {
        IBaseFilter* muxFilter = mux;
        DirectShow::iConfigAviMux config(muxFilter);
        // Also writes the older AVI 1.0 index, for readers that do not know the newer one.
        config.SetOutputCompatibilityIndex(TRUE);
        DirectShow::iConfigInterleaving interleaving(muxFilter);
        interleaving.put_Mode(INTERLEAVE_NONE);
        const REFERENCE_TIME zero = 0;
        interleaving.put_Interleaving(&zero, &zero);
        // The parameter is used, not the member MasterStream; -1 means that no stream is the
        // master.
        config.SetMasterStream(masterStream);
    }
    // No clock: the graph runs as fast as the data flows.
    static_cast<DirectShow::iMediaFilter&>(graph).SetSyncSource(nullptr);

    DirectShow::nBaseFilter tee;
    if (teeOut && tee.CreateByCLSID(CLSID_InfTee))
        graph.AddFilter(tee, "Infinite Tee");

    DirectShow::iPin muxVideo = mux.GetInputPin(0);
    if (videoPin) {
        // Plain video bypasses the tee, so *teeOut is left untouched on this path even if the
        // caller asked for a copy.
        if (!CompressVideo) {
            if (!graph.ConnectPins(videoPin, muxVideo))
                return 7;
        } else {
            m_VideoCompressor.Create();
            if (canVideoBitrate && canAudioBitrate) {
                CodecRateSettings xvid;
                xvid.mode = m_Pass;
                // XviD gets kbit/s and DivX below gets bit/s: a bitrate of 1000000 goes out as
                // 1000 here and unchanged there.
                xvid.bitrate = bitrate / 1000;
                xvid.desiredSize = static_cast<int32_t>(m_DesiredVideoSize & 0xFFFFFFFF);
                lstrcpynA(xvid.statsFile, m_StatsFile, sizeof(xvid.statsFile));
                xvid.use2passBitrate = 1;
                SetXviDConfig(&xvid);
                CodecRateSettings divx;
                // The pass numbers differ for DivX: 0 stays 0, 1 becomes 2 and 2 becomes 3.
                divx.mode = m_Pass == 0 ? 0 : (m_Pass == 1 ? 2 : 3);
                divx.bitrate = bitrate;
                SetDivXConfig(&divx);
                SetDivXState(bitrate, DivXLevel(m_Preprocessing.m_Resolution.GetMode()), divx.mode);
            }
            DirectShow::nBaseFilter& compressor = m_VideoCompressor;
            graph.AddFilter(compressor, m_VideoCompressor.m_FriendlyName);
            if (!graph.ConnectPins(videoPin, compressor.GetInputPin(0)))
                return 3;
            if (teeOut) {
                if (!graph.ConnectFilters(compressor, tee, 0, 0))
                    return 4;
                // The infinite tee offers a new output when its last free one is connected, so
                // output 1 for the caller exists only after this step.
                if (!graph.ConnectPins(tee.GetOutputPin(0), muxVideo))
                    return 5;
                *teeOut = tee.GetOutputPin(1);
            } else if (!graph.ConnectPins(compressor.GetOutputPin(0), muxVideo)) {
                return 6;
            }
        }
    }

    if (!audioPin)
        return 0;
    // Asked for only after the video is connected, because the AVI multiplexer adds its next input
    // pin once the present one is taken.
    DirectShow::iPin muxAudio = mux.GetInputPin(1);
    if (!CompressAudio)
        return graph.ConnectPins(audioPin, muxAudio) ? 0 : 10;

    m_AudioCompressor.Create();
    DirectShow::nBaseFilter& audioCompressor = m_AudioCompressor;
    graph.AddFilter(audioCompressor, m_AudioCompressor.m_FriendlyName);
    DirectShow::iPin current;
    // audioPin is the caller's, so current needs a reference of its own to hold.
    audioPin->AddRef();
    current = audioPin;
    bool ac3Decoder = false;
    IEnumMediaTypes* types = nullptr;
    AM_MEDIA_TYPE* type = nullptr;
    // Only the first type the pin offers is looked at; it decides which decoder goes in.
    if (SUCCEEDED(audioPin->EnumMediaTypes(&types)) && types) {
        types->Reset();
        if (types->Next(1, &type, nullptr) != S_OK)
            type = nullptr;
    }
    if (type && type->majortype == MEDIATYPE_Audio) {
        // Adds a filter behind current and moves current to its output. On failure current stays
        // where it was, so the chain simply goes on without that filter.
        auto insert = [&](DirectShow::nBaseFilter& filter, const char* name) {
            if (filter.IsValid() && graph.AddFilter(filter, name) && graph.ConnectPinToFilter(current, filter)) {
                current = filter.GetOutputPin(0);
                return true;
            }
            return false;
        };
        if (type->subtype == MEDIASUBTYPE_MPEG2_AUDIO) {
            insert(audioNull, "Vexa Audio Null");
            insert(mpegAudioDecoder, "MS MPA Decoder");
        } else if (type->subtype == MEDIASUBTYPE_MPEG1AudioPayload || type->subtype == MEDIASUBTYPE_MPEG1Payload ||
                   type->subtype == MEDIASUBTYPE_MPEG1Packet) {
            insert(mpegAudioDecoder, "MS MPA Decoder");
        } else if (type->subtype == MEDIASUBTYPE_DOLBY_AC3) {
            // This wrapper ends with the block, but the filter lives on through the reference the
            // graph took when it was added.
            DirectShow::nBaseFilter ac3(CLSID_Ac3Decoder);
            ac3Decoder = insert(ac3, "Audio Decoder 3");
        }
    }
    if (type)
        DirectShow::DeleteMediaType(type);
    if (types)
        types->Release();
    // The ADPCM step goes in only behind a working AC-3 decoder and for a format index of 2 or
    // more. If it fails, the decoder's output still feeds the compressor directly.
    if (ac3Decoder && m_AudioCompressor.FormatIndex > 1) {
        dsuAudioCompressor adpcm;
        adpcm.EnumFormats(kAdpcmMoniker);
        if (adpcm.Create()) {
            DirectShow::nBaseFilter& pcm = adpcm;
            if (graph.AddFilter(pcm, "PCM") && graph.ConnectPinToFilter(current, pcm))
                current = pcm.GetOutputPin(0);
        }
    }
    const bool connected = graph.ConnectPins(current, audioCompressor.GetInputPin(0));
    // The order counts: a compressor's output formats depend on its connected input, and the
    // choice has to be made before the output is joined to the multiplexer.
    SelectAudioFormat(audioCompressor.GetOutputPin(0), m_AudioCompressor.m_CurrentFormat);
    if (!connected)
        return 8;
    return graph.ConnectPins(audioCompressor.GetOutputPin(0), muxAudio) ? 0 : 9;
}
