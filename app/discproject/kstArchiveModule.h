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
    // The image builder of the current project type.
    bool ImageCreate();
    virtual bool VCDImageCreate();
    virtual bool DVDImageCreate();
    virtual bool DataImageCreate();
    // Burns the project's image (the request's image file, else the
    // module's image path, else the defaults' image) with the engine the
    // option "BurnEngine" picks: 0 the burn library, else the burn program.
    // True when the engine reported success; only then is the image deleted
    // (when "DeleteTempImages" is set).
    virtual bool Burn();
    // The burn library: true when its Show returned 0.
    virtual bool BurnWithDll();
    // The burn program VexaBurn.exe: true only when it started and exited 0.
    virtual bool BurnWithProgram();
    // Bytes of multiplexed data that fit on n units of unit KiB each.
    long long EstimateMuxedSize(int count, int unitKiB, int sectorPayload) const;

    nNotifyMap<nFilePath, const char*, kstArchiveTrack, kstArchiveTrack&> m_Tracks;
    nFilePath m_ImagePath;
    long long m_MediumSize = 0;
    bool m_bInitialized = false;
    iArchiveMenu* m_pMenu = nullptr;
    nArchiveTrackArray m_Request;
    int m_CustomSizeMB = 0;
    int m_SectorSize = 0;

private:
    // The request's image name, owned here once the request is gone.
    CString m_RequestImage;
};

extern kstArchiveModule g_ArchiveModule;

// The request of one medium (null: the project dialogs).
bool DoArchive(nArchiveTrackArray* request);
bool DoArchiveUdfImage(int value);

// Starts VexaBurn.exe from the program's folder with "<image>" burn and
// waits; its exit code, -1 when the program file is missing,
// kBurnProgramNotStarted when it could not be started.
const int kBurnProgramNotStarted = -2;
int RunBurnProgram(const char* imagePath);
// The burn mode and file the burn library gets for a project type: mode 2
// and the cue sheet (".bin" turned into ".cue") for VCD and SVCD, mode 0
// and the path unchanged otherwise.
int BurnModeOf(int projectType);
// "Burn.log" in the folder of the application's log file (the folder made
// when missing): where the burn library logs when asked to.
CString BurnLogPath();
CString BurnFileOf(int projectType, const char* imagePath);

// The DVD library's callbacks, driving the progress window and the log.
int ArchiveProgressCallback(int done, int total);
int ArchiveStepCallback(int step);
int ArchiveLogCallback(int type, const char* text);

// The VCD road's names and CD size: the cue and bin files of an image path,
// and the size code (0, 1 above 650 MiB of multiplexed data, 2 above 700).
void VcdImageNames(const char* imagePath, CString& cue, CString& bin);
int VcdCDSizeCode(const kstArchiveModule& module);
// The VCD image library's callbacks.
int WINAPI VcdProgressCallback(int done, int total);
int WINAPI VcdLogCallback(int type, const char* text);
