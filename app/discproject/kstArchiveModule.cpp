#include "kstArchiveModule.h"

#include <cmath>

#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "ProcessUtilities.h"
#include "DebugTrace.h"
#include "dlgArchiveProgress.h"
#include "dlgArchiveProject.h"
#include "dlgArchiveTracks.h"
#include "iArchiveMenu.h"
#include "kstArchiveMenu.h"
#include "nLogger.h"

IMPLEMENT_DYNCREATE(kstArchiveModule, CCmdTarget)

kstArchiveModule g_ArchiveModule;

kstArchiveModule::kstArchiveModule() : m_Tracks(10)
{
    m_pMenu = kstArchiveMenu::Create();
}

kstArchiveModule::~kstArchiveModule()
{
    if (m_pMenu)
        m_pMenu->Destroy();
    m_pMenu = nullptr;
}

void kstArchiveModule::InitDefaults()
{
    if (m_bInitialized)
        return;
    m_Request.m_ProjectType = nArchiveTrackArray::DVD;
    m_MediumSize = 734003200LL;
    m_CustomSizeMB = 20;
    m_SectorSize = 2048;
    m_ImagePath = nFilePath(GetDiscProjectHost().GetImageDir()).Combine("image.bin");
    m_bInitialized = true;
}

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
    m_Request.m_ImageFile = m_RequestImage.IsEmpty() ? nullptr : static_cast<const char*>(m_RequestImage);
    m_Request.m_Tracks.RemoveAll();
    m_Request.m_pMenu = nullptr;
    return result;
}

bool kstArchiveModule::ArchiveUdfImage(int value)
{
    if (value != 0)
        return true;
    // The mastering dialog comes with the DVD title selection's work.
    DbgLog((LOG_TRACE, 1, "ArchiveUdfImage: no dialog"));
    return true;
}

bool kstArchiveModule::ImageCreate()
{
    if (!m_Request.m_ImageFile)
        m_Request.m_ImageFile = m_ImagePath;
    if (g_Logger)
        g_Logger->Log("ImageCreate %s", m_Request.m_ImageFile);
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

long long kstArchiveModule::EstimateMuxedSize(int count, int unitKiB, int sectorPayload) const
{
    long long bytes = static_cast<long long>(count) * unitKiB * 1024;
    long long sectors = bytes / 2048;
    return static_cast<long long>(static_cast<double>(sectors * sectorPayload) / 1.005);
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
    g_ArchiveModule.InitDefaults();
    return g_ArchiveModule.ArchiveUdfImage(value);
}

int ArchiveProgressCallback(int done, int total)
{
    if (total == 0)
        total = 100;
    int percent = done;
    // A step that ends shows 100 %; past the end the percentage wraps, as
    // the library's overshooting counters always did (5 of 4 shows 25).
    if (total != 100 && done != total)
        percent = static_cast<int>(std::trunc(static_cast<double>(done) / total * 100.0)) % 100;
    else if (total != 100)
        percent = 100;
    dlgArchiveProgress* progress = g_pArchiveProgress;
    if (!progress || progress->IsCancelled())
        return 1;
    progress->SetProgress(percent);
    PumpMessages(false);
    return 0;
}

int ArchiveStepCallback(int)
{
    return 0;
}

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
