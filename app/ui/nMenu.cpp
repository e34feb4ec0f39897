/*
 * Builds Win32 menus from string resources, models, maps and argument lists. Create enters the
 * owned handle in one table shared by the nMenu objects, where Find looks it up, and Destroy takes
 * it out again. AppendItem and AppendRun also keep each command's text in m_texts, because Windows
 * stores no string for an owner-drawn item; GetItemText reads it back. A menu is filled first and
 * then shown by TrackPopup; PopupList does both.
 */
#include "nMenu.h"

#include "iMapServer.h"

#include <cstdarg>

namespace {

nMap<HMENU, HMENU, nMenu*, nMenu*>& MenuTable()
{
    // Built at first use, so it is ready even for a menu made during static initialisation.
    static nMap<HMENU, HMENU, nMenu*, nMenu*> table;
    return table;
}

}  // namespace

nMenu::nMenu(bool popup, bool ownerDraw)
{
    Create(popup, ownerDraw);
}

// Wraps an existing menu: the handle is not entered in the table, so Find does not lead to this
// object.
nMenu::nMenu(HMENU menu, bool ownerDraw) : m_hMenu(menu), m_bOwnerDraw(ownerDraw) {}

nMenu::~nMenu()
{
    Destroy();
}

nMenu* nMenu::Find(HMENU menu)
{
    nMenu* found = nullptr;
    MenuTable().Lookup(menu, found);
    return found;
}

bool nMenu::Create(bool popup, bool ownerDraw)
{
    Destroy();
    m_hMenu = popup ? ::CreatePopupMenu() : ::CreateMenu();
    if (!m_hMenu)
        return false;
    // The table holds this object's address, so the object must stay where it is until Destroy.
    MenuTable()[m_hMenu] = this;
    m_bOwnerDraw = ownerDraw;
    m_bOwned = true;
    return true;
}

bool nMenu::Destroy()
{
    if (m_bOwned && m_hMenu) {
        // Removed before the handle dies, since Windows may give the same value to a new menu.
        MenuTable().RemoveKey(m_hMenu);
        ::DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
        m_bOwned = false;
    }
    return false;
}

BOOL nMenu::AppendItem(UINT flags, UINT commandId, const char* text)
{
    if (commandId != 0) {
        m_texts[static_cast<int>(commandId)] = text ? text : "";
        if (m_bOwnerDraw)
            flags |= MF_OWNERDRAW;
    }
    return ::AppendMenuA(m_hMenu, flags, commandId, text);
}

