// The program options the conversion engine reads while it builds a graph.
// The shell copies them from its options object before a run (the engine
// sits below the shell and cannot reach that object); tests set them
// directly.
#pragma once

#include "AfxString.h"

struct ConvertOptions {
    CString TempDir;            // "TempDir": folder of the DVD list files
    CString ItemDir;            // "ItemDir": root of the DVD jobs' "RequantDVD" and "SplitDVD" folders
    int DshowMux = 0;           // "DshowMux": 0 elementary streams, 2 the plain multiplexer, else the offline one
    int TimestampCreation = 0;  // "TimestampCreation": the offline multiplexer's DVD stamp mode
};

extern ConvertOptions g_ConvertOptions;
// "DshowMux" as the last compress section took it; the completion reads it.
extern int g_DshowMux;
// Set by the timeline while it exports its project through an output
// profile: the preprocessing chain then adds no resizer.
extern int g_bTimelineExport;
