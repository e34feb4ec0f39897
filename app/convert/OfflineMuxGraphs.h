// The multiplex tool's graphs: demultiplexing a program stream into its
// video and audio elementary streams (two stream file writers), and
// multiplexing one program stream anew (through a sample grabber into a
// program-stream multiplexer configured through IMux, then one writer).
// Both build on the caller's graph, which the caller has created and wired
// to its event receiver, save it as a debug graph file and run it; they
// return at once and the end arrives as a graph event.
//
//   DirectShow::nFilterGraph graph;
//   graph.SetNotifyWindow(&tool, true);
//   if (!BuildDemuxGraph(graph, "C:\\out.m2v", "C:\\out.mpa", "C:\\in.mpg")) ...
//
// Every step that fails is written to the toolkit's log: the multiplex
// graph's step results (1 is both "the grabber was not added" and "runs")
// are not told apart by its callers.
#pragma once

#include <windows.h>

#include "nFilterGraph.h"

namespace DirectShow {
class iPin;
}

// Multiplex modes of the tool.
enum MuxMode { MUX_MODE_VCD = 0, MUX_MODE_SVCD = 1, MUX_MODE_DVD = 2, MUX_MODE_MPEG1 = 3, MUX_MODE_MPEG2 = 4 };

// Non-zero when the graph runs; 0 after a failed step (and its box).
int BuildDemuxGraph(DirectShow::nFilterGraph& graph, const char* videoFile, const char* audioFile,
                    const char* sourceFile);
// 1 when the graph runs, 0 when it does not or the source, the writer or a
// connection failed, 1 to 5 for the steps of the grabber and multiplexer.
int BuildMuxGraph(DirectShow::nFilterGraph& graph, int mode, const char* sourceFile, const char* outputFile);
// The multiplex tool's entry: BuildMuxGraph.
int RemuxFile(DirectShow::nFilterGraph& graph, int mode, const char* sourceFile, const char* outputFile);

// The graph that holds the pin's filter, as a reference the caller
// releases; null for a pin without filter or graph.
IFilterGraph* GetGraphOfPin(IPin* pin);
// The duration (100 ns) of the object the wrapper holds; 0 without seeking.
LONGLONG GetStreamDuration(DirectShow::iPin& pin);
// Creates the stream file writer under the name and gives it the file
// name; false when it cannot be created or takes no name.
bool AddStreamFileWriter(DirectShow::nFilterGraph& graph, DirectShow::nBaseFilter& writer, const char* fileName,
                         const char* name = "Tervalis File");
// A graph whose start failed can keep filters paused that were started
// before the failing one (Wine's does), and such a graph cannot be taken
// apart: every filter is stopped.
void StopEveryFilter(DirectShow::nFilterGraph& graph);

// The boxes of the graphs ("vexaMux", OK, no owner) go through one
// function, which tests and a shell without windows replace; the previous
// one is returned. Null restores the message box.
typedef void (*MuxBoxFunction)(const char* text);
MuxBoxFunction SetMuxBoxFunction(MuxBoxFunction function);
void ShowMuxBox(const char* text);
