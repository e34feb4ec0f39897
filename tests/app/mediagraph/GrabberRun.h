// A grabbing graph for the sample-grabber tests and the bitmap producer:
// a file's video through the toolkit's source section into the platform's
// sample grabber (set to a media type) and a null renderer, run without a
// clock to its end.
#pragma once

#include "nFilterGraph.h"
#include "nBaseFilter.h"
#include "nSampleGrabber.h"

#include <set>

// Counts buffer callbacks and the threads they arrive on.
class BufferRecorder : public DirectShow::iSampleGrabberCB {
public:
    void OnBuffer(double time, BYTE* buffer, long length) override;
    volatile LONG buffers = 0;
    long lastLength = 0;
    std::set<DWORD> threads;
};

struct GrabberRun {
    DirectShow::nFilterGraph graph;
    DirectShow::nSampleGrabber grabber;
    DirectShow::nBaseFilter renderer;
    BufferRecorder recorder;
    long completion = 0;  // the event code that ended the run

    // Builds the graph on the file's video (audio when audio is set) with
    // the grabber set to major type and subtype; false when a step fails.
    bool Build(const char* file, const GUID& major, const GUID& subtype, bool audio = false);
    // Runs to the end (EC_COMPLETE within the time-out) and stops.
    bool RunToEnd(DWORD timeoutMs = 10000);
};
