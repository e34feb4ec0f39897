// What a render engine delivers for one timeline group, read from the
// timeline when the front end is connected: the output type and rate, and
// per track the sources in start order with their readers opened.
#pragma once

#include "ClipReader.h"
#include "PacketReader.h"
#include "TimelineNode.h"

#include <DShowBase.h>

#include <memory>
#include <string>
#include <vector>

// Bytes of an uncompressed bottom-up or top-down picture, rows padded to 4.
inline LONG ImageSize(const BITMAPINFOHEADER& bmi)
{
    const LONG stride = ((bmi.biWidth * bmi.biBitCount + 31) / 8) & ~3L;
    return stride * (bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight);
}

struct ClipPlan {
    REFERENCE_TIME start = 0, stop = 0;            // on the timeline
    REFERENCE_TIME mediaStart = 0, mediaStop = 0;  // in the file
    std::wstring file;
    int stretchMode = 0;
    std::unique_ptr<ClipReader> reader;
    std::unique_ptr<PacketReader> packets;  // smart recompression: the source's own samples

    // The media time shown at timeline time t inside the clip.
    REFERENCE_TIME MediaAt(REFERENCE_TIME t) const;
    // Media time per timeline time (1 when both ranges are as long).
    double Speed() const;
};

struct GroupPlan {
    CMediaType type;
    bool video = false;
    bool smart = false;  // delivers the sources' compressed samples
    double fps = 25.0;
    REFERENCE_TIME duration = 0;  // the whole timeline's
    std::vector<std::vector<ClipPlan>> tracks;

    // Reads the group; false with the reason in error (naming the file)
    // when a source cannot be opened or lacks the group's stream.
    // With smart set, a video group with a recompress type reads each
    // source's packets, and a source not in that type fails.
    bool Build(TimelineNode* group, REFERENCE_TIME timelineDuration, bool smart, std::string& error);
    // The clip of the highest-priority track covering t, null in a gap.
    ClipPlan* ClipAt(REFERENCE_TIME t);
    // The first clip starting after t on any track (end of a gap), null when none.
    const ClipPlan* NextClipAfter(REFERENCE_TIME t) const;
};

// Completes the group's type: without one, RGB24 320 x 240 video or 16-bit
// stereo PCM at 44.1 kHz; then the picture size, frame time and sample
// size that follow from it.
void CompleteGroupType(GroupPlan& plan);
