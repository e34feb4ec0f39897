// The settings file: options, playlist, convert module, timeline and player
// in one XML file in the documents folder, with a crash marker beside it
// that lives from the load at start-up to the save at exit.
#include "kstApp.h"

#include "AfxException.h"
#include "Branding.h"
#include "FileHelpers.h"
#include "ShellNeighbours.h"
#include "ShellResource.h"
#include "kstOptions.h"
#include "nArchive.h"

namespace {

const char kSettingsVersion[] = "2.0.1";

// A settings file that is no document of the archive is set aside before
// the save at exit would replace it, and the user is told once: the next
// start finds no file and says nothing.
void KeepDamagedFile(const CString& file)
{
    const CString kept = file + ".damaged";
    if (MoveFileExA(file, kept, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        g_Logger->ErrorId(IDS_SETTINGS_DAMAGED, static_cast<const char*>(kept));
    else
        g_Logger->ErrorId(IDS_SETTINGS_DAMAGED_NOT_KEPT, static_cast<const char*>(file));
}

}  // namespace

bool kstApp::LoadSaveSettings(bool load)
{
    const CString folder = SettingsFolder();
    const CString file = SettingsFile();
    const CString marker = CrashMarker();
    CreateDirectoryPath(folder);

    iArchive* archive = nullptr;
    bool result = false;
    try {
        if (load) {
            g_Options.SetDefaults();
            if (GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES) {
                // The last run never reached its save: its state may be what
                // made it fail, so it is not read again.
                ShowMessage(IDS_CRASH_RESET, MB_OK | MB_ICONSTOP);
                DeleteFileA(file);
            } else {
                HANDLE created =
                    CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (created != INVALID_HANDLE_VALUE)
                    CloseHandle(created);
            }
            archive = CreateArchive();
            if (!archive->Load(file)) {
                delete archive;
                if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES)
                    KeepDamagedFile(file);
                return false;
            }
            archive->SetStoring(false);
            CString version;
            archive->ReadString("versionString", version);
            if (version != kSettingsVersion)
                AfxThrowArchiveException(CArchiveException::badSchema, file);
            archive->SerializeItem("Options", &g_Options);
            archive->SerializeItem("playlist", &m_Playlist);
            if (m_pConvertModule)
                archive->SerializeItem("ConvertModule", m_pConvertModule);
            if (m_pEditModule)
                archive->SerializeItem("EditModule", m_pEditModule);
            if (m_pPlayer)
                archive->SerializeItem("Player", m_pPlayer);
            nAppSettingsLayout layout(m_Settings);
            archive->SerializeItem("Windows", &layout);
            delete archive;
            archive = nullptr;
            g_Options.CheckFolders();
            return true;
        }

        archive = CreateArchive();
        archive->SetStoring(true);
        archive->WriteString("versionString", kSettingsVersion);
        archive->SerializeItem("Options", &g_Options);
        archive->SerializeItem("playlist", &m_Playlist);
        if (m_pConvertModule)
            archive->SerializeItem("ConvertModule", m_pConvertModule);
        if (m_pEditModule)
            archive->SerializeItem("EditModule", m_pEditModule);
        if (m_pPlayer)
            archive->SerializeItem("Player", m_pPlayer);
        nAppSettingsLayout layout(m_Settings);
        archive->SerializeItem("Windows", &layout);
        result = archive->Save(file);
        const DWORD error = GetLastError();
        delete archive;
        archive = nullptr;
        // A file that cannot be written is no crash: the marker goes, and the
        // earlier file is left as it was (the archive replaces it only once
        // the new one is complete).
        if (!result) {
            CString reason;
            GetSystemErrorText(error, reason);
            Error("Could not save the settings file %s: %s", static_cast<const char*>(file),
                  static_cast<const char*>(reason));
        }
        DeleteFileA(marker);
        return result;
    } catch (CArchiveException* e) {
        nLogger::Log("ArchiveException");
        if (e->m_cause == CArchiveException::endOfFile)
            nLogger::Log("Just could not load .xml file");
        e->Delete();
    }
    delete archive;
    return false;
}
