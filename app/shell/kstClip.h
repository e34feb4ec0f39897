// kstClip: one clip of the timeline: a marked range of a media file, with
// the picture size and frame rate found when it was added, its number
// among the clips of the same file and whether the file is an MPEG program
// stream (which lossless cutting needs). A row of the cut list.
#pragma once

#include <cstdint>

#include "WrappersTimeline.h"
#include "iDisplayItem.h"
#include "nAMTimeline.h"
#include "nFilePath.h"

class kstClip : public iDisplayItem {
public:
    kstClip();
    kstClip(const kstClip& other);
    // Copies the file, times, size, rate, source index and program flag;
    // the render's source objects stay with each clip.
    kstClip& operator=(const kstClip& other);
    ~kstClip() override;

    // "<name> #<index>", the start and the stop as time texts.
    const char* GetText(int column) override;
    // Every property: the picture size, combined component-wise maximum.
    bool GetProperty(DisplayProperty* property, int propertyId) override;
    void Serialize(iArchive* archive) override;

    // Frame rate, picture size (with a second look through the grabbing
    // detector when the plain one has none) and the program-stream flag.
    void ProbeMedia();

    LONGLONG* m_pStart;  // at m_Times.m_Start
    LONGLONG* m_pStop;   // at m_Times.m_Stop
    int32_t m_nSourceIndex;
    nFilePath m_File;
    DES::MediaTimes m_Times;
    SIZE m_Size;
    double m_dFramesPerSecond;
    int32_t m_bMpegProgram;
    DES::nAMTimelineSrc m_VideoSource;
    DES::nAMTimelineSrc m_AudioSource;
};
