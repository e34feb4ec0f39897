// Windows registered as targets for files dropped from the shell.
#include <cstring>

#include <windows.h>
#include <shellapi.h>

#include "nFileFilter.h"
#include "nFilePath.h"
#include "nMap.h"

namespace {

typedef nMap<HWND, HWND, nFilePath::DropTarget, nFilePath::DropTarget&> DropTargetMap;

// Process-wide, UI thread only; made on first use.
DropTargetMap& Registry()
{
    static DropTargetMap registry;
    return registry;
}

}  // namespace

bool nFilePath::DropTarget::Register(HWND window, DropNotify* receiver, const char* filter, int limit)
{
    // Indexing makes the entry when the window has none, so first and repeated registrations share
    // the path below.
    DropTarget& entry = Registry()[window];
    entry.hWnd = window;
    // A null filter is stored as empty text; WindowProc turns that back into null, which lets
    // every file name pass.
    entry.filter = filter ? filter : "";
    entry.pReceiver = receiver;
    entry.nLimit = limit;
    DragAcceptFiles(window, TRUE);
    // Subclass once: a second registration must not make our procedure its
    // own predecessor.
    if (!entry.pfnPreviousProc)
        entry.pfnPreviousProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DropTarget::WindowProc)));
    return true;
}

bool nFilePath::DropTarget::IsRegistered(HWND window)
{
    return Registry().LookupValue(window) != nullptr;
}

LRESULT CALLBACK nFilePath::DropTarget::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DropTarget* entry = Registry().LookupValue(window);
    if (!entry || !entry->pfnPreviousProc)
        return DefWindowProcA(window, message, wParam, lParam);
    // The receiver may change the registry: keep what we need.
    WNDPROC previous = entry->pfnPreviousProc;
    if (message == WM_DROPFILES) {
        CString filter = entry->filter;
        DropNotify* receiver = entry->pReceiver;
        nArray<nFilePath> files;
        GetDroppedFiles(reinterpret_cast<HDROP>(wParam), files,
                        filter.GetLength() ? static_cast<const char*>(filter) : nullptr, entry->nLimit);
        if (receiver)
            receiver->OnDropFiles(window, files);
        // The drop handle is not released here, so the previous procedure can still query the same
        // files after the receiver has had them.
        return CallWindowProcA(previous, window, message, wParam, lParam);
    }
    // The previous procedure sees the message first, then the subclassing is undone and the entry
    // removed. Windows can reuse a window handle, and a leftover entry with its old procedure
    // would make Register skip subclassing the new window.
    if (message == WM_DESTROY) {
        LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        Registry().RemoveKey(window);
        return result;
    }
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

bool nFilePath::DropTarget::GetDroppedFiles(HDROP drop, nArray<nFilePath>& files, const char* filter, int limit)
{
    nFileFilter patterns;
    if (filter)
        patterns = nFileFilter(filter);
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Counts what is already in the array, including files the caller put there; names the
        // filter rejects use up nothing. With limit 1 and *.avi, a drop of a.txt and b.avi still
        // yields b.avi. A limit of 0 takes none.
        if (limit >= 0 && files.GetSize() >= limit)
            break;
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        // The length excludes the terminator, so 255 characters just fill the 256-byte buffer.
        if (length == 0 || length > static_cast<UINT>(nFilePath::MaxLength))
            continue;  // a name that long would not fit a path
        char name[nFilePath::BufferSize] = {};
        if (DragQueryFileA(drop, i, name, sizeof(name)) != length)
            continue;
        if (!filter || patterns.Matches(name))
            files.Add(nFilePath(name));
    }
    return true;
}
