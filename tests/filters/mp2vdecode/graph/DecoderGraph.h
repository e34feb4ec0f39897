// Wine's File Source (Async.) -> the registered MPEG splitter -> the
// decoder filter -> a raw video sink, in Wine's filter graph manager,
// running without a clock.
#pragma once

#include <DShowBase.h>

#include <string>

#include "MPEG2Decoder.h"
#include "RawVideoSink.h"

struct DecoderGraphOptions {
    GUID subtype = MEDIASUBTYPE_YV12;  // the sink's only type
    bool registeredDecoder = false;    // by class id; else the filter linked in
    int threads = 1;                   // > 1: parallel slice decoding
    int deinterlace = -1;              // -1: the filter's setting
    bool roi = false;                  // SetROI(roiRect) before the output connects
    int32_t roiRect[5] = {};           // left, top, right, bottom, border
    bool subpicture = false;           // the splitter's "Subtitle" pin into "SubPicture"
    RawVideoSinkConfig sink;           // subtypes filled from subtype when empty
};

class DecoderGraph {
public:
    DecoderGraph() = default;
    ~DecoderGraph();
    DecoderGraph(const DecoderGraph&) = delete;
    DecoderGraph& operator=(const DecoderGraph&) = delete;

    // Builds the graph on a file; configure() may drive the decoder before
    // its output connects.
    HRESULT Open(const std::string& windowsPath, const DecoderGraphOptions& options,
                 const std::function<void(IBaseFilter*)>& configure = nullptr);
    // Runs until EC_COMPLETE; the graph's result code (E_ABORT on time-out).
    HRESULT Run(DWORD timeoutMs = 60000);
    void Release();

    IGraphBuilder* Graph() const { return graph_; }
    IBaseFilter* Decoder() const { return decoder_; }
    RawVideoSink* Sink() const { return sink_; }
    // Events the graph passed on while running, besides the completion.
    std::vector<std::pair<long, LONG_PTR>> events;

private:
    IGraphBuilder* graph_ = nullptr;
    IBaseFilter* source_ = nullptr;
    IBaseFilter* splitter_ = nullptr;
    IBaseFilter* decoder_ = nullptr;
    RawVideoSink* sink_ = nullptr;
};

// The first pin of a filter in a direction (and with a name), with a reference.
IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name = nullptr);
// Enables the first sub-picture stream of the splitter (its "Subtitle" pin
// starts on the entry that stands for none).
HRESULT EnableSubpictureStream(IBaseFilter* splitter);
// A subtype by its name ("YV12", "RGB32", ...); GUID_NULL for none.
GUID SubtypeByName(const std::string& name);
