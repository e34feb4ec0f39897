/*
 * Carries out archive requests: by its mode a request makes an image, makes and burns one, or does
 * nothing but leave its settings in the module. ImageCreate first makes sure that no source would
 * be overwritten and that the titles share a TV standard, then passes on to the image maker for
 * the project type. The callbacks further down feed the progress dialog and the log, and carry the
 * user's Stop back as a return value. The entry points work on the single g_ArchiveModule, so
 * settings last from one call to the next.
 */
#include "kstArchiveModule.h"

#include <cmath>
#include <cstdio>

#include "mpegcore/VideoSequence.h"
#include "snipwise/MpegProbe.h"

#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "FileHelpers.h"
#include "ProcessUtilities.h"
#include "DebugTrace.h"
#include "dlgArchiveProgress.h"
#include "dlgArchiveProject.h"
#include "dlgArchiveTracks.h"
#include "dlgUdfImage.h"
#include "iArchiveMenu.h"
#include "iArchiveTrack.h"
#include "kstArchiveMenu.h"
#include "nLogger.h"

IMPLEMENT_DYNCREATE(kstArchiveModule, CCmdTarget)

kstArchiveModule g_ArchiveModule;

kstArchiveModule::kstArchiveModule() : m_Tracks(10)
{
    // Create can return null, so the destructor tests the pointer before Destroy, by which the
    // menu deletes itself.
    m_pMenu = kstArchiveMenu::Create();
}

kstArchiveModule::~kstArchiveModule()
{
    if (m_pMenu)
        m_pMenu->Destroy();
    m_pMenu = nullptr;
}

// Both entry points call this each time, and the flag keeps later calls from resetting what the
// user has changed. It is no part of the constructor, which runs for the global module before the
// program starts and so before the host can be relied on for its image folder.
void kstArchiveModule::InitDefaults()
{
    if (m_bInitialized)
        return;
    m_Request.m_ProjectType = nArchiveTrackArray::DVD;
    // 700 * 1024 * 1024 bytes.
    m_MediumSize = 734003200LL;
    m_CustomSizeMB = 20;
    m_SectorSize = 2048;
    m_ImagePath = nFilePath(GetDiscProjectHost().GetImageDir()).Combine("image.bin");
    m_bInitialized = true;
}

// Without a request the dialogs run, and the answer is true even when the user cancels. A
// request's tracks and menu are used only during the call.
bool kstArchiveModule::Archive(nArchiveTrackArray* request)
{
    if (!request) {
        dlgArchiveProject project;
        if (project.DoModal(IDD_ARCHIVE_PROJECT, this) == IDOK) {
            dlgArchiveTracks tracks(*this);
            tracks.DoModal();
        }
        return true;
    }
    m_Request = *request;
    bool result = true;
    switch (m_Request.m_Mode) {
    case nArchiveTrackArray::ModeFile:
        DbgLog((LOG_TRACE, 1, "DoArchive Mode 0 - File"));
        break;
    case nArchiveTrackArray::ModeImage:
        DbgLog((LOG_TRACE, 1, "DoArchive Mode 1 - Image"));
        result = ImageCreate();
        break;
    case nArchiveTrackArray::ModeBurn:
        DbgLog((LOG_TRACE, 1, "DoArchive Mode 2 - Burn"));
        // Burning starts only when the image was made.
        result = ImageCreate() && Burn();
        break;
    case nArchiveTrackArray::ModeRaw:
        DbgLog((LOG_TRACE, 1, "DoArchive Mode 3 - Raw"));
        break;
    default:
        break;
    }
    // The caller frees its tracks and image name when this returns: keep
    // the settings, an own copy of the image name and nothing borrowed.
    m_RequestImage = m_Request.m_ImageFile ? m_Request.m_ImageFile : "";
    // The pointer leads into m_RequestImage, so that string must stay unchanged while the request
    // uses it. An empty name becomes null, which makes ImageCreate fall back to m_ImagePath.
    m_Request.m_ImageFile = m_RequestImage.IsEmpty() ? nullptr : static_cast<const char*>(m_RequestImage);
    m_Request.m_Tracks.RemoveAll();
    m_Request.m_pMenu = nullptr;
    return result;
}

bool kstArchiveModule::ArchiveUdfImage(int value)
{
    // Any value other than 0 opens nothing and still counts as success.
    if (value != 0)
        return true;
    dlgUdfImage dialog(*this);
    dialog.DoModal();
    return true;
}

// VCD and SVCD images are a pair of files, cue and bin, so both must be checked wherever an image
// may overwrite something. Other types have the given path alone, or an empty string for null.
std::vector<std::string> ImageFilesOf(int projectType, const char* imagePath)
{
    if (projectType == nArchiveTrackArray::VCD || projectType == nArchiveTrackArray::SVCD) {
        CString cue, bin;
        VcdImageNames(imagePath, cue, bin);
        return {static_cast<const char*>(cue), static_cast<const char*>(bin)};
    }
    return {imagePath ? imagePath : ""};
}