bool nMenu::AppendCommand(UINT commandId)
{
    // One text for every call: menus are built on the UI thread only.
    static CString text;
    // Id 0 and an id without a string both end as a separator.
    if (commandId != 0 && text.LoadString(commandId))
        return AppendItem(0, commandId, text) != FALSE;
    return ::AppendMenuA(m_hMenu, MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool nMenu::AppendCommands(int commandId, ...)
{
    va_list ids;
    va_start(ids, commandId);
    // The first id is always taken, even when it is the terminator.
    for (int id = commandId;;) {
        // The arguments must end with EndOfCommands, or va_arg would read past them.
        AppendCommand(static_cast<UINT>(id));
        id = va_arg(ids, int);
        if (id == EndOfCommands)
            break;
    }
    va_end(ids);
    return true;
}

void nMenu::AppendRun(int index, int breakEvery, UINT id, const char* text)
{
    // With breakEvery 20, items 20 and 40 start new columns; index 0 never does, and a breakEvery
    // of 0 turns the breaks off.
    UINT flags = (breakEvery != 0 && index > 0 && index % breakEvery == 0) ? MF_MENUBARBREAK : 0;
    if (id != 0) {
        if (m_bOwnerDraw)
            flags |= MF_OWNERDRAW;
        m_texts[static_cast<int>(id)] = text ? text : "";
    }
    ::AppendMenuA(m_hMenu, flags, id, text);
}

bool nMenu::AppendList(iMapServer* model, int baseId, int breakEvery, int checkIndex)
{
    if (!m_hMenu || !model)
        return false;
    // Lets checkIndex count from the first item added here: after 3 older items, index 2 is
    // position 5.
    int before = ::GetMenuItemCount(m_hMenu);
    int count = model->GetCount();
    for (int i = 0; i < count; ++i) {
        UINT id = static_cast<UINT>(baseId < 0 ? 1 + i : baseId + i);
        AppendRun(i, breakEvery, id, model->GetItemText(i, 0));
    }
    int checked = checkIndex >= 0 ? before + checkIndex : model->GetCurrentIndex();
    if (checked >= 0)
        ::CheckMenuItem(m_hMenu, static_cast<UINT>(checked), MF_BYPOSITION | MF_CHECKED);
    return true;
}

bool nMenu::AppendMap(TextMap& map, int checkPosition, int baseId, int breakEvery)
{
    if (!m_hMenu)
        return false;
    int i = 0;
    POSITION position = map.GetStartPosition();
    while (position) {
        const int* key = nullptr;
        const CString& text = map.GetNext(position, key);
        // A negative base makes the map's own key the command id.
        UINT id = static_cast<UINT>(baseId < 0 ? *key : baseId + i);
        AppendRun(i++, breakEvery, id, text);
    }
    // Unlike checkIndex in AppendList, this position counts from the menu's first item.
    if (checkPosition >= 0)
        ::CheckMenuItem(m_hMenu, static_cast<UINT>(checkPosition), MF_BYPOSITION | MF_CHECKED);
    return true;
}

bool nMenu::AppendStringMap(NamedTextMap& map, int checkPosition, int baseId, int breakEvery)
{
    if (!m_hMenu)
        return false;
    int i = 0;
    POSITION position = map.GetStartPosition();
    while (position) {
        const CString& text = map.GetNext(position);
        UINT id = static_cast<UINT>(baseId < 0 ? 1 + i : baseId + i);
        AppendRun(i++, breakEvery, id, text);
    }
    if (checkPosition >= 0)
        ::CheckMenuItem(m_hMenu, static_cast<UINT>(checkPosition), MF_BYPOSITION | MF_CHECKED);
    return true;
}

bool nMenu::AppendStrings(const char* text, ...)
{
    va_list texts;
    va_start(texts, text);
    // Ids count up from 1, and the arguments must end with a null pointer. These texts are not
    // kept in m_texts.
    UINT id = 1;
    for (const char* item = text; item; item = va_arg(texts, const char*))
        ::AppendMenuA(m_hMenu, 0, id++, item);
    va_end(texts);
    return true;
}

UINT nMenu::CheckItem(UINT idOrPosition, bool check, bool byCommand)
{
    return ::CheckMenuItem(m_hMenu, idOrPosition,
                           (byCommand ? MF_BYCOMMAND : MF_BYPOSITION) | (check ? MF_CHECKED : MF_UNCHECKED));
}

BOOL nMenu::TrackPopup(UINT flags, CWnd* owner, const POINT* point, const RECT* exclude)
{
    POINT at;
    if (point)
        at = *point;
    else
        ::GetCursorPos(&at);
    HWND window = owner ? owner->GetSafeHwnd() : nullptr;
    if (!window && AfxGetMainWnd())
        window = AfxGetMainWnd()->GetSafeHwnd();
    // With TPM_RETURNCMD the result is the chosen id, or 0 when nothing is picked; without it, a
    // success flag.
    return ::TrackPopupMenu(m_hMenu, flags, at.x, at.y, 0, window, exclude);
}

int nMenu::PopupList(iMapServer* model, int breakEvery, CWnd* owner, const POINT* point, const RECT* exclude)
{
    AppendList(model, 1, breakEvery, -1);
    int chosen = TrackPopup(TPM_RETURNCMD, owner, point, exclude);
    if (chosen <= 0 || !model)
        return 0;
    // The ids start at 1 because 0 means nothing chosen, so id 3 selects index 2.
    model->SetCurrentIndex(chosen - 1, nullptr);
    return 1;
}

const CString* nMenu::GetItemText(UINT commandId)
{
    return m_texts.LookupValue(static_cast<int>(commandId));
}
