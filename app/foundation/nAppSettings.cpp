/*
 * Keeps window placements and list-view column layouts in two maps keyed by name, so that windows
 * can be put back as they were. The Store methods read the live window into a map; the Restore
 * methods apply the stored record and fail when the name has none. SerializeLayout carries both
 * maps to or from an archive, converting each entry through a small record type. Loading merges by
 * name: a loaded entry replaces the one of the same name, and the others stay.
 */
#include "nAppSettings.h"

#include <cstring>

namespace {
const UINT kWidthAndOrder = LVCF_WIDTH | LVCF_ORDER;
// More columns than a list view of the program has: a larger stored count
// is damage.
const int kMaxColumns = 64;

// One placement in the archive: its name and the record's bytes.
struct PlacementRecord : iArchiveItem {
    CString name;
    WINDOWPLACEMENT placement = {};
    void Serialize(iArchive* archive) override
    {
        SerializeString(archive, "name", name);
        SerializeBinary(archive, "placement", placement);
    }
};

// One column layout: its name and, per column, width and position.
struct ColumnsRecord : iArchiveItem {
    CString name;
    int count = 0;
    // Two values per column, width then position, 8 bytes in all; 64 columns fill the 512 bytes
    // exactly.
    int32_t widthAndOrder[2 * kMaxColumns] = {};
    void Serialize(iArchive* archive) override
    {
        SerializeString(archive, "name", name);
        SerializeBinary(archive, "count", count);
        // Must come before the read below, which would overrun the array with a larger count: a
        // stored 65 becomes 0 and no column is read.
        if (count < 0 || count > kMaxColumns)
            count = 0;
        if (archive->IsStoring())
            archive->WriteBinary("columns", widthAndOrder, count * 8);
        else if (count && !archive->ReadBinary("columns", widthAndOrder, count * 8))
            count = 0;
    }
};
}  // namespace

nAppSettings::nAppSettings() {}

nAppSettings::~nAppSettings() {}

BOOL nAppSettings::StoreWindowPlacement(const char* name, HWND window)
{
    // Asked before operator[] creates the entry, so that just a new record is zeroed.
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
    // A copy, so that replacing showCmd below leaves the stored placement unchanged.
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
    // Without a header control the count is 0: the name still gets its entry, and the result is
    // still true.
    int count = header ? int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    ColumnMap& columns = m_columns[name];
    for (int i = 0; i < count; ++i) {
        const bool existed = columns.Lookup(i);
        LVCOLUMNA& column = columns[i];
        if (!existed)
            std::memset(&column, 0, sizeof column);
        // The list view reads the mask to decide which fields to fill, so it has to be set before
        // each request.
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
        // Limits the change to width and position; the column's title and alignment stay as they
        // are.
        column.mask = kWidthAndOrder;
        SendMessageA(listView, LVM_SETCOLUMNA, WPARAM(number), reinterpret_cast<LPARAM>(&column));
    }
    return true;
}

void nAppSettings::SerializeLayout(iArchive* archive)
{
    int count = m_placements.GetCount();
    // When storing, count goes in as the number of entries; when loading, it comes back as the
    // number stored.
    if (iArchive* placements = archive->OpenCollection("Placements", count)) {
        POSITION pos = archive->IsStoring() ? m_placements.GetStartPosition() : nullptr;
        for (int i = 0; i < count; ++i) {
            PlacementRecord record;
            if (archive->IsStoring()) {
                const CString* name = nullptr;
                record.placement = m_placements.GetNext(pos, name);
                record.name = *name;
            }
            placements->SerializeItem(ArchiveIndexName("Element_", i), &record);
            // A placement missing from the archive leaves length at 0, so this test drops it along
            // with unnamed records and those of another size.
            if (!archive->IsStoring() && !record.name.IsEmpty() && record.placement.length == sizeof(WINDOWPLACEMENT))
                m_placements[record.name] = record.placement;
        }
        placements->Release();
    }

    count = m_columns.GetCount();
    if (iArchive* layouts = archive->OpenCollection("Columns", count)) {
        POSITION pos = archive->IsStoring() ? m_columns.GetStartPosition() : nullptr;
        for (int i = 0; i < count; ++i) {
            ColumnsRecord record;
            if (archive->IsStoring()) {
                const CString* name = nullptr;
                ColumnMap& columns = m_columns.GetNext(pos, name);
                record.name = *name;
                // Stops at 64 columns, the room in the record's array.
                for (POSITION column = columns.GetStartPosition(); column && record.count < kMaxColumns;) {
                    const LVCOLUMNA& stored = columns.GetNext(column);
                    // Column 1, 120 wide at position 0, puts 120 into slot 2 and 0 into slot 3.
                    record.widthAndOrder[2 * record.count] = stored.cx;
                    record.widthAndOrder[2 * record.count + 1] = stored.iOrder;
                    ++record.count;
                }
            }
            layouts->SerializeItem(ArchiveIndexName("Element_", i), &record);
            if (archive->IsStoring() || record.name.IsEmpty())
                continue;
            ColumnMap& columns = m_columns[record.name];
            // Clears columns beyond the loaded count and restarts the insertion order at column 0,
            // which RestoreListColumns relies on for its numbering.
            columns.RemoveAll();
            for (int c = 0; c < record.count; ++c) {
                LVCOLUMNA column = {};
                column.mask = kWidthAndOrder;
                column.cx = record.widthAndOrder[2 * c];
                column.iOrder = record.widthAndOrder[2 * c + 1];
                columns[c] = column;
            }
        }
        layouts->Release();
    }
}
