#pragma once
// Window placements and list-view column layouts remembered by name, and a
// table of named texts the shell uses as scratch memory
// ("ArchiveAddTracksDir"). The placements and layouts go into the settings
// file through SerializeLayout, so that a window ("FloatVideo") and a list
// ("ConvertList") come back as the user left them after a restart; the
// texts last for the run.
#include "afx.h"
#include "iArchive.h"
#include "nMap.h"

#include <commctrl.h>
#include <windows.h>

class nAppSettings {
public:
    typedef nMap<int, int, LVCOLUMNA, const LVCOLUMNA&> ColumnMap;

    nAppSettings();
    virtual ~nAppSettings();

    BOOL StoreWindowPlacement(const char* name, HWND window);
    // Nothing stored under the name: 0, the window is left alone.
    BOOL RestoreWindowPlacement(const char* name, HWND window, bool keepVisibility = false);

    // Widths and order of every column; records of columns beyond the
    // list's current count, stored earlier, stay.
    bool StoreListColumns(const char* name, HWND listView);
    bool RestoreListColumns(const char* name, HWND listView);

    // Storing writes every placement and column layout; loading adds (or
    // replaces) what the archive holds and keeps the others.
    void SerializeLayout(iArchive* archive);

    // Named texts (a missing name reads as an empty text and is created).
    CString& Text(const char* name) { return m_texts[name]; }
    CString& operator[](const char* name) { return m_texts[name]; }

private:
    nMap<CString, const char*, WINDOWPLACEMENT, const WINDOWPLACEMENT&> m_placements;
    nMap<CString, const char*, ColumnMap, const ColumnMap&> m_columns;
    nMap<CString, const char*, CString, const char*> m_texts;
};

// A store's placements and column layouts as one archive item (the
// settings file's section "Windows").
class nAppSettingsLayout : public iArchiveItem {
public:
    explicit nAppSettingsLayout(nAppSettings& settings) : m_settings(settings) {}
    void Serialize(iArchive* archive) override { m_settings.SerializeLayout(archive); }

private:
    nAppSettings& m_settings;
};
