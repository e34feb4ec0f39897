/*
 * Connects the rows of a list with the views that show it. Calls about one row look it up through
 * GetItem and forward to it, giving a neutral answer when the position holds no row; calls about
 * the list as a whole go to the attached views. An entry in m_Clients and the m_pMapServer of that
 * view are two ends of one link, so AddClient, TransferClients and the destructor change both.
 * Loops that call into views run over SnapshotClients, not over the map itself.
 */
#include "nDisplayItems.h"

#include "DebugTrace.h"

nDisplayItems::nDisplayItems() = default;

nDisplayItems::~nDisplayItems()
{
    // Without this, a view still attached would keep pointing at a destroyed model. No view is
    // called here, so the map can be walked directly.
    POSITION pos = m_Clients.GetStartPosition();
    while (pos) {
        iMapClient* client = m_Clients.GetNext(pos);
        if (client)
            client->m_pMapServer = nullptr;
    }
    m_Clients.RemoveAll();
}

nArray<iMapClient*, iMapClient*> nDisplayItems::SnapshotClients() const
{
    nArray<iMapClient*, iMapClient*> clients;
    POSITION pos = m_Clients.GetStartPosition();
    while (pos)
        clients.Add(m_Clients.GetNext(pos));
    return clients;
}

void nDisplayItems::NotifyClients()
{
    nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
    for (int i = 0; i < clients.GetSize(); ++i)
        clients[i]->SetItemCount(GetCount());
}

void nDisplayItems::RefreshClients()
{
    nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
    for (int i = 0; i < clients.GetSize(); ++i) {
        clients[i]->SetItemCount(GetCount());
        clients[i]->Refresh();
    }
}

bool nDisplayItems::AddClient(iMapClient* client, bool attach)
{
    if (!client)
        return false;
    if (attach) {
        m_Clients[client] = client;  // attached again: still one entry
        // Set before the view is told anything, so that a view asking its model for rows inside
        // SetItemCount or Refresh already reaches this one.
        client->m_pMapServer = this;
        client->SetItemCount(GetCount());
        client->Refresh();
        return true;
    }
    if (!m_Clients.RemoveKey(client))
        return false;
    client->m_pMapServer = nullptr;
    return true;
}

bool nDisplayItems::Reserved(int, int)
{
    return false;
}

bool nDisplayItems::TransferClients(nDisplayItems* other)
{
    if (other == this)
        return false;
    nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
    // Emptied first, so this model holds none of the views while other takes them over. AddClient
    // of other then overwrites m_pMapServer and sends the new row count and a refresh; with a null
    // other the views end up detached.
    m_Clients.RemoveAll();
    for (int i = 0; i < clients.GetSize(); ++i) {
        if (other)
            other->AddClient(clients[i], true);
        else
            clients[i]->m_pMapServer = nullptr;
    }
    return true;
}

bool nDisplayItems::MoveSelected(int)
{
    nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
    for (int i = 0; i < clients.GetSize(); ++i)
        clients[i]->Refresh();
    return true;
}

void nDisplayItems::EditItem(int index, int column)
{
    iDisplayItem* item = GetItem(index);
    if (!item)
        return;
    item->Edit(column);
    nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
    for (int i = 0; i < clients.GetSize(); ++i)
        clients[i]->ItemChanged(index);
}

void nDisplayItems::ItemAction(int index, int a, int b, int c, int)
{
    if (iDisplayItem* item = GetItem(index))
        item->Action(index, a, b, c);
}

bool nDisplayItems::DrawItem(DrawItemRecord* record)
{
    iDisplayItem* item = record ? GetItem(record->nItem) : nullptr;
    return item ? item->Draw(record) : false;
}

bool nDisplayItems::ItemMouse(MouseItemRecord* record)
{
    iDisplayItem* item = record ? GetItem(record->nItem) : nullptr;
    return item ? item->OnMouse(record) : false;
}

bool nDisplayItems::MoveNext()
{
    int current = GetCurrentIndex();
    // Stops an empty list too: with 0 rows, an index of -1 gives -1 >= -1. With 3 rows, -1 moves
    // on to row 0 and 2 is the end.
    if (current >= GetCount() - 1)
        return false;
    SetCurrentIndex(current + 1, nullptr);
    return true;
}

bool nDisplayItems::MovePrev()
{
    int current = GetCurrentIndex();
    if (current <= 0)
        return false;
    SetCurrentIndex(current - 1, nullptr);
    return true;
}

const char* nDisplayItems::GetItemText(int index, int column)
{
    iDisplayItem* item = GetItem(index);
    const char* text = item ? item->GetText(column) : nullptr;
    return text ? text : "";
}

int nDisplayItems::GetItemImage(int index, int column)
{
    iDisplayItem* item = GetItem(index);
    return item ? item->GetNumber(column) : 0;
}

int nDisplayItems::GetItemIndent(int, int)
{
    return 0;
}

void nDisplayItems::GetItemTextInto(int index, ItemTextRequest* request)
{
    // The request receives the row's own pointer, not a copy, so it is good only as long as that
    // text is.
    if (request)
        request->pszText = GetItemText(index, request->nColumn);
}

bool nDisplayItems::SumProperty(DisplayProperty* result, int propertyId, int which)
{
    if (!result)
        return false;
    int count = GetCount();
    if (count == 0) {
        result->pValue = nullptr;
        result->nType = DISPPROP_NONE;
        return false;
    }
    bool answered = false;
    for (int i = 0; i < count; ++i) {
        // A which of 0 takes all rows and 1 the selected ones; with other values each row is
        // skipped and the result is false.
        if (which == 1 ? !IsSelected(i) : which != 0)
            continue;
        iDisplayItem* item = GetItem(i);
        DisplayProperty property = {};
        if (!item || !item->GetProperty(&property, propertyId))
            continue;
        // Set before the value check: a row that answers without a value still makes the result
        // true.
        answered = true;
        if (!result->pValue || !property.pValue)
            continue;
        // The caller chooses the type and supplies the starting value, which is not cleared here:
        // rows of 3 and 4 on a start of 10 give 17. The row's value is read as the caller's type.
        switch (result->nType) {
        case DISPPROP_SUM_INT:
            *static_cast<INT32*>(result->pValue) += *static_cast<const INT32*>(property.pValue);
            break;
        case DISPPROP_SUM_DOUBLE:
            *static_cast<double*>(result->pValue) += *static_cast<const double*>(property.pValue);
            break;
        case DISPPROP_SUM_INT64: {
            LONGLONG value = *static_cast<const LONGLONG*>(property.pValue);
            DbgLog((LOG_TRACE, 2, "dispGetPropertyBig(%d) = %I64d", propertyId, value));
            *static_cast<LONGLONG*>(result->pValue) += value;
            break;
        }
        // Width and height grow separately: 320 x 240 and 200 x 480 give 320 x 480.
        case DISPPROP_MAX_SIZE: {
            auto* sum = static_cast<INT32*>(result->pValue);
            auto* size = static_cast<const INT32*>(property.pValue);
            if (sum[0] < size[0])
                sum[0] = size[0];
            if (sum[1] < size[1])
                sum[1] = size[1];
            break;
        }
        default:
            break;
        }
    }
    return answered;
}

bool nDisplayItems::UpdateItems(int argument, int which)
{
    if (which != 0 && which != 1)
        return false;
    bool any = false;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (which == 1 && !IsSelected(i))
            continue;
        // Update stands before any in the condition; the other way round, the first true would
        // keep later rows from being updated.
        if (iDisplayItem* item = GetItem(i))
            any = item->Update(argument) || any;
    }
    return any;
}
