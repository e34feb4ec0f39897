// kstArchiveModule: the disc-project engine, one global object. It takes an
// archive request per medium from the conversion engine (DoArchive), makes
// the image the project type asks for (a VCD/SVCD cue/bin image, a DVD
// VIDEO_TS folder with its UDF/ISO image, a data image) and burns it in
// mode 2; without a request it runs the project dialogs.
//
//   nArchiveTrackArray request;           // tracks, menu, type, mode, image
//   bool done = DoArchive(&request);      // the request is not kept
//
// The module keeps nothing that the caller owns past the call: the
// request's tracks and menu are dropped and its image name is copied, so a
// later image or burn command works on the settings alone and never on
// released objects.
#pragma once

#include <string>
#include <vector>

#include "AfxWin.h"
#include "kstArchiveTrack.h"
#include "nArchiveTrackArray.h"
#include "nFilePath.h"
#include "nNotifyMap.h"

class iArchiveMenu;

class kstArchiveModule : public CCmdTarget {
    DECLARE_DYNCREATE(kstArchiveModule)

public:
    kstArchiveModule();
    ~kstArchiveModule() override;

    // The defaults, once: DVD, 700 MiB, custom size 20 MiB, 2048-byte
    // sectors, "image.bin" in the option folder "ImageDir".
    void InitDefaults();
    bool Archive(nArchiveTrackArray* request);
    bool ArchiveUdfImage(int value);
    // The image builder of the current project type; refuses an image that
    // would be written over one of the project's own files.
    bool ImageCreate();
    virtual bool VCDImageCreate();
    virtual bool DVDImageCreate();
    virtual bool DataImageCreate();
    // Burns the project's image (the request's image file, else the
    // module's image path, by the names the image writer gave it) with the
    // engine the option "BurnEngine" picks: 0 the burn library, else the
    // burn program. A missing image is an error naming it. True when the
    // engine reported success; only then are the image's files deleted
    // (when "DeleteTempImages" is set).
    virtual bool Burn();
    // The burn library: true when its Show returned 0.
    virtual bool BurnWithDll();
    // The burn program VexaBurn.exe: true only when it started and exited 0.
    virtual bool BurnWithProgram();

    // The project dialogs' commands and update requests (every id handled).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // One file by its kind (a video track, or the audio of the tracks of its
    // name); null asks the user for files.
    bool AddTracks(const char* path);
    // The project the dialogs show as the request: its tracks' files and
    // kinds, type, TV standard, start menu and image path; then its image
    // is made (false) or burned (true). The request's tracks and menu are
    // dropped again afterwards.
    bool ProjectCommand(bool burn);
    // Masters the mastering dialog's folder (or "DVDVolume" under
    // "ItemDir") into the image path; false when nothing was mastered.
    bool MasterDvdFolder();
    // The folder the mastering dialog masters: empty until the user sets
    // it, then the chosen folder.
    nFilePath m_VideoTsFolder;
    nFilePath DefaultDvdFolder() const;

    nNotifyMap<nFilePath, const char*, kstArchiveTrack, kstArchiveTrack&> m_Tracks;
    nFilePath m_ImagePath;
    long long m_MediumSize = 0;
    bool m_bInitialized = false;
    iArchiveMenu* m_pMenu = nullptr;
    nArchiveTrackArray m_Request;
    int m_CustomSizeMB = 0;
    int m_SectorSize = 0;

private:
    // The files of the request's tracks (video and audio).
    std::vector<std::string> RequestSources();
    // False, with the host's question answered no, when an image file of
    // the project exists and the user keeps it.
    bool ConfirmImageOverwrite(int projectType, const char* imagePath);
    // The request's image name, owned here once the request is gone.
    CString m_RequestImage;
};

extern kstArchiveModule g_ArchiveModule;

// The stream kind of a project file by its lower-cased extension (0: not
// supported); isAudio tells the audio kinds apart.
int ClassifyArchiveFile(CString path, bool* isAudio);
// The TV standard of an MPEG video file (elementary or multiplexed) by the
// frame rate of its first sequence header within the type probe's reach:
// 1 PAL (25 or 50 frames a second), 2 NTSC (the others), 0 none found.
int VideoTvStandard(const char* path);
// The bytes of multiplexed data that fit on a medium of count x unit x unit
// bytes of sectors carrying payload bytes each, less half a percent for the
// multiplexing overhead.
long long EstimateMuxedSize(long long count, long long unit, long long payload);

// The request of one medium (null: the project dialogs).
bool DoArchive(nArchiveTrackArray* request);
bool DoArchiveUdfImage(int value);

// Starts VexaBurn.exe from the program's folder with "<image>" burn and
// waits; its exit code, -1 when the program file is missing,
// kBurnProgramNotStarted when it could not be started.
const int kBurnProgramNotStarted = -2;
int RunBurnProgram(const char* imagePath);
// The burn mode and file the burn library gets for a project type: mode 2
// and the cue sheet the VCD writer made of the path (VcdImageNames) for VCD
// and SVCD, mode 0 and the path unchanged otherwise.
int BurnModeOf(int projectType);
// "Burn.log" in the folder of the application's log file (the folder made
// when missing): where the burn library logs when asked to.
CString BurnLogPath();
CString BurnFileOf(int projectType, const char* imagePath);

// The files an image at a path is written as: a VCD's or SVCD's cue sheet
// and bin file (VcdImageNames), else the path itself.
std::vector<std::string> ImageFilesOf(int projectType, const char* imagePath);
// True when no file of the image is one of the sources (files, or folders
// whose VIDEO_TS the image would be written into); else an error naming the
// image and false.
bool ImageSparesSources(int projectType, const char* imagePath, const std::vector<std::string>& sources);

// The DVD library's callbacks, driving the progress window and the log.
// The progress callback answers kArchiveStop once the window's Stop was
// pressed (else 0, also without a window); it moves the bar and handles the
// window's messages at most every kArchivePumpInterval milliseconds (and
// when a step reaches 100 %).
const int kArchiveStop = -1;
const unsigned kArchivePumpInterval = 100;
int ArchiveProgressCallback(int done, int total);
// True when the progress window's Stop ended the running job.
bool ArchiveStopped();
int ArchiveStepCallback(int step);
int ArchiveLogCallback(int type, const char* text);

// The DVD library's callbacks set into and cleared from a parameter record,
// and the mastering of its dvdFolder into its imageFile, whose failures (a
// result or an exception) both count as an error of string 5002.
struct DvdAuthorParams;
void SetArchiveCallbacks(DvdAuthorParams& params);
void ClearArchiveCallbacks(DvdAuthorParams& params);
bool MasterArchiveImage(DvdAuthorParams& params);

// The VCD road's names and CD size: the cue and bin files of an image path,
// and the size code (0, 1 above 650 MiB of multiplexed data, 2 above 700).
void VcdImageNames(const char* imagePath, CString& cue, CString& bin);
int VcdCDSizeCode(const kstArchiveModule& module);
// The VCD image library's callbacks.
int WINAPI VcdProgressCallback(int done, int total);
int WINAPI VcdLogCallback(int type, const char* text);
