/*
 * Owns the one process-wide options object, gives it its default values and exchanges them with an
 * archive. SetDefaults places the folders below the user's video folder and then calls
 * CheckFolders, which creates the working folders and reports the first failure through
 * ShowFolderError. The constructor calls none of these: the folder paths are filled by
 * SetDefaults, by Serialize or by the dialog, which write the same live members.
 */
#include "kstOptions.h"

#include <shlobj.h>

#include "AppRegistry.h"
#include "DebugTrace.h"
#include "TranslateText.h"
#include "nAppSettings.h"
#include "nLogger.h"

kstOptions g_Options;
iOptions* g_pOptions = &g_Options;

namespace {

enum { IDS_CONVERTED_VIDEOS = 1273, IDS_MOVIES = 1268, IDS_IMAGES = 1267, IDS_TEMP_FILES = 1266,
       IDS_DV_CAMERA = 1355, IDS_CANNOT_CREATE_FOLDER = 1275 };


template <class T> void Scalar(iArchive* archive, const char* name, T& value)
{
    SerializeBinary(archive, name, value);
}

}  // namespace

kstOptions::kstOptions() : m_strDiskVolumeID("VERIZADE") {}

kstOptions::~kstOptions() = default;

void kstOptions::ShowFolderError(const char* text)
{
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void kstOptions::SetDefaults()
{
    nFilePath root(CSIDL_MYVIDEO);
    root = root.Combine(TranslateText(IDS_CONVERTED_VIDEOS));
    m_ItemDir = root;
    m_MovieDir = root.Combine(TranslateText(IDS_MOVIES));
    m_ImageDir = root.Combine(TranslateText(IDS_IMAGES));
    m_TempDir = root.Combine(TranslateText(IDS_TEMP_FILES));
    m_CameraDir = root.Combine(TranslateText(IDS_DV_CAMERA));

    m_nUIMode = 0;
    m_bDeleteTempFiles = true;
    m_bDeleteTempImages = false;
    m_bOverwriteFiles = false;
    m_strBurner.Empty();
    m_strDiskVolumeID = "VERIZADE";
    m_nUseInternalASPI = 1;
    m_nShutDown = 0;
    m_nLanguage = 0;
    m_nBurnEngine = 0;
    m_nVerifyAfterBurn = 0;
    m_nFormatBeforeBurn = 0;
    // Unlike its neighbours this one is not reset to a fixed number: the registry is asked, with
    // the current value passed along.
    m_nDshowMux = AppRegGetInt(REGVAL_DSHOW_MUX, m_nDshowMux);
    m_nEnableVCDMenu = 1;
    m_nAlwaysOnTop = 0;
    m_strNeroBurner.Empty();
    m_nAutofitDefaultMode = 0;
    // Runs after the paths are set, since it creates what they name. The result is ignored, so the
    // defaults stay even when a folder fails.
    CheckFolders();
    m_nTimestampCreation = 0;
    m_nMPEGSplitter = 2;
}

// Stops at the first failure, so the user sees one message: if the images folder fails, the
// temporary one is not tried.
bool kstOptions::CheckFolders()
{
    const nFilePath* folders[] = {&m_MovieDir, &m_ImageDir, &m_TempDir};
    for (const nFilePath* folder : folders) {
        if (!folder->CreateDirectory()) {
            CString format = TranslateText(IDS_CANNOT_CREATE_FOLDER);
            if (format.IsEmpty())
                format = "Cannot create folder %s.";
            CString text;
            // The cast matters: a variadic Format cannot take the path object itself.
            text.Format(format, static_cast<const char*>(*folder));
            ShowFolderError(text);
            return false;
        }
    }
    return true;
}

// Each name goes to the archive with its value, so renaming one changes the stored form. A new
// option needs a line here to be saved.
void kstOptions::Serialize(iArchive* archive)
{
    archive->SerializeItem("ItemDir", &m_ItemDir);
    archive->SerializeItem("MovieDir", &m_MovieDir);
    archive->SerializeItem("ImageDir", &m_ImageDir);
    archive->SerializeItem("TempDir", &m_TempDir);
    Scalar(archive, "UIMode", m_nUIMode);
    Scalar(archive, "DeleteTempFiles", m_bDeleteTempFiles);
    Scalar(archive, "DeleteTempImages", m_bDeleteTempImages);
    Scalar(archive, "OverwriteFiles", m_bOverwriteFiles);
    SerializeString(archive, "Burner", m_strBurner);
    SerializeString(archive, "DiskVolumeID", m_strDiskVolumeID);
    Scalar(archive, "UseInternalASPI", m_nUseInternalASPI);
    Scalar(archive, "ShutDown", m_nShutDown);
    Scalar(archive, "Language", m_nLanguage);
    Scalar(archive, "BurnEngine", m_nBurnEngine);
    Scalar(archive, "VerifyAfterBurn", m_nVerifyAfterBurn);
    Scalar(archive, "FormatBeforeBurn", m_nFormatBeforeBurn);
    Scalar(archive, "DshowMux", m_nDshowMux);
    Scalar(archive, "EnableVCDMenu", m_nEnableVCDMenu);
    Scalar(archive, "AlwaysOnTop", m_nAlwaysOnTop);
    SerializeString(archive, "NeroBurner", m_strNeroBurner);
    Scalar(archive, "AutofitDefaultMode", m_nAutofitDefaultMode);
    Scalar(archive, "TimestampCreation", m_nTimestampCreation);
    Scalar(archive, "MPEGSplitter", m_nMPEGSplitter);
}
