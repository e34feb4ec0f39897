// kstConvertTrack: one entry of the convert list: a media file or a DVD
// title, what is known of its video and audio streams, its length, where
// its output goes and how big the output is expected to be. The convert
// module keeps the tracks in its list (the rows of the list view), the
// track loop converts them, and the disc projects read finished ones
// through the track interface.
//
//   kstConvertTrack track;
//   if (track.SetSource("C:\\clip.avi", nullptr, true))   // reads the file
//       list.SetAt(kstListEntry("C:\\clip.avi", 0), track);
//   track.GetDestinationFileName();   // MovieDir\DVD\clip.mpg for DVD
#pragma once

#include <cstdint>

#include "AfxCmdTarget.h"
#include "AfxString.h"
#include "CDVDSource.h"
#include "TrackEditOptions.h"
#include "iArchiveTrack.h"
#include "iDisplayItem.h"
#include "nDib.h"
#include "nFilePath.h"
#include "nMediaType.h"

class kstCompressProfile;

class kstConvertTrack : public iArchiveTrack, public iDisplayItem, public CCmdTarget {
public:
    // Stream modes, as the stream-copy decision gives them.
    enum { ModeEncode = 1, ModeCopy = 2, ModeRequant = 4, ModeShrink = 8 };
    // List properties the track answers.
    enum { PropertyLength = 3, PropertySize = 5, PropertyVideoSize = 10 };

    class Stream : public iArchiveItem {
    public:
        void Serialize(iArchive* archive) override;
        virtual ~Stream() = default;

        nFilePath file;  // audio: empty when it comes from the video's file
        int32_t bitrate = 0;      // bit/s, 0 when the source gives none
        int32_t bitrate_avg = 0;  // bit/s
        int32_t mode = ModeEncode;
        int32_t kind = 0;  // video: the DVD track kind; audio: 1 MPEG, 2 other DVD audio, 3 AC-3
        bool vbr = false;
        double fps = 0.0;
        DirectShow::nMediaType type;  // empty when the stream is absent
        int64_t size = 0;
    };

    kstConvertTrack();
    kstConvertTrack(const kstConvertTrack& other);
    // The stored values (names, streams, length, DVD source, options,
    // title, thumbnail pixels, volume, drive flags, copy number, crops);
    // start and conversion times, pass state and estimates stay.
    kstConvertTrack& operator=(const kstConvertTrack& other);
    ~kstConvertTrack() override;

    // ---- source (reads the file or the DVD title) --------------------------------
    bool SetSource(const char* path, const char* secondPath, bool makeThumbnail);

    // ---- output ------------------------------------------------------------------------
    CString GetDestinationFolder() const;
    CString GetDestinationFileName() const;
    // Stream modes and estimated sizes from the convert list's profile;
    // true when an output is expected. The profile's own run-time state
    // stays as it was.
    bool UpdateData(int argument);
    void RebuildListThumbnail();
    // The track editor on this track; true when it changed something.
    bool EditTrack();

    // ---- iThumbSource / iArchiveTrack ---------------------------------------------------
    const char* GetTitle() override { return title; }
    iDib* GetThumbnail() override { return thumbnail; }
    const char* GetInfoText(int which) override;
    int GetInfo(int which) override;

    // ---- iDisplayItem ---------------------------------------------------------------------
    void Serialize(iArchive* archive) override;
    const char* GetText(int column) override { return GetDisplayText(column); }
    const char* GetDisplayText(int column);
    void Edit(int) override {}
    bool Draw(DrawItemRecord* record) override;
    bool OnMouse(MouseItemRecord* record) override;
    // The two text lines of a cell: the upper one ends half the cell's
    // height above its bottom, 3 pixels in from either side.
    static void GetCellRects(const RECT& cell, RECT& upper, RECT& lower);
    // The row's context menu (the caller destroys it).
    HMENU BuildContextMenu();
    bool GetProperty(DisplayProperty* property, int propertyId) override;
    bool Update(int value) override { return UpdateData(value); }

    // ---- the track's settings controls -----------------------------------------------------
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    bool IsDvdTrack() const { return m_DVDSource.isDVDSource; }
    double LengthSeconds() const { return length / 10000000.0; }

    // ---- fields ------------------------------------------------------------------------------
    CString title;
    Stream video;
    Stream audio;
    int32_t imgSize[2] = {0, 0};
    int64_t startTime = 0;        // 100 ns, within the list
    int64_t conversionStart = 0;  // FILETIME of the conversion start
    bool passState = false;
    bool isOnRemovableMedia = false;
    bool isOnNetwork = false;
    uint32_t volumeId = 0;
    CString volumeName;
    int32_t crop_left_right = 0;
    int32_t crop_top_bottom = 0;
    CString destName;
    CString destFolder;
    int64_t estimatedSize = 0;
    int64_t estimatedVideoSize = 0;
    bool useDefaultFolder = true;
    int64_t length = 0;  // 100 ns
    TrackEditOptions options;
    CDVDSource m_DVDSource;
    nDib* thumbnail;
    nDib* listThumbnail = nullptr;
    int32_t entry = 0;

private:
    // Properties hand out pointers into the track.
    double m_PropertyLength = 0.0;
    CString m_Text;
};

// The profile the tracks compute against (the convert module's); the
// module installs its own, tests may install another.
kstCompressProfile* GetTrackProfile();
void SetTrackProfile(kstCompressProfile* profile);
// The folder text with a backslash at its end (a slash counts as one).
CString WithBackslash(CString text);
// The short byte-size text of the shell ("1.50 MB").
CString FormatByteSize(int64_t bytes);
