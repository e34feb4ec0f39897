// SplitRenderJob: one piece of an AVI output cut into pieces. The piece is a
// time range of one source file, placed on a timeline of its own and
// rendered through the smart render engine, which hands the source's video
// packets on without decoding them; the AVI profile's compression section
// writes them with the audio compressed into the piece's file.
//
//   SplitRenderJob job;
//   job.SetAudioCompressor(avi.m_AudioCompressor);
//   job.SetSourceFile("C:\\movie.avi");
//   job.SetOutputFile("C:\\movie.avi_split_2.avi");
//   job.SetNotifyReceiver(profile);       // the render graph's events
//   if (job.BuildGraph(0, piece, piece, 2 * piece) != 0) ... not rendered ...
//
// BuildGraph blocks until the piece's graph has ended. Only a graph that
// completed counts; the file of a failed piece is deleted.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <qedit.h>

#include "AfxString.h"
#include "dsuAVICompressProfile.h"
#include "dsuVideoCompressor.h"
#include "nAMTimeline.h"
#include "nFilterGraph.h"

class SplitRenderJob {
public:
    SplitRenderJob();
    ~SplitRenderJob();
    SplitRenderJob(const SplitRenderJob&) = delete;
    SplitRenderJob& operator=(const SplitRenderJob&) = delete;

    // The copy makes the compressor anew by its name, with the same format.
    void SetAudioCompressor(const dsuAudioCompressor& compressor);
    void SetSourceFile(const char* path);
    void SetOutputFile(const char* path);
    // Receives the render graph's events while the piece renders.
    void SetNotifyReceiver(DirectShow::iFilterGraphNotify* receiver);

    // Renders media range mediaStart..mediaStop of the source at timeline
    // range timelineStart..timelineStop (100 ns): 0 when the graph
    // completed, 1 otherwise (the reason in the application log).
    int BuildGraph(REFERENCE_TIME timelineStart, REFERENCE_TIME timelineStop, REFERENCE_TIME mediaStart,
                   REFERENCE_TIME mediaStop);

private:
    // Logs why the piece is not rendered; writing: the writer had its file.
    int Fail(const char* reason, bool writing = false);
    // Runs the graph and pumps its notify window until it ends; the code it
    // ended with (EC_COMPLETE, EC_ERRORABORT, ...), 0 when it could not run.
    long RunToEnd();
    void ReleaseGraph();

    IGraphBuilder* m_pGraph;          // the engine's graph
    IAMTimeline* m_pTimelineObj;      // m_Timeline's, not owned
    IRenderEngine* m_pRenderEngine;   // owned
    ICaptureGraphBuilder2* m_pBuilder;  // owned
    IMediaControl* m_pMediaControl;   // owned while the graph runs
    CString m_strSource;
    CString m_strOutput;
    dsuAVICompressProfile m_Profile;
    dsuAudioCompressor m_AudioCompressor;
    DES::nAMTimeline m_Timeline;
    DES::nAMTimelineTrack m_VideoTrack;
    DES::nAMTimelineTrack m_AudioTrack;
    DES::nAMTimelineGroup m_VideoGroup;
    DES::nAMTimelineGroup m_AudioGroup;
    DirectShow::iFilterGraphNotify* m_pNotify;  // not owned
};
