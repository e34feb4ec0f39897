// What the tests of conversion runs share: files and folders of their
// outputs, and this thread's message loop for jobs that report through
// window messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "FileHelpers.h"

namespace runtest {

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Bytes of the file; -1 when there is none.
inline int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// The folder and all it holds.
inline void DeleteTree(const std::string& path)
{
    DeleteFolderTree(path.c_str());
}

// Runs this thread's message loop until done() or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

inline void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

}  // namespace runtest
