// TrackEditOptions: the values the track editor edits for one track (its
// thumbnail frame, the used range, title, file, a bitmap thumbnail) and the
// record in which they travel between a track and the editor.
#pragma once

#include "AfxString.h"
#include "iArchive.h"
#include "iDib.h"

class CDVDSource;

struct TrackEditOptions : public iArchiveItem {
    long long thumbTime = 0;  // 100 ns units
    long long startPos = 0;
    long long stopPos = 0;
    CString title;
    CString file;
    CString thumbFilename;
    bool useBitmap = false;
    iDib* thumbnail = nullptr;        // not owned
    CDVDSource* dvdSource = nullptr;  // borrowed
    double frameRate = 0;             // of the track's video, 0 unknown; not stored

    TrackEditOptions() = default;
    TrackEditOptions(const TrackEditOptions& other) : iArchiveItem() { *this = other; }
    // Copies the values; the two pointers are copied, not their objects.
    TrackEditOptions& operator=(const TrackEditOptions& other);
    // The three times, the three texts, the bitmap flag, then the
    // thumbnail's own form when there is one.
    void Serialize(iArchive* archive) override;
    virtual ~TrackEditOptions() = default;
};
