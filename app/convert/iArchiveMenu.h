// iArchiveMenu: a disc's start menu as its owners see it (the disc-project
// module and the convert module each make one with kstArchiveMenu::Create).
#pragma once

#include "iArchive.h"
#include "nArray.h"

class iThumbSource;
class iArchiveTrack;
class CDVDSource;
class nFilePath;
class CString;

typedef nArray<iThumbSource*, iThumbSource*> ThumbSourceArray;
typedef nArray<iArchiveTrack*, iArchiveTrack*> ArchiveTrackArray;
typedef nArray<CDVDSource*, CDVDSource*> DvdSourceArray;
typedef nArray<nFilePath*, nFilePath*> FilePathArray;
typedef nArray<CString*, CString*> TitleArray;

class iArchiveMenu : public iArchiveItem {
public:
    // Serialize (iArchiveItem): type, TV standard, background and labels.
    // Takes the sources (and, where given, the parallel DVD sources, source
    // paths and title strings, all borrowed) and runs the preview dialog;
    // true when it ended with OK.
    virtual bool Edit(const ThumbSourceArray* sources, const DvdSourceArray* dvdSources,
                      const FilePathArray* sourcePaths, int projectType, int tvStandard, const TitleArray* titles) = 0;
    // Renders the menu of these tracks and writes its file; true on success.
    virtual bool Create(const ArchiveTrackArray* tracks, int projectType, int tvStandard) = 0;
    // The MPEG still (".m2v") of a DVD project, else its program stream.
    virtual const char* GetMenuFile() = 0;
    // Deletes the files the last Create wrote (a run's temporary files).
    virtual void RemoveMenuFiles() = 0;
    // Deletes the menu.
    virtual void Destroy() = 0;

protected:
    ~iArchiveMenu() = default;
};
