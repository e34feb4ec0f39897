/*
 * Builds and starts two DirectShow graphs in a graph object the caller supplies: one splits a
 * source file into a video and an audio file, the other multiplexes a source's streams into a new
 * output file. Both add the source, add and connect the filters step by step, save the graph to a
 * .grf file and run it. A step that fails ends the build through FailStep, which logs it and, for
 * the demultiplex steps, shows a box. Filters already added stay in the caller's graph.
 */
#include "OfflineMuxGraphs.h"

#include "nBaseFilter.h"
#include "nSampleGrabber.h"
#include "iDirectShowLog.h"

#include <DebugTrace.h>
#include <imux.h>
#include <outside_filters.h>

namespace {

void MessageBoxMuxBox(const char* text)
{
    MessageBoxA(nullptr, text, "vexaMux", MB_OK);
}

// Never null, since SetMuxBoxFunction puts the default in place of null; ShowMuxBox calls it
// unchecked.
MuxBoxFunction g_muxBox = MessageBoxMuxBox;

// A failed step: in the log (the result alone does not tell), with a box
// where the tool shows one.
int FailStep(int result, const char* what, bool box)
{
    DirectShow::LogLine(2, 0, "Mux: %s", what);
    DbgLog((LOG_ERROR, 1, "Mux: %s", what));
    if (box)
        ShowMuxBox(what);
    return result;
}

// A graph that fails to run may have started some of its filters already, so all are told to stop
// before the failure is logged.
int FailedRun(DirectShow::nFilterGraph& graph, const char* what)
{
    StopEveryFilter(graph);
    return FailStep(0, what, false);
}

struct MuxSettings {
    bool setBitrate;
    int bitrate;
    int standard;
};

// The rates are in bits per second: 1411200 / 8 is 176400 and 10080000 / 8 is 1260000, the byte
// rates MuxFormatFor gives for VCD and DVD. An unknown mode takes the DVD rate with a standard of
// its own.
MuxSettings SettingsOfMode(int mode)
{
    switch (mode) {
    case MUX_MODE_VCD:
        return {true, 1411200, 2};
    case MUX_MODE_SVCD:
        return {true, 2788800, 3};
    case MUX_MODE_DVD:
        return {true, 10080000, 1};
    case MUX_MODE_MPEG1:
        return {false, 0, 6};  // the multiplexer keeps its own rate
    default:
        return {true, 10080000, 7};
    }
}

// Configures the multiplexer when it speaks IMux; results are not checked,
// a multiplexer without IMux keeps its own settings.
void ConfigureMultiplexer(IBaseFilter* muxer, int mode)
{
    IMux* mux = nullptr;
    if (!muxer || FAILED(muxer->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux))) || !mux)
        return;
    const MuxSettings settings = SettingsOfMode(mode);
    if (settings.setBitrate)
        mux->put_Bitrate(settings.bitrate);
    // Starts at 0, so a GetVersion that fills nothing in counts as an old multiplexer and
    // put_TimeStampMode is not called.
    int version = 0;
    mux->GetVersion(&version);
    mux->put_Standard(settings.standard);
    mux->put_Force(1);
    mux->put_Cbr(1);
    if (version >= 1200)
        mux->put_TimeStampMode(1);
    mux->Release();
}

}  // namespace

// Stops the filters one by one instead of through the graph. Next hands out a reference with each
// filter, which is released after its Stop; without a builder or an enumerator nothing happens.
void StopEveryFilter(DirectShow::nFilterGraph& graph)
{
    IGraphBuilder* builder = graph.GetGraphBuilder();
    IEnumFilters* filters = nullptr;
    if (!builder || FAILED(builder->EnumFilters(&filters)) || !filters)
        return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        filter->Stop();
        filter->Release();
    }
    filters->Release();
}

// Returns the function in use before, so a caller can put it back later; null restores the message
// box.
MuxBoxFunction SetMuxBoxFunction(MuxBoxFunction function)
{
    MuxBoxFunction previous = g_muxBox;
    g_muxBox = function ? function : MessageBoxMuxBox;
    return previous;
}

void ShowMuxBox(const char* text)
{
    g_muxBox(text);
}

// The graph pointer carries a reference that the caller must release. It is null for a null pin, a
// failed query or a filter that is in no graph.
IFilterGraph* GetGraphOfPin(IPin* pin)
{
    if (!pin)
        return nullptr;
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
        return nullptr;
    FILTER_INFO filterInfo = {};
    const HRESULT hr = info.pFilter->QueryFilterInfo(&filterInfo);
    // QueryPinInfo added a reference to the filter; it is dropped here on success and failure
    // alike, once the filter has been asked for its graph.
    info.pFilter->Release();
    return SUCCEEDED(hr) ? filterInfo.pGraph : nullptr;
}

// Asks the pin itself for seeking, not the graph, so the duration is known before anything is
// connected. An empty pin gives 0.
LONGLONG GetStreamDuration(DirectShow::iPin& pin)
{
    IPin* held = pin;
    if (!held)
        return 0;
    DirectShow::iMediaSeeking seeking(held);
    return seeking.GetDuration();
}

