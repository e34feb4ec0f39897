/*
 * Probes, copies, stores and shows the data of a clip. ProbeMedia reads the file named by m_File,
 * so that path must be set before the call. It tries a plain detector, then one that exposes pins,
 * and finally falls back to a default frame rate. The size, rate and program flag it leaves behind
 * are what assignment copies and Serialize passes to the archive.
 */
#include "kstClip.h"

#include <shlwapi.h>

#include <cstdio>

#include "MediaTimeFormat.h"
#include "WrappersFilter.h"
#include "nLogger.h"
#include "nMediaDet.h"
#include "nMediaDetEx.h"
#include "nMediaType.h"
#include "snipwise/MpegProbe.h"

kstClip::kstClip()
    : m_pStart(&m_Times.m_Start),
      m_pStop(&m_Times.m_Stop),
      m_nSourceIndex(0),
      m_Size{0, 0},
      m_dFramesPerSecond(0.0),
      m_bMpegProgram(0)
{
}

// The default constructor runs first because it aims m_pStart and m_pStop at this clip's own
// times, which the assignment does not do.
kstClip::kstClip(const kstClip& other) : kstClip()
{
    *this = other;
}

kstClip& kstClip::operator=(const kstClip& other)
{
    if (this == &other)
        return *this;
    // m_pStart and m_pStop are not assigned: they must keep pointing into this clip's m_Times, or
    // a change made through them would move the other clip's marks.
    m_File = other.m_File;
    m_Times = other.m_Times;
    m_Size = other.m_Size;
    m_dFramesPerSecond = other.m_dFramesPerSecond;
    m_nSourceIndex = other.m_nSourceIndex;
    m_bMpegProgram = other.m_bMpegProgram;
    return *this;
}

kstClip::~kstClip() = default;

const char* kstClip::GetText(int column)
{
    // One buffer for every clip: the list copies the text at once.
    static char text[400];
    switch (column) {
    case 0:
        std::snprintf(text, sizeof(text), "%s #%d", PathFindFileNameA(m_File), static_cast<int>(m_nSourceIndex));
        return text;
    case 1: return FormatMediaTime(m_Times.m_Start);
    case 2: return FormatMediaTime(m_Times.m_Stop);
    }
    return "";
}

bool kstClip::GetProperty(DisplayProperty* property, int)
{
    if (!property)
        return false;
    // The caller gets a pointer into the clip, not a copy, so it is valid only while the clip
    // lives.
    property->pValue = &m_Size;
    property->nType = DISPPROP_MAX_SIZE;
    return true;
}

void kstClip::Serialize(iArchive* archive)
{
    archive->SerializeItem("FileName", &m_File);
    SerializeBinary(archive, "ImageSize", m_Size);
    SerializeBinary(archive, "FPS", m_dFramesPerSecond);
    SerializeBinary(archive, "MediaTimes", m_Times);
    SerializeBinary(archive, "SourceIndex", m_nSourceIndex);
    SerializeBinary(archive, "isMpegProgram", m_bMpegProgram);
}

void kstClip::ProbeMedia()
{
    {
        // The inner scope destroys this detector before the second one opens the same file.
        DES::nMediaDet detector;
        if (detector.Open(m_File)) {
            m_dFramesPerSecond = detector.GetFrameRate();
            m_Size = detector.GetImageSize();
        }
    }
    // One zero side is enough: 720 x 0 also goes to the second detector.
    if (m_Size.cx == 0 || m_Size.cy == 0) {
        if (g_Logger)
            g_Logger->Warning("Image size 0? Trying other method");
        DES::nMediaDetEx detector;
        DirectShow::iPin video, audio;
        // Only a pin the detector really holds: a wrapper left with just its
        // owner would query an object of a graph that may already be gone.
        if (detector.Open(m_File, nullptr, &video, &audio) && video.GetHeld()) {
            DirectShow::nMediaType type = video.GetPreferredMediaType(false);
            if (!type.IsEmpty() && type.majortype == MEDIATYPE_Video) {
                // Replaces the rate from the first detector as well, even if that one was usable.
                m_dFramesPerSecond = type.GetFrameRate();
                m_Size = type.GetImageSize();
                if (g_Logger)
                    g_Logger->Warning("Image size %d x %d, %f fps", static_cast<int>(m_Size.cx),
                                      static_cast<int>(m_Size.cy), m_dFramesPerSecond);
            }
        }
        // The pins go before the graph: a parser may free its pins when the
        // graph is taken apart, whatever references are left.
        video.Release();
        audio.Release();
        detector.Close();
    }
    // A rate of 0 or 0.5 becomes 25, while 23.976 stays.
    if (m_dFramesPerSecond < 1.0) {
        if (g_Logger)
            g_Logger->Warning("FPS 0? Setting default. 25");
        m_dFramesPerSecond = 25.0;
    }
    m_bMpegProgram = qorvIsMpegProgram(m_File) ? 1 : 0;
}
