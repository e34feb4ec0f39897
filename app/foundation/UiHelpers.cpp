#include "UiHelpers.h"

#include <cstring>
#include <string>

#include "nMap.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The largest character boundary of text at or below count bytes, so that a
// cut never ends with the lead byte of a double-byte character.
int BoundaryAtOrBelow(const char* text, int count)
{
    int boundary = 0;
    const char* p = text;
    while (*p) {
        const char* next = CharNextA(p);
        int end = static_cast<int>(next - text);
        if (end > count || next == p)
            break;
        boundary = end;
        p = next;
    }
    return boundary;
}

void AppendPrefix(std::string& out, const char* text, int count)
{
    if (count > 0)
        out.append(text, static_cast<size_t>(BoundaryAtOrBelow(text, count)));
}

}  // namespace

int CompactPath(char* out, const char* path, int size)
{
    if (!out || size <= 0)
        return 0;
    if (!path)
        path = "";
    int length = static_cast<int>(std::strlen(path));
    if (length + 1 < size) {
        std::memcpy(out, path, static_cast<size_t>(length) + 1);
        return 1;
    }

    // The output separator: the last one of the path ("\" without any).
    char separator = '\\';
    const char* fileName = path;
    for (const char* p = path; *p; p = CharNextA(p)) {
        if (IsSeparator(*p))
            separator = *p;
        // The file part starts after the last separator or colon that is
        // followed by a character other than a separator.
        if ((IsSeparator(*p) || *p == ':') && p[1] && !IsSeparator(p[1]))
            fileName = p + 1;
    }
    int fileLength = static_cast<int>(std::strlen(fileName));

    std::string result;
    if (fileName == path && size >= 4) {
        AppendPrefix(result, path, size - 4);
        result += "...";
    } else if (fileName != path && size >= 7 && (fileLength + 4 < size || size >= 8)) {
        AppendPrefix(result, path, size - 5 - fileLength);
        result += "...";
        result += separator;
        if (fileLength + 4 < size) {
            result += fileName;
        } else {
            AppendPrefix(result, fileName, size - 8);
            result += "...";
        }
    } else {
        // Too little room for anything but dots around one separator (also
        // at size 7, where a cut file name and its dots would not fit).
        for (int i = 0; i < size - 1; ++i)
            result += i == 3 ? separator : '.';
    }
    if (static_cast<int>(result.size()) >= size)
        result.resize(static_cast<size_t>(size) - 1);
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

BOOL RouteCmdMsg(CDialog* dialog, CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (!dialog)
        return FALSE;
    if (id == IDOK || id == IDCANCEL || id == ID_APP_EXIT)
        return dialog->CDialog::OnCmdMsg(id, code, extra, info);
    if (!target)
        return FALSE;
    CCmdUI update;
    if (!extra) {
        update.m_nID = id;
        update.m_pOther = dialog->GetDlgItem(static_cast<int>(id));
        extra = &update;
    }
    if (info) {
        // Only a question whether a handler exists: answer it, run nothing.
        return target->OnCmdMsg(id, code, extra, info);
    }
    target->OnCmdMsg(id, code, extra, nullptr);
    if (code >= 0 && code <= 0x8000) {
        dialog->UpdateDialogControls(dialog, FALSE);
        dialog->UpdateDialogControls(target, FALSE);
    }
    return TRUE;
}

void SkinDialogChildren(CWnd* dialog)
{
    HWND parent = dialog ? dialog->GetSafeHwnd() : nullptr;
    if (!parent)
        return;
    nMap<HWND, HWND, HWND, HWND> visited(10);
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (visited.Lookup(child))
            break;
        visited[child] = child;
        char className[256] = {};
        GetClassNameA(child, className, sizeof(className) - 1);
        if (lstrcmpiA(className, "Button") != 0 && lstrcmpiA(className, "Static") != 0)
            continue;
        // Controls the dialog's code handles itself keep their texts.
        if (CWnd::FromHandlePermanent(child))
            continue;
        CString text;
        if (text.LoadString(static_cast<UINT>(GetDlgCtrlID(child))))
            SetWindowTextA(child, text);
    }
}
