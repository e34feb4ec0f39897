#include "nAppSettings.h"

#include <cstring>

namespace {
const UINT kWidthAndOrder = LVCF_WIDTH | LVCF_ORDER;
}  // namespace

nAppSettings::nAppSettings() {}

nAppSettings::~nAppSettings() {}

BOOL nAppSettings::StoreWindowPlacement(const char* name, HWND window)
{
    const bool existed = m_placements.Lookup(name);
    WINDOWPLACEMENT& placement = m_placements[name];
    if (!existed)
        std::memset(&placement, 0, sizeof placement);
    placement.length = sizeof(WINDOWPLACEMENT);
    return GetWindowPlacement(window, &placement);
}

BOOL nAppSettings::RestoreWindowPlacement(const char* name, HWND window, bool keepVisibility)
{
    WINDOWPLACEMENT* stored = m_placements.LookupValue(name);
    if (!stored)
        return 0;
    WINDOWPLACEMENT placement = *stored;
    placement.length = sizeof(WINDOWPLACEMENT);
    if (keepVisibility) {
        // Keep what the window shows now; only its rectangles move.
        WINDOWPLACEMENT current = {};
        current.length = sizeof current;
        if (GetWindowPlacement(window, &current))
            placement.showCmd = current.showCmd;
    }
    return SetWindowPlacement(window, &placement);
}

bool nAppSettings::StoreListColumns(const char* name, HWND listView)
{
    HWND header = reinterpret_cast<HWND>(SendMessageA(listView, LVM_GETHEADER, 0, 0));
    int count = header ? int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    ColumnMap& columns = m_columns[name];
    for (int i = 0; i < count; ++i) {
        const bool existed = columns.Lookup(i);
        LVCOLUMNA& column = columns[i];
        if (!existed)
            std::memset(&column, 0, sizeof column);
        column.mask = kWidthAndOrder;
        SendMessageA(listView, LVM_GETCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&column));
    }
    return true;
}

bool nAppSettings::RestoreListColumns(const char* name, HWND listView)
{
    ColumnMap* columns = m_columns.LookupValue(name);
    if (!columns)
        return false;
    // Records were created in column order, so their insertion order counts
    // the column numbers.
    int number = 0;
    for (POSITION pos = columns->GetStartPosition(); pos; ++number) {
        LVCOLUMNA& column = columns->GetNext(pos);
        column.mask = kWidthAndOrder;
        SendMessageA(listView, LVM_SETCOLUMNA, WPARAM(number), reinterpret_cast<LPARAM>(&column));
    }
    return true;
}
