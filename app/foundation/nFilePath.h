// nFilePath: the program's value type for a file or folder path (ANSI),
// following the Windows shell's path rules. It is an archive item (the text
// under the child "path") and the key of the maps of media files and tracks.
//
//   nFilePath out("C:\\Video");
//   nFilePath f = out.Combine("\\sub\\a.avi");   // C:\Video\sub\a.avi
//   f.Name, f.Extension                          // "a.avi", ".avi" (into the text)
//   f.RenameExtension("m2v");                    // C:\Video\sub\a.m2v
//   f.EnsureFolder();                            // creates C:\Video\sub
//   nFilePath docs(CSIDL_PERSONAL), app(-1);     // special folders; -1 = program folder
//   path.BrowseOpen("Video (*.avi)|*.avi||");    // dialogs: true when chosen
//   nFilePath::DropTarget::Register(hwnd, receiver, "Video|*.avi;*.mpg||");
//
// Length rule: a path holds at most 255 characters (MaxLength). Whatever
// would make it longer (SetPath or construction from a longer text, Append,
// Combine, RenameExtension, SetFolder, SetSpecialFolder) leaves the empty
// path instead, so that a cut-off name can never be mistaken for another
// file; RenameExtension then returns false. Dropped names and dialog results
// that long are not taken.
#pragma once

#include <string>

#include <windows.h>

#include "AfxString.h"
#include "iArchive.h"
#include "nArray.h"

class nFileFilter;

class nFilePath : public iArchiveItem {
public:
    static const int MaxLength = 255;
    static const int BufferSize = MaxLength + 1;

    nFilePath();
    nFilePath(const char* text);  // NOLINT: paths convert from texts
    nFilePath(const nFilePath& other);
    explicit nFilePath(int specialFolder);  // CSIDL id, -1 = program folder
    nFilePath& operator=(const nFilePath& other) { return SetPath(other.m_szPath); }
    nFilePath& operator=(const char* text) { return SetPath(text); }

    void Serialize(iArchive* archive) override;  // child "path"
    virtual ~nFilePath();

    // Read-only views of the file-name and extension pointers (into the text).
    const char* const& Name = m_pName;
    const char* const& Extension = m_pExtension;

    nFilePath& SetPath(const char* text);
    operator const char*() const { return m_szPath; }
    const char* GetPath() const { return m_szPath; }
    // The text buffer (BufferSize bytes), writable; set the path again after
    // writing through it (name, extension and icon stay as they were).
    char* GetBuffer() { return m_szPath; }
    bool IsEmpty() const { return m_szPath[0] == 0; }
    int GetLength() const;

    bool operator==(const char* text) const;
    bool operator==(const nFilePath& other) const { return *this == other.m_szPath; }
    bool operator!=(const char* text) const { return !(*this == text); }
    nFilePath& Append(const char* text);  // no separator added

    // Queries.
    bool Exists() const;  // file or folder
    bool IsFile() const;  // an existing entry that is no folder
    LONGLONG GetSize() const;
    int GetIconIndex();  // system image list; -1 when the shell has no answer
    bool GetTitle(CString& title) const;
    CString GetFolder() const;
    bool GetFolder(CString& folder) const;
    CString GetParentFolderName() const;
    nFilePath GetRoot() const;
    nFilePath Combine(const char* part) const;
    nFilePath Combine(const CString& part) const { return Combine(static_cast<const char*>(part)); }
    int CompareTitle(const nFilePath& other) const;
    // Free bytes available on the volume, or the negated system error code.
    LONGLONG GetFreeDiskSpace() const;

    // Changes.
    nFilePath& SetSpecialFolder(int id);
    bool RenameExtension(const CString& extension);
    nFilePath& SetFolder(const char* folder);  // keeps the file name
    nFilePath& MoveToFolder(const char* folder) { return SetFolder(folder); }
    // True when the path is a folder afterwards (a file in the way is false).
    bool CreateDirectory() const;
    // True when the folder part of the path is a folder afterwards.
    bool EnsureFolder() const;
    // Appends "." and the extension (given without its dot) when the file
    // name has none; false, leaving the text as it is, when that would not fit.
    bool AddDefaultExtension(const char* extension);

    // Dialogs; each returns true when the user chose something.
    bool BrowseOpen(const CString& filter);
    bool BrowseSave(const CString& filter, const char* defaultExtension = nullptr);
    // The folder browser (BrowseForFolder) at this path.
    bool BrowseFolder(const CString& title, bool noNewFolder = false);

    class DropNotify {
    public:
        // files: valid only during the call.
        virtual void OnDropFiles(HWND window, nArray<nFilePath>& files) = 0;

    protected:
        ~DropNotify() = default;
    };

    // A window registered for files dropped from the shell.
    struct DropTarget {
        HWND hWnd;
        WNDPROC pfnPreviousProc;
        CString filter;  // empty: every file
        DropNotify* pReceiver;
        int nLimit;  // at most this many files per drop; -1 = no limit

        // Makes the window accept dropped files and hands each drop (the
        // names that pass the filter) to the receiver; the window's own
        // procedure still sees WM_DROPFILES. Registering again only changes
        // receiver, filter and limit. Always true.
        static bool Register(HWND window, DropNotify* receiver, const char* filter, int limit = -1);
        static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
        static bool GetDroppedFiles(HDROP drop, nArray<nFilePath>& files, const char* filter, int limit = -1);
        static bool IsRegistered(HWND window);
    };

private:
    void Recompute();

    char m_szPath[BufferSize];
    const char* m_pName;
    const char* m_pExtension;
    int m_nIconIndex;
};

// ---- the path as a map key ---------------------------------------------------------

inline bool CompareElements(const nFilePath* key, const char* text)
{
    return *key == text;
}
unsigned int HashKey(const nFilePath& key);
// The 280-byte image: a word, the 256-byte text, five words. Only the text
// is read back.
void StoreKeyImage(iArchive* archive, const char* name, const nFilePath& key);
void LoadKeyImage(iArchive* archive, const char* name, nFilePath& key);

// ---- free functions ------------------------------------------------------------------

// The running program's file name cut before its last backslash (or, with
// cutAtExtension, before its last dot), then the suffix.
CString GetApplicationFolder(const char* suffix, bool cutAtExtension);
// 1: exists as a folder or empty path; 2: exists as something else (a file,
// a drive); 3: no backslash; else the result of CreateDirectoryA (0 failed).
int CreateDirectoryTree(const char* path);
// True when the path is a folder afterwards.
bool CreateDirectoryPath(const CString& path);
// "_%Y%m%d_%H%M%S" of the local time.
CString GetTimestampSuffix();
// The filter text of a string resource (TranslateText), then RunFileDialog.
const char* FileDialog(UINT filterId, bool open, const char* defaultExtension);
// The common open or save dialog; null when cancelled, else the chosen path
// (one process-wide buffer, valid until the next call).
const char* RunFileDialog(const char* filter, bool open, const char* defaultExtension);
// The text after the last backslash, else after the last slash, else "".
std::string ExtractFileName(const std::string& path);