// Must run before the image is opened for writing. For a source folder C:\film, the image
// C:\film\disc.iso is accepted and C:\film\VIDEO_TS\disc.iso is refused.
bool ImageSparesSources(int projectType, const char* imagePath, const std::vector<std::string>& sources)
{
    for (const std::string& file : ImageFilesOf(projectType, imagePath)) {
        const CString folder = nFilePath(file.c_str()).GetFolder();
        for (const std::string& source : sources) {
            if (source.empty())
                continue;
            // A DVD folder is read while the image is written: the image
            // may lie beside it, never in its VIDEO_TS.
            if (SameFile(file.c_str(), source.c_str()) || SameFile(folder, (source + "\\VIDEO_TS").c_str())) {
                if (g_Logger)
                    g_Logger->Error("The image file %s is a source of the project: choose another image file",
                                    file.c_str());
                return false;
            }
        }
    }
    return true;
}

// Gathers the texts of streams 0 and 1 of each track, leaving out null tracks and null texts. It
// reads m_Request, so it must be called before Archive empties the track list.
std::vector<std::string> kstArchiveModule::RequestSources()
{
    std::vector<std::string> sources;
    for (int i = 0; i < m_Request.m_Tracks.GetSize(); ++i)
        if (iArchiveTrack* track = m_Request.m_Tracks[i])
            for (int stream = 0; stream < 2; ++stream)
                if (const char* file = track->GetInfoText(stream))
                    sources.push_back(file);
    return sources;
}

// Asks once for each file that exists already; the first refusal ends the questions and keeps
// everything.
bool kstArchiveModule::ConfirmImageOverwrite(int projectType, const char* imagePath)
{
    for (const std::string& file : ImageFilesOf(projectType, imagePath))
        if (nFilePath(file.c_str()).Exists() && !GetDiscProjectHost().ConfirmOverwrite(file.c_str())) {
            if (g_Logger)
                g_Logger->Log("The image file %s is kept: nothing written", file.c_str());
            return false;
        }
    return true;
}

bool kstArchiveModule::ImageCreate()
{
    if (!m_Request.m_ImageFile)
        m_Request.m_ImageFile = m_ImagePath;
    if (g_Logger)
        g_Logger->Log("ImageCreate %s", m_Request.m_ImageFile);
    // Comes first, before any of the image makers can touch the target file.
    if (!ImageSparesSources(m_Request.m_ProjectType, m_Request.m_ImageFile, RequestSources()))
        return false;
    const int type = m_Request.m_ProjectType;
    if (type == nArchiveTrackArray::VCD || type == nArchiveTrackArray::SVCD || type == nArchiveTrackArray::DVD) {
        // The menu and the disc take the standard of the titles.
        int standard = 0;
        std::string first;
        for (int i = 0; i < m_Request.m_Tracks.GetSize(); ++i) {
            const char* file = m_Request.m_Tracks[i] ? m_Request.m_Tracks[i]->GetInfoText(0) : nullptr;
            // 0 means that the standard is unknown; such a title neither sets the disc's standard
            // nor clashes with it. Titles giving 0, 1, 0, 1 make a PAL disc, while 1 followed by 2
            // is refused.
            const int own = file ? VideoTvStandard(file) : 0;
            if (own != 0 && standard != 0 && own != standard) {
                if (g_Logger)
                    g_Logger->Error("The project mixes PAL and NTSC titles (%s is %s, %s is %s): a disc holds one TV "
                                    "standard",
                                    first.c_str(), standard == 1 ? "PAL" : "NTSC", file, own == 1 ? "PAL" : "NTSC");
                return false;
            }
            if (own != 0 && standard == 0) {
                standard = own;
                first = file;
            }
        }
        // When no title tells its standard, the one given in the request stays.
        if (standard != 0)
            m_Request.m_TVStandard = standard;
    }
    switch (m_Request.m_ProjectType) {
    case nArchiveTrackArray::VCD:
    case nArchiveTrackArray::SVCD:
        DbgLog((LOG_TRACE, 1, "ImageCreate (S)VCD"));
        return VCDImageCreate();
    case nArchiveTrackArray::DVD:
        DbgLog((LOG_TRACE, 1, "ImageCreate DVD"));
        return DVDImageCreate();
    case nArchiveTrackArray::DataCD:
    case nArchiveTrackArray::DataDVD:
        DbgLog((LOG_TRACE, 1, "ImageCreate DATA"));
        return DataImageCreate();
    default:
        DbgLog((LOG_TRACE, 1, "ILLEGAL IMAGE MODE"));
        return false;
    }
}

