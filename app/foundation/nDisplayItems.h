// nDisplayItems: the base implementation of a list model. It keeps the
// attached views (in attach order) and implements every operation that only
// forwards to a row or to the views; storage, selection and order belong to
// the concrete model, nNotifyMap.
#pragma once

#include "iMapServer.h"
#include "nMap.h"

class nDisplayItems : public iMapServer, public iArchiveItem {
public:
    nDisplayItems();
    nDisplayItems(const nDisplayItems&) = delete;
    nDisplayItems& operator=(const nDisplayItems&) = delete;

    // Own slots of iMapServer.
    void RefreshClients() override;
    bool AddClient(iMapClient* client, bool attach) override;
    bool Reserved(int a, int b) override;
    bool TransferClients(nDisplayItems* other) override;
    bool MoveSelected(int toIndex) override;  // default: refresh every view
    void EditItem(int index, int column) override;
    void ItemAction(int index, int a, int b, int c, int ignored) override;
    bool DrawItem(DrawItemRecord* record) override;
    bool ItemMouse(MouseItemRecord* record) override;
    bool MoveNext() override;
    bool MovePrev() override;
    const char* GetItemText(int index, int column) override;
    int GetItemImage(int index, int column) override;
    int GetItemIndent(int index, int column) override;
    void GetItemTextInto(int index, ItemTextRequest* request) override;
    bool SumProperty(DisplayProperty* result, int propertyId, int which) override;
    bool UpdateItems(int argument, int which) override;

    // The row at position index of the model's order; null outside it.
    virtual iDisplayItem* GetItem(int index) = 0;
    virtual ~nDisplayItems();

    // Every view's SetItemCount with the row count, in attach order.
    void NotifyClients();
    int GetClientCount() const { return m_Clients.GetCount(); }

protected:
    typedef nMap<iMapClient*, iMapClient*, iMapClient*, iMapClient*> ClientSet;
    // A copy of the attached views, so that a view may detach itself (or
    // others) while it is being told something.
    nArray<iMapClient*, iMapClient*> SnapshotClients() const;

    ClientSet m_Clients;
};
