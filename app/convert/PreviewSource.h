// PreviewSource: the conversion request record. The convert module, the
// timeline and the preview dialog fill one per job and hand it to
// kstCompressProfile::Convert, which copies the option fields into the
// profile, builds the track's conversion graph and (unless build-only) runs
// it. The field order and widths are shared by every user of the record.
//
//   PreviewSource request;
//   request.m_bFirstTrack = true;
//   request.m_pNotify = this;                        // progress, completion
//   request.m_SourcePath = track.video.file;
//   request.m_OutputPath = track.GetDestinationFileName();
//   request.m_nCropLeftRight = track.crop_left_right;
//   profile.Convert(&request);                       // request.m_pGraph: the graph used
//
// A request that brings a valid video pin brings its own source: the
// compress section is built behind its two pins in the request's graph.
#pragma once

#include <cstdint>

#include "CDVDSource.h"
#include "WrappersFilter.h"
#include "kstCompressProfile.h"
#include "nFilePath.h"
#include "nFilterGraph.h"
#include "nSampleGrabber.h"

class TrackEditOptions;

struct PreviewSource {
    bool m_bFirstTrack = false;  // first track of a run, or a preview
    DirectShow::iPin m_VideoPin;
    DirectShow::iPin m_AudioPin;
    kstCompressProfile::Notify* m_pNotify = nullptr;
    // Null: the profile's own graph; Convert writes back the graph it used.
    DirectShow::nFilterGraph* m_pGraph = nullptr;
    nFilePath m_SourcePath;
    nFilePath m_OutputPath;
    // The track's separate audio file; the source when m_SourcePath is empty.
    nFilePath m_SecondPath;
    // Handed unchanged to the format builders.
    int32_t m_nPassThrough1 = 2;
    int32_t m_nPassThrough2 = 0;
    CDVDSource m_DvdSource;
    int32_t m_nRequestMode = 0;  // 0 ordinary, 1 a DVD title's extracted audio
    bool m_bEncodeAudioExtra = false;
    DirectShow::iSampleGrabberCB* m_pGrabberCallback = nullptr;  // written by Convert
    bool m_bDeleteTempFiles = true;
    bool m_bOverwriteFiles = true;
    TrackEditOptions* m_pEditOptions = nullptr;
    int32_t m_nPass = 0;   // 0 single or first pass, 1 second pass
    int64_t m_Length = 0;  // 100 ns
    bool m_bBuildOnly = false;
    int32_t m_nCropLeftRight = 0;
    int32_t m_nCropTopBottom = 0;
    int32_t m_nSplitter = 0;  // the option "MPEGSplitter"
    // Target video bit rate x 100 / source video bit rate; 0: no requantising.
    int32_t m_nRequantPercent = 0;
    int32_t m_nReserved1 = 0;
    int32_t m_nReserved2 = 0;
    int32_t m_nAviBuilderValue = 2;  // the third value handed to the AVI builder
};
