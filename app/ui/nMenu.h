// nMenu: popup menus built from command ids, string lists, maps and list
// models. Every menu it creates is listed by handle (nMenu::Find), with the
// text of each item by command id, so that owner-drawn menus can be drawn
// by the skin engine.
//
//   nMenu menu(true, false);
//   menu.AppendCommands(ID_PLAY, 0, ID_STOP, -10);   // item, separator, item
//   menu.TrackPopup(TPM_RIGHTBUTTON, this);
#pragma once

#include "AfxWin.h"
#include "nMap.h"

class iMapServer;

class nMenu {
public:
    typedef nMap<int, int, CString, const CString&> TextMap;
    typedef nMap<CString, const char*, CString, const CString&> NamedTextMap;
    // The end of an AppendCommands list.
    enum { EndOfCommands = -10 };

    nMenu(bool popup = true, bool ownerDraw = false);
    // Wraps an existing menu: not owned, not listed, no texts.
    nMenu(HMENU menu, bool ownerDraw);
    nMenu(const nMenu&) = delete;
    nMenu& operator=(const nMenu&) = delete;
    virtual void Reserved1(int) {}
    virtual void Reserved2(int) {}
    virtual ~nMenu();

    bool Create(bool popup, bool ownerDraw);
    bool Destroy();
    HMENU GetHandle() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL AppendItem(UINT flags, UINT commandId, const char* text);
    // The command's string resource as its text; a separator for id 0 or a
    // command without a string.
    bool AppendCommand(UINT commandId);
    bool AppendCommands(int commandId, ...);
    // The model's first-column texts with ids base + i (1 + i for a negative
    // base), a new column every breakEvery items; then the item at
    // checkIndex among them (the model's current one when negative) checked.
    bool AppendList(iMapServer* model, int baseId, int breakEvery, int checkIndex);
    // The map's texts, ids its keys for a negative base, else base + i.
    bool AppendMap(TextMap& map, int checkPosition, int baseId, int breakEvery);
    bool AppendStringMap(NamedTextMap& map, int checkPosition, int baseId, int breakEvery);
    // Items 1, 2, 3 ... of the texts, up to a null.
    bool AppendStrings(const char* text, ...);
    UINT CheckItem(UINT idOrPosition, bool check, bool byCommand);

    // Shows the popup (at the cursor when point is null; owned by the
    // application's main window when owner is null).
    BOOL TrackPopup(UINT flags, CWnd* owner = nullptr, const POINT* point = nullptr, const RECT* exclude = nullptr);
    // The model's items as a popup; the chosen one becomes the current item.
    int PopupList(iMapServer* model, int breakEvery, CWnd* owner, const POINT* point, const RECT* exclude);

    // The text stored for an item; null when none.
    const CString* GetItemText(UINT commandId);
    // The menu of a handle among those created here; null when none.
    static nMenu* Find(HMENU menu);

private:
    // One run of items: flags, a stored text and a column break each.
    void AppendRun(int index, int breakEvery, UINT id, const char* text);

    TextMap m_texts;
    HMENU m_hMenu = nullptr;
    bool m_bOwned = false;
    bool m_bOwnerDraw = false;
};
