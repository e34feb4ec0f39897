// iDisplayItem: a row of the program's list views. The list model hands its
// values out as this base; a row overrides what it shows (GetText per
// column, GetNumber as the cell's image), how it sorts (Compare) and what it
// does (Edit on a double click, Draw/OnMouse for owner-drawn cells).
//
// Records passed through the list model (all fields 32-bit):
//   DrawItemRecord   item, column, device context, cell rectangle, two zeros
//   MouseItemRecord  item, column, message, wParam, x in the cell, y in the row
//   ItemTextRequest  text filled by the model, then the column
//   DisplayProperty  pointer to the value, three words, combination type
#pragma once

#include <windows.h>

#include "iArchive.h"

struct DrawItemRecord {
    int nItem;
    int nColumn;
    HDC hDC;
    RECT* pRect;
    int reserved[2];
};

struct MouseItemRecord {
    int nItem;
    int nColumn;
    UINT message;
    WPARAM wParam;
    int x;  // relative to the cell's left edge
    int y;  // relative to the item's top
};

struct ItemTextRequest {
    const char* pszText;
    int nColumn;
};

// How iMapServer::SumProperty combines the answers of several rows.
enum DisplayPropertyType {
    DISPPROP_NONE = 0,
    DISPPROP_SUM_INT = 1,     // int32
    DISPPROP_KEEP = 2,        // no combination
    DISPPROP_SUM_DOUBLE = 3,  // double
    DISPPROP_SUM_INT64 = 4,   // int64
    DISPPROP_MAX_SIZE = 5     // two int32, component-wise maximum
};

struct DisplayProperty {
    void* pValue;  // GetProperty points it at the row's own value
    DWORD reserved[3];
    int nType;  // DisplayPropertyType
};

class iDisplayItem : public iArchiveItem {
public:
    // Slots in this order; every default is harmless.
    void Serialize(iArchive* archive) override;     // stores nothing
    virtual const char* GetName();                  // GetText(0)
    virtual const char* GetText(int column);        // ""
    virtual void Edit(int column);                  // double click
    virtual void Activate(bool active, int value);  // became the current row
    virtual void Reserved(int value);
    virtual int GetNumber(int column);  // image index of the cell: 0
    virtual void Action(int index, int a, int b, int c);
    virtual bool Draw(DrawItemRecord* record);      // false: the list draws the text
    virtual bool OnMouse(MouseItemRecord* record);  // false: not handled
    virtual bool GetProperty(DisplayProperty* property, int propertyId);
    virtual bool Update(int value);
    // Negative, zero or positive: the two rows' texts of the column compared
    // byte for byte within the code page (case-sensitive).
    virtual int Compare(iDisplayItem* other, int column);
    virtual ~iDisplayItem() = default;
};
