// kstArchiveTrack: one row of a disc project's track list: the video file
// (a multiplexed program stream or an elementary video stream), an optional
// separate audio file, their kinds, a title and the track editor's values.
// As a list row it shows five columns (A/V file, elementary video,
// elementary audio, title, length) with the shell icons of its files.
#pragma once

#include "AfxString.h"
#include "TrackEditOptions.h"
#include "iArchiveTrack.h"
#include "iDisplayItem.h"
#include "nFilePath.h"

class kstArchiveTrack : public iDisplayItem, public iArchiveTrack {
public:
    enum Column { ColumnAV = 0, ColumnVideo = 1, ColumnAudio = 2, ColumnTitle = 3, ColumnLength = 4 };

    kstArchiveTrack() = default;
    kstArchiveTrack(const kstArchiveTrack& other) : iDisplayItem(), iArchiveTrack() { *this = other; }
    kstArchiveTrack& operator=(const kstArchiveTrack& other);

    // iDisplayItem
    const char* GetText(int column) override;
    int GetNumber(int column) override;
    // The track editor on the video file, title and thumbnail time; OK takes
    // the title and thumbnail time back.
    void Edit(int column) override;

    // iArchiveTrack: a project track has no thumbnail and reports its files
    // only through its columns.
    const char* GetTitle() override { return ""; }
    iDib* GetThumbnail() override { return nullptr; }
    const char* GetInfoText(int) override { return ""; }
    int GetInfo(int) override { return 1; }

    nFilePath m_VideoFile;
    nFilePath m_AudioFile;
    bool m_bMultiplexed = true;
    int m_VideoKind = 0;
    int m_AudioKind = 0;
    CString m_Title;
    CString m_Length;
    TrackEditOptions m_Options;

private:
    CString m_Text;  // the column text handed out last
};
