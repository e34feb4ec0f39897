// The DVD shrink's requantisation: RequantFile is the callback the DVD
// library calls for each title's video elementary stream with a size
// factor. It runs one graph (source and MPEG-2 Splitter, sample grabber,
// requantiser, stream file writer) on the shrink job's worker thread and
// polls it, since that thread has no message loop; small files are copied.
//
//   ResetRequantEvents();                         // when a shrink job starts
//   int rc = RequantFile("C:\\t1.m2v", "C:\\t1.shrunk.m2v", 1.25);  // quality 80
//   RequantStopRequest().Set();                   // the user cancelled (any thread)
//
// Results: 0 done or copied, -1 the graph was not built and started ("qz_error.grf"
// is saved), -2 the graph ended with an error, -3 stopped, -9 a small file
// was not copied. Once a call of a job was stopped, every later call of
// that job returns -3 at once and writes nothing, until the next job resets
// the events. An output of a failed or stopped call is removed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "nEvent.h"
#include "nFilePath.h"
#include "nFilterGraph.h"
#include "nSampleGrabber.h"

// Inputs below this size are copied unchanged.
const LONGLONG REQUANT_MIN_SIZE = 204800;

// Who would hear of a requantisation's progress and end; nobody listens in
// this program, the job only passes on.
class iRequantObserver {
public:
    virtual void OnRequantTick(LONGLONG param1, LONGLONG param2) = 0;
    virtual void OnRequantEnd(const std::vector<std::string>& results) = 0;

protected:
    ~iRequantObserver() = default;
};

struct RequantRequest {
    RequantRequest();
    nFilePath m_Source;
    nFilePath m_Destination;
    DirectShow::iSampleGrabberCB* m_pGrabberCallback;
    bool m_bFlag1;
    bool m_bFlag2;
    int m_nQuality;  // percent of the input the output keeps
    iRequantObserver* m_pObserver;
};

class CRequantDVD : public DirectShow::iFilterGraphNotify, public DirectShow::iSampleGrabberCB {
public:
    enum State { STATE_IDLE = 0, STATE_ENCODING = 1, STATE_MUXING = 2 };
    static const char* const StateNames[3];

    CRequantDVD();
    virtual ~CRequantDVD();
    CRequantDVD(const CRequantDVD&) = delete;
    CRequantDVD& operator=(const CRequantDVD&) = delete;

    // Builds and runs the graph; true once it runs. Also true, without
    // building (the state stays idle), when an earlier call of the job was
    // stopped.
    bool Start(RequantRequest& request);
    // True only when every step worked.
    bool BuildGraph(RequantRequest& request);
    // Requests the stop, ends and releases the graph and marks the job stopped.
    void Abort();

    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override;
    void OnSample(double sampleTime, IMediaSample* sample) override;

    int GetState() const { return m_nState; }
    bool Failed() const { return m_bFailed; }
    DirectShow::nFilterGraph& GetGraph() { return m_Graph; }
    LONGLONG GetDuration() const { return m_llDuration; }
    LONGLONG GetBytesSeen() const { return m_llBytesSeen; }
    REFERENCE_TIME GetMediaTimeSeen() const { return m_rtMediaTimeSeen; }

private:
    void ReleaseGraph();

    DirectShow::nFilterGraph m_Graph;
    volatile LONG m_nState;
    bool m_bFailed;
    iRequantObserver* m_pNotify;
    std::vector<std::string> m_Results;
    // Written on the streaming thread (CountGrabbedSample), read by the job.
    bool m_bFirstSample;
    int64_t m_rtFirstSample;
    std::atomic<int64_t> m_llBytesSeen;
    std::atomic<int64_t> m_rtMediaTimeSeen;
    LONGLONG m_llDuration;
};

// The process-wide events of the shrink and title-copy jobs: the stop
// request (set when the user cancels) and stopped (set by an abort).
nEvent& RequantStopRequest();
nEvent& RequantStopped();
// Both reset: what a shrink or title-copy job does when it starts.
void ResetRequantEvents();

// The requantisation callback of the DVD shrink.
int RequantFile(const char* inputFile, const char* outputFile, double factor);
