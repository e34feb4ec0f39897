// nWndHelper: filling and reading combo boxes, list boxes and list views
// from the program's containers, embedding a window in another, and the
// names of window messages for traces. An operation on a helper whose
// window no longer exists answers false (or 0).
//
//   nWndHelper(dialog).FillFromMap(formats, IDC_FORMAT);
#pragma once

#include "AfxWin.h"
#include "nMap.h"

class iMapServer;

class nWndHelper {
public:
    typedef nMap<int, int, CString, const CString&> TextMap;

    explicit nWndHelper(HWND window) : m_hWnd(window) {}
    virtual ~nWndHelper() = default;

    // The control of the id is the window's dialog item; id 0 is the window.
    bool FillCombo(iMapServer* model, UINT controlId = 0);
    // Texts and, as item data, the keys.
    bool FillFromMap(TextMap& map, UINT controlId = 0);
    bool FillFromModel(iMapServer* model, UINT controlId = 0);
    bool SetCurSel(UINT controlId, int index);
    // 0 for controls that are neither combo nor list boxes.
    int GetCurSel(UINT controlId);
    // Makes the window a child of the new parent, over its whole client
    // area; returns the previous parent.
    HWND Embed(HWND newParent);
    HWND EmbedAsChild(HWND newParent);

    // The name of one of the standard messages WM_NULL ... WM_POWERBROADCAST;
    // "" for any other number.
    static const char* GetMessageName(UINT message);

private:
    HWND Target(UINT controlId) const;
    enum ControlKind { KindCombo, KindList, KindListView };
    static ControlKind KindOf(HWND control);

    HWND m_hWnd;
};