// False when the filter cannot be added or refuses the name; in the second case it stays in the
// graph.
bool AddStreamFileWriter(DirectShow::nFilterGraph& graph, DirectShow::nBaseFilter& writer, const char* fileName,
                         const char* name)
{
    if (!AddFilterByCLSID(graph, writer, CLSID_StreamFileWriter, name))
        return false;
    DirectShow::iFileSinkFilter sink(static_cast<IBaseFilter*>(writer));
    return sink.SetFileName(fileName, nullptr);
}

int BuildDemuxGraph(DirectShow::nFilterGraph& graph, const char* videoFile, const char* audioFile,
                    const char* sourceFile)
{
    DirectShow::NoThrowScope noThrow;
    DbgLog((LOG_TRACE, 1, "Mux: Adding Stream Source"));
    DirectShow::iBaseFilter source;
    DirectShow::iPin video, audio;
    if (!graph.AddSourceFilter(sourceFile, &source, &video, &audio, 2))
        return FailStep(0, "Could not find stream source", true);
    DbgLog((LOG_TRACE, 1, "Mux: Duration %I64d", GetStreamDuration(video)));

    DirectShow::nBaseFilter videoWriter;
    if (!AddStreamFileWriter(graph, videoWriter, videoFile))
        return FailStep(0, "Could not write video output", true);
    DirectShow::iPin videoInput = videoWriter.GetInputPin(0);

    DirectShow::nBaseFilter audioWriter;
    if (!AddStreamFileWriter(graph, audioWriter, audioFile))
        return FailStep(0, "Could not write audio output", true);
    DirectShow::iPin audioInput = audioWriter.GetInputPin(0);

    // Saved before connecting, so that a connection that fails can be looked at.
    graph.SaveGraphFile(L"DeMux.grf");
    if (!graph.ConnectPins(video, videoInput))
        return FailStep(0, "Could not connect video output", true);
    if (!graph.ConnectPins(audio, audioInput))
        return FailStep(0, "Could not connect audio output", true);

    // Saved under the same name again, now with both connections made.
    graph.SaveGraphFile(L"DeMux.grf");
    if (!graph.Run())
        return FailedRun(graph, "the demultiplex graph does not run");
    return 1;
}

// Video runs from the source through the sample grabber to the multiplexer's input 0, audio
// straight to input 1, and the multiplexer feeds the file writer.
int BuildMuxGraph(DirectShow::nFilterGraph& graph, int mode, const char* sourceFile, const char* outputFile)
{
    DirectShow::NoThrowScope noThrow;
    DbgLog((LOG_TRACE, 1, "Mux: Adding Stream Source"));
    DirectShow::iBaseFilter source;
    DirectShow::iPin video, audio;
    if (!graph.AddSourceFilter(sourceFile, &source, &video, &audio, 2))
        return FailStep(0, "no stream source", false);
    DbgLog((LOG_TRACE, 1, "Mux: Duration %I64d", GetStreamDuration(video)));

    DirectShow::nSampleGrabber grabber;
    if (!grabber.Create() || !graph.AddFilter(static_cast<DirectShow::iBaseFilter&>(grabber), "grab"))
        return FailStep(1, "the sample grabber was not added", false);
    DirectShow::iBaseFilter& grabberFilter = grabber;
    if (!graph.ConnectPins(video, grabberFilter.GetInputPin(0)))
        return FailStep(2, "the video does not connect to the sample grabber", false);
    // A null callback means the grabber calls nobody and just passes the video on.
    if (!static_cast<DirectShow::iSampleGrabber&>(grabber).SetCallback(nullptr, 0))
        return FailStep(3, "the sample grabber's callback was not set", false);
    DirectShow::iPin grabbedVideo = grabberFilter.GetOutputPin(0);
    if (!grabbedVideo.IsValid())
        return FailStep(4, "the sample grabber has no output pin", false);

    DirectShow::nBaseFilter muxer;
    // The online multiplexer is tried only when the offline one cannot be added.
    if (!AddFilterByCLSID(graph, muxer, CLSID_OfflineMuxer, "vexaPEG Offline Multiplexer/R") &&
        !AddFilterByCLSID(graph, muxer, CLSID_MpegMuxer, "vexaPEG Online Multiplexer/R"))
        return FailStep(5, "no program-stream multiplexer can be created", false);
    // Set before any pin is connected, so the connections below are made with the chosen standard
    // and rate in place.
    ConfigureMultiplexer(muxer, mode);

    DirectShow::nBaseFilter writer;
    if (!AddStreamFileWriter(graph, writer, outputFile))
        return FailStep(0, "the output writer was not added", false);
    if (!graph.ConnectFilters(muxer, writer, 0, 0))
        return FailStep(0, "the multiplexer does not connect to the writer", false);
    if (!graph.ConnectPins(grabbedVideo, muxer.GetInputPin(0)))
        return FailStep(0, "the video does not connect to the multiplexer", false);
    // Input 1 is asked for after input 0 is connected, which also suits a multiplexer that adds an
    // input pin each time one is taken.
    if (!graph.ConnectPins(audio, muxer.GetInputPin(1)))
        return FailStep(0, "the audio does not connect to the multiplexer", false);

    // Saved before running, so a graph that does not start can still be looked at.
    graph.SaveGraphFile(L"ReMux.grf");
    if (!graph.Run())
        return FailedRun(graph, "the multiplex graph does not run");
    return 1;
}

int RemuxFile(DirectShow::nFilterGraph& graph, int mode, const char* sourceFile, const char* outputFile)
{
    return BuildMuxGraph(graph, mode, sourceFile, outputFile);
}
