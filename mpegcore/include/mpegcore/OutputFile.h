// Creating an output file that starts out empty, as CREATE_ALWAYS does,
// without paying for it when the file is new.
//
// Under Wine, CREATE_ALWAYS truncates the file to zero length even when it
// has just been created, and on ext4 a file truncated to zero is written
// back synchronously when it is closed (the guard for programs that replace
// a file by rewriting it). A 1 GB image or title VOB then spends most of its
// time in the closing call, submitting its own writeback. A new file is
// therefore made with CREATE_NEW, which creates without truncating; only an
// existing file is opened with CREATE_ALWAYS and emptied.
#pragma once

#include <windows.h>

namespace mpegcore {

inline HANDLE createEmptyFile(const char* path, DWORD access, DWORD share)
{
    HANDLE h = CreateFileA(path, access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
        h = CreateFileA(path, access, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h;
}

}  // namespace mpegcore
