// The MP4 multiplexer in Wine's filter graph: kit push sources deliver
// elementary streams cut at their frame boundaries, with the media types
// an encoder upstream would offer, into isomuxer and so into a file.
#pragma once

#include <FilterMP4Muxer.h>
#include <PushSource.h>

#include <string>
#include <vector>

struct IsoComScope {
    IsoComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~IsoComScope() { CoUninitialize(); }
};

enum class StreamCodec { H264, Mpeg4, Mpeg2, Aac, Mp2, Amr, Pcm };

// A stream file of the fixtures (H.264, MPEG-4 and MPEG-2 video and MP2 cut
// by the .idx file ffprobe wrote beside them, ADTS and AMR by their own
// frame headers, PCM in fixed pieces), timed frame by frame.
kit::PushSourceConfig LoadStream(const std::string& path, StreamCodec codec);
// The fixtures' files: isomuxer/NAME, and the AMR-NB file the media library tests leave.
std::string IsoFixture(const std::string& name);
std::string AmrFixture();
// Where the outputs go (isomuxer/out/NAME, as a Windows path).
std::string IsoOutput(const std::string& name);

struct MuxRun {
    HRESULT pause = S_OK;     // of the filter's start
    long endCode = 0;         // EC_COMPLETE, EC_ERRORABORT or 0 after the time-out
    HRESULT endError = S_OK;  // the abort's HRESULT
    int completions = 0;      // EC_COMPLETE events seen, a while after the end too
};

class IsoMuxGraph {
public:
    IsoMuxGraph() = default;
    ~IsoMuxGraph();
    IsoMuxGraph(const IsoMuxGraph&) = delete;
    IsoMuxGraph& operator=(const IsoMuxGraph&) = delete;

    // The registered filter by class id, or, with inProcess, the engine's
    // own object (so a test can reach its writer).
    HRESULT Create(bool inProcess = false);
    // Adds a source and connects it to "Video In" or "Audio In".
    HRESULT Connect(const kit::PushSourceConfig& config, bool video);
    IBaseFilter* Filter() const { return m_mux; }
    CFilterMP4Muxer* InProcess() const { return m_object; }
    IMP4Mux* Mux();
    HRESULT SetFileName(const std::string& path);
    // Pauses the graph: the sources deliver while nothing runs.
    HRESULT Pause();
    // Takes the events queued so far; returns how many were EC_COMPLETE.
    int TakeCompletions();
    // Runs until the end event, then stops the graph (which completes the file).
    MuxRun RunToEnd(DWORD timeoutMs = 60000);

private:
    IGraphBuilder* m_graph = nullptr;
    IBaseFilter* m_mux = nullptr;
    CFilterMP4Muxer* m_object = nullptr;
    IMP4Mux* m_imux = nullptr;
    std::vector<IBaseFilter*> m_sources;
};

// Runs one file through the graph: video and audio (either may be empty).
MuxRun MuxFiles(const std::string& out, int kind, const kit::PushSourceConfig* video,
                const kit::PushSourceConfig* audio, int avSync = 1);