// Answers 1 for PAL, 2 for NTSC and 0 when the file cannot be opened or its beginning holds no
// usable sequence header.
int VideoTvStandard(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    std::vector<unsigned char> head(qorv::MPEG_PROBE_PROGRAM_LENGTH);
    // Shrinks the buffer to the bytes really read, so the search never runs over the unread rest
    // of a short file.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    // Looks for the MPEG sequence header code 00 00 01 B3 with its eight following bytes inside
    // the buffer. Adding 12 to i, rather than taking it from the size, avoids unsigned underflow
    // in files shorter than that.
    for (size_t i = 0; i + 12 <= head.size(); ++i)
        if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xB3) {
            const unsigned code = mpegcore::seq::frameRateCode(&head[i + 4]);
            // A match without a valid frame rate is taken as chance bytes, and the search goes on.
            if (!mpegcore::hasFrameRate(code))
                continue;
            // Codes 3 and 6 are 25 and 50 frames a second; the other valid rates count as NTSC, 24
            // included.
            return code == 3 || code == 6 ? 1 : 2;
        }
    return 0;
}

long long EstimateMuxedSize(long long count, long long unit, long long payload)
{
    long long sectors = count * unit * unit / 2048;
    return static_cast<long long>(static_cast<double>(sectors * payload) / 1.005);
}

bool DoArchive(nArchiveTrackArray* request)
{
    DbgLog((LOG_TRACE, 1, "::DoArchive"));
    g_ArchiveModule.InitDefaults();
    return g_ArchiveModule.Archive(request);
}

bool DoArchiveUdfImage(int value)
{
    DbgLog((LOG_TRACE, 1, "::DoArchive"));
    // Either entry point may be the first call into the module, so each sets the defaults itself.
    g_ArchiveModule.InitDefaults();
    return g_ArchiveModule.ArchiveUdfImage(value);
}

// Returns 0 to let the library go on and kArchiveStop to end the step. Without a progress dialog
// nothing can be cancelled.
int ArchiveProgressCallback(int done, int total)
{
    dlgArchiveProgress* progress = g_pArchiveProgress;
    if (!progress)
        return 0;
    // Stop: the library's answer for ending the running step.
    if (progress->IsCancelled())
        return kArchiveStop;
    if (total == 0)
        total = 100;
    // With a total of 100, or 0 taken as 100, done is the percentage already. Otherwise 1 of 3
    // gives 33, and 4 of 4 gives 100 through the last branch, where the remainder would have made
    // it 0.
    int percent = done;
    // A step that ends shows 100 %; past the end the percentage wraps, as
    // the library's overshooting counters always did (5 of 4 shows 25).
    if (total != 100 && done != total)
        percent = static_cast<int>(std::trunc(static_cast<double>(done) / total * 100.0)) % 100;
    else if (total != 100)
        percent = 100;
    // The library calls for every pack it writes, and every bar position
    // posted costs the window a repaint: the bar moves and the window's
    // messages (Stop among them) are handled a few times a second, and once
    // more when a step ends.
    static int s_Shown = -1;
    static DWORD s_Pumped = 0;
    const DWORD now = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0. The test of
    // s_Shown lets a finished step through at once, but repeated calls at 100 wait for the
    // interval again.
    if (now - s_Pumped >= kArchivePumpInterval || (percent == 100 && s_Shown != 100)) {
        s_Pumped = now;
        s_Shown = percent;
        progress->SetProgress(percent);
        PumpMessages(false);
    }
    // Asked a second time because PumpMessages may just have handled a click on Stop.
    return progress->IsCancelled() ? kArchiveStop : 0;
}

// For code outside the library's callbacks; false when no progress dialog is open.
bool ArchiveStopped()
{
    return g_pArchiveProgress && g_pArchiveProgress->IsCancelled();
}

int ArchiveStepCallback(int)
{
    // Steps need no action here, and 0 means go on, as in ArchiveProgressCallback.
    return 0;
}

// Types 0, 1 and 2 go to the log as error, warning and information; others reach only the debug
// trace. The return is 0 for errors too, so logging never asks for a stop.
int ArchiveLogCallback(int type, const char* text)
{
    if (!text)
        text = "";
    switch (type) {
    case 0:
        if (g_Logger)
            g_Logger->ErrorId(IDS_DVDCREATE, text);
        break;
    case 1:
        if (g_Logger)
            g_Logger->WarningId(IDS_DVDCREATE, text);
        break;
    case 2:
        if (g_Logger)
            g_Logger->InfoId(IDS_DVDCREATE, text);
        break;
    default:
        DbgLogString(LOG_CUSTOM1, 4, text);
        break;
    }
    return 0;
}
