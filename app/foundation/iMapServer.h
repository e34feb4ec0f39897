// The list-model interfaces. A model (iMapServer) holds the rows as
// iDisplayItem objects and is the one truth for their order, selection and
// current row; views (iMapClient) attach to it and redraw from it when told.
//
//   model.AddClient(&view, true);   // view gets SetItemCount(n), then Refresh()
//   model.Select(2, true, 0);       // view gets SelectionChanged(2) first
//   model.AddClient(&view, false);  // detached, view.m_pMapServer cleared
#pragma once

#include "iDisplayItem.h"

class iMapClient;
class nDisplayItems;

class iMapServer {
public:
    // Slots in this order.
    virtual int GetCount() = 0;
    virtual bool SetCurrentIndex(int index, iMapClient* source) = 0;
    virtual int GetCurrentIndex() = 0;  // -1 when none
    virtual void RefreshClients() = 0;
    virtual bool AddClient(iMapClient* client, bool attach) = 0;
    virtual bool Reserved(int a, int b) = 0;  // false in every model
    virtual bool TransferClients(nDisplayItems* other) = 0;
    virtual bool IsSelected(int index) = 0;
    // True when the number of selected rows changed.
    virtual bool SelectRange(int first, int last, bool select, int reserved) = 0;
    virtual bool Select(int index, bool select, int reserved) = 0;
    virtual int RemoveSelected(int reserved) = 0;  // rows removed
    virtual bool MoveSelected(int toIndex) = 0;
    virtual void EditItem(int index, int column) = 0;
    virtual void ItemAction(int index, int a, int b, int c, int ignored) = 0;
    virtual bool DrawItem(DrawItemRecord* record) = 0;
    virtual bool ItemMouse(MouseItemRecord* record) = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrev() = 0;
    virtual const char* GetItemText(int index, int column) = 0;
    virtual int GetItemImage(int index, int column) = 0;
    virtual int GetItemIndent(int index, int column) = 0;
    virtual void GetItemTextInto(int index, ItemTextRequest* request) = 0;
    // which: 0 every row, 1 the selected rows.
    virtual bool SumProperty(DisplayProperty* result, int propertyId, int which) = 0;
    virtual void Sort(int column) = 0;
    virtual bool UpdateItems(int argument, int which) = 0;

protected:
    ~iMapServer() = default;
};

class iMapClient {
public:
    // The model this view is attached to; set and cleared by the model.
    iMapServer* m_pMapServer = nullptr;

    // Slots in this order; empty defaults.
    virtual void SelectionChanged(int index);  // before a row's flag changes
    virtual void SetItemCount(int count);      // the number of rows changed
    virtual void Refresh();                    // re-read selection, show current row
    virtual void SetCurrent(int index);
    virtual void ItemChanged(int index);  // after a row was edited
    virtual ~iMapClient() = default;
};
