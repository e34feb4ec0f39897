// nArchiveTrackArray: one archive request, the tracks of one medium and what
// to make of them. The conversion engine builds one per medium on its stack
// and hands it to DoArchive; the archive module keeps its own copy.
//
//   nArchiveTrackArray request;
//   request.m_Tracks.Add(&result);
//   request.m_ProjectType = 2; request.m_Mode = 1; request.m_ImageFile = "C:\\img.iso";
//   DoArchive(&request);
#pragma once

#include "nArray.h"

class iArchiveTrack;
class iArchiveMenu;

class nArchiveTrackArray {
public:
    enum ProjectType { VCD = 0, SVCD = 1, DVD = 2, DataCD = 3, DataDVD = 4 };
    enum Mode { ModeFile = 0, ModeImage = 1, ModeBurn = 2, ModeRaw = 3 };

    // Borrowed tracks in disc order; never freed by the request.
    nArray<iArchiveTrack*, iArchiveTrack*> m_Tracks;
    iArchiveMenu* m_pMenu = nullptr;  // borrowed
    long long m_MediumSize = 0;       // not taken over by assignment
    int m_ProjectType = 0;
    int m_TVStandard = 0;  // 1 PAL, 2 NTSC, 0 neither
    int m_Mode = 0;
    // Null: the archive module's own image path.
    const char* m_ImageFile = nullptr;
    bool m_bDvdFolder = false;  // master the first track's DVD folder directly

    // Empties the track list, appends the source's tracks and copies
    // everything but the medium size.
    nArchiveTrackArray& operator=(const nArchiveTrackArray& other);
};
