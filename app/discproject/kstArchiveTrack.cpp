/*
 * Implements a track row: copying its data, turning it into column texts and icon indexes, and
 * passing its editable values through the host's track editor. The multiplexed flag decides
 * whether the video file shows in the A/V or the elementary video column; the other column gets a
 * dash and icon -1.
 */
#include "kstArchiveTrack.h"

#include "DiscProjectHost.h"

kstArchiveTrack& kstArchiveTrack::operator=(const kstArchiveTrack& other)
{
    if (this == &other)
        return *this;
    // m_Text is left out of the copy, as it only buffers the text handed out last.
    m_VideoFile = other.m_VideoFile;
    m_AudioFile = other.m_AudioFile;
    m_bMultiplexed = other.m_bMultiplexed;
    m_VideoKind = other.m_VideoKind;
    m_AudioKind = other.m_AudioKind;
    m_Title = other.m_Title;
    m_Length = other.m_Length;
    m_Options = other.m_Options;
    return *this;
}

const char* kstArchiveTrack::GetText(int column)
{
    // File names and dashes are returned through m_Text, so a later call for such a column
    // replaces the text behind an earlier pointer.
    switch (column) {
    case ColumnAV:
        m_Text = m_bMultiplexed ? m_VideoFile.Name : "-";
        break;
    case ColumnVideo:
        m_Text = m_bMultiplexed ? "-" : m_VideoFile.Name;
        break;
    case ColumnAudio:
        m_Text = m_AudioFile.IsEmpty() ? "-" : m_AudioFile.Name;
        break;
    case ColumnTitle:
        return m_Title;
    case ColumnLength:
        return m_Length;
    default:
        return "";
    }
    return m_Text;
}

int kstArchiveTrack::GetNumber(int column)
{
    switch (column) {
    case ColumnAV:
        return m_bMultiplexed ? m_VideoFile.GetIconIndex() : -1;
    case ColumnVideo:
        return m_bMultiplexed ? -1 : m_VideoFile.GetIconIndex();
    case ColumnAudio:
        return m_AudioFile.GetIconIndex();
    default:
        return -1;
    }
}

void kstArchiveTrack::Edit(int)
{
    TrackEditOptions options;
    options.file = m_VideoFile.GetPath();
    options.title = m_Title;
    options.thumbTime = m_Options.thumbTime;
    if (!GetDiscProjectHost().EditTrack(options))
        return;
    m_Options.thumbTime = options.thumbTime;
    m_Title = options.title;
}
