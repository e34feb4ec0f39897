/*
 * Turns a folder picked by the user into a conversion source. SelectDvdTitleSource offers the last
 * used folder, collects the title sets found in the chosen one and lets IfoDlg write the choice
 * into the caller's source. It then builds the IFO path from source->title, and BuildDvdFileList
 * derives the VOB names from that path. The result stays in the global g_DvdSelection until the
 * next choice replaces it, so it must be read before then.
 */
#include "DvdTitleSelection.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "DvdTitleInfo.h"
#include "IfoDlg.h"
#include "SettingsAccess.h"
#include "TranslateText.h"
#include "UiHelpers.h"

DvdSelection g_DvdSelection;

const char* const kDvdSettingsKey = "Software\\Tervalis\\DVD";

DvdSelection::DvdSelection()
{
    ifoPath[0] = 0;
    for (char*& name : vobFiles)
        name = nullptr;
}

DvdSelection::~DvdSelection()
{
    for (int i = 0; i < vobCount; ++i)
        delete[] vobFiles[i];
}

bool FileExists(const char* name)
{
    // The test is a directory search, not an open, so a file locked by another program counts as
    // present; so does a folder of that name.
    if (!name)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE handle = ::FindFirstFileA(name, &data);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(handle);
    return true;
}

bool VobFileExists(char* buffer, const char* prefix, int number)
{
    std::snprintf(buffer, MAX_PATH, "%s%d.vob", prefix, number);
    return FileExists(buffer);
}

void BuildDvdFileList(int)
{
    DvdSelection& selection = g_DvdSelection;
    // The old names are freed before the count is reset, as vobCount alone tells which slots are
    // owned.
    for (int i = 0; i < selection.vobCount; ++i) {
        delete[] selection.vobFiles[i];
        selection.vobFiles[i] = nullptr;
    }
    selection.vobCount = 0;

    // "...vts_01_0.ifo" gives the prefix "...vts_01_".
    char prefix[DvdSelection::IfoPathSize];
    std::snprintf(prefix, sizeof(prefix), "%s", selection.ifoPath);
    char* dot = std::strrchr(prefix, '.');
    if (dot && dot > prefix)
        dot[-1] = 0;

    char name[MAX_PATH];
    int n = selection.includeMenuVob ? 0 : 1;
    // With VOBs 1 to 3 and no menu VOB, n goes from 0 to 1 here, and the next loop takes 1, 2 and
    // 3 and ends at the missing 4. If nothing is found, n stops at 10, which the next loop still
    // tests.
    while (!VobFileExists(name, prefix, n) && n < 10)
        ++n;
    // A title set has at most ten VOBs; a folder of more matching names
    // stops at the list's size.
    while (selection.vobCount < DvdSelection::MaxVobFiles && VobFileExists(name, prefix, n)) {
        size_t length = std::strlen(name);
        char* copy = new char[length + 1];
        std::memcpy(copy, name, length + 1);
        selection.vobFiles[selection.vobCount++] = copy;
        ++n;
    }
}

int SelectDvdTitleSource(int, char* folderOut, CDVDSource* source, int outputFormat)
{
    try {
        CString folder;
        char stored[501] = {};
        // One byte less than the zeroed buffer, so the text stays terminated even when all of size
        // is filled.
        DWORD size = sizeof(stored) - 1;
        if (GetSettingString(kDvdSettingsKey, "LastDir", stored, &size) == 0) {
            char probe[MAX_PATH + 20];
            std::snprintf(probe, sizeof(probe), "%s\\vts_01_0.ifo", stored);
            // The stored folder is offered only while it still holds title set 1.
            if (FileExists(probe))
                folder = stored;
        }
        CString title = TranslateText(IDS_SELECT_VIDEO_TS);
        if (title.IsEmpty())
            title = "Select a VIDEO_TS folder from Disk";
        if (!BrowseForFolder(folder, title, false)) {
            if (folderOut)
                folderOut[0] = 0;
            return 1;
        }
        if (folderOut)
            std::snprintf(folderOut, MAX_PATH, "%s", static_cast<const char*>(folder));
        SetSettingString(kDvdSettingsKey, "LastDir", folder);
        CString base = folder;
        if (base.IsEmpty() || base[base.GetLength() - 1] != '\\')
            base += "\\";

        std::unique_ptr<IfoDlg> dialog(new IfoDlg);
        dialog->m_OutputFormat = outputFormat;
        // The scan ends at the first missing number: with sets 1, 2 and 4 it offers two. List row
        // n-1 therefore stands for set n, on which StoreIfoChoice relies.
        for (int n = 1;; ++n) {
            char ifo[DvdSelection::IfoPathSize];
            std::snprintf(ifo, sizeof(ifo), "%svts_%02d_0.ifo", static_cast<const char*>(base), n);
            if (!FileExists(ifo))
                break;
            DvdTitleInfo info;
            dvdtrackinfo(ifo, &info);
            dialog->m_Titles.push_back(info);
        }
        if (dialog->m_Titles.empty())
            return 2;
        dialog->m_pSource = source;
        if (dialog->DoModal() != IDOK)
            return 1;
        if (source) {
            source->useAudioTempFile = source->GetAudioTrackCount() > 1;
            // StoreIfoChoice has set title to the set number counted from 1, so this names the
            // chosen set's IFO.
            std::snprintf(g_DvdSelection.ifoPath, sizeof(g_DvdSelection.ifoPath), "%svts_%02d_0.ifo",
                          static_cast<const char*>(base), static_cast<int>(source->title));
        }
        BuildDvdFileList(0);
        return 0;
    } catch (...) {
        return -1;
    }
}
