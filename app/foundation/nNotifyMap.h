// nNotifyMap: an nMap that is also a list model (nDisplayItems) and an
// archive item. Its values are list rows (they derive from iDisplayItem);
// attached views hear of count changes after RemoveAll, after operator[]
// made an entry, after AddNew, SetAt and RemoveSelected. Plain nMap
// operations (RemoveKey ...) do not notify; their callers refresh the views.
//
//   nNotifyMap<int, int, kstLogEntry, kstLogEntry&> entries;
//   entries.AddClient(&list, true);
//   entries.SetAt(n, entry);          // list.SetItemCount(count)
//   entries.Sort(1);                  // rows' Compare(other, 1), stable
//   entries.Serialize(archive);       // "NotifyMap": Key_%d (raw key bytes), Value_%d
//
// Stored keys: the raw bytes of a trivially copyable key (integers are 4
// bytes, little-endian); nFilePath and kstListEntry keys use the images their
// headers define (StoreKeyImage / LoadKeyImage overloads, found unqualified).
#pragma once

#include <cstring>
#include <type_traits>

#include "iArchive.h"
#include "nDisplayItems.h"
#include "nMap.h"

// ---- key images ------------------------------------------------------------------

template <class KEY> inline void StoreKeyImage(iArchive* archive, const char* name, const KEY& key)
{
    static_assert(std::is_trivially_copyable<KEY>::value, "give this key type a StoreKeyImage of its own");
    archive->WriteBinary(name, &key, static_cast<int>(sizeof(KEY)));
}

template <class KEY> inline void LoadKeyImage(iArchive* archive, const char* name, KEY& key)
{
    static_assert(std::is_trivially_copyable<KEY>::value, "give this key type a LoadKeyImage of its own");
    archive->ReadBinary(name, &key, static_cast<int>(sizeof(KEY)));
}

// A text key is stored as its bytes with the terminating NUL and read back
// up to 1023 characters.
inline void StoreKeyImage(iArchive* archive, const char* name, const CString& key)
{
    archive->WriteBinary(name, static_cast<const char*>(key), key.GetLength() + 1);
}

inline void LoadKeyImage(iArchive* archive, const char* name, CString& key)
{
    char text[1024] = {};
    if (archive->ReadBinary(name, text, static_cast<int>(sizeof(text)) - 1))
        key = text;
}

// ---- the model ---------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class nNotifyMap : public nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>, public nDisplayItems {
    typedef nMap<KEY, ARG_KEY, VALUE, ARG_VALUE> Map;
    typedef typename Map::CAssoc CAssoc;
    static_assert(std::is_base_of<iDisplayItem, VALUE>::value,
                  "the values of a list model are list rows (iDisplayItem)");

public:
    explicit nNotifyMap(int blockSize = 10) : Map(blockSize) {}
    ~nNotifyMap() override = default;

    // Notifying forms of the map's operations.
    virtual void RemoveAll()
    {
        Map::RemoveAll();
        NotifyClients();
    }
    virtual VALUE& operator[](ARG_KEY key)
    {
        int before = this->m_nCount;
        VALUE& value = Map::operator[](key);
        if (this->m_nCount != before)
            NotifyClients();
        return value;
    }
    VALUE* AddNew(ARG_KEY key)
    {
        VALUE* value = Map::AddNew(key);
        NotifyClients();
        return value;
    }
    VALUE* SetAt(ARG_KEY key, ARG_VALUE value)
    {
        VALUE* stored = Map::SetAt(key, value);
        NotifyClients();
        return stored;
    }

    using Map::RemoveSelected;   // RemoveSelected() of the map, no notification
    using Map::SetCurrentIndex;  // SetCurrentIndex(index) of the map

    // iMapServer, as the model of the list views.
    int GetCount() override { return this->m_nCount; }
    bool SetCurrentIndex(int index, iMapClient*) override
    {
        if (index < 0 || index >= this->m_nCount)
            return false;
        // A row that is itself a model hands its views on to the new current
        // row (master-detail lists).
        iMapServer* previousModel = nullptr;
        if (VALUE* previous = Map::GetCurrentValue())
            previousModel = dynamic_cast<iMapServer*>(AsItem(previous));
        Map::SetCurrentIndex(index);
        iDisplayItem* item = AsItem(Map::GetCurrentValue());
        if (item)
            item->Activate(true, 0);
        if (previousModel)
            previousModel->TransferClients(dynamic_cast<nDisplayItems*>(item));
        return true;
    }
    int GetCurrentIndex() override { return Map::GetCurrentIndex(); }
    bool IsSelected(int index) override { return Map::IsSelected(index); }
    bool SelectRange(int first, int last, bool select, int) override
    {
        return Map::SetSelectedRange(first, last, select);
    }
    bool Select(int index, bool select, int) override
    {
        nArray<iMapClient*, iMapClient*> clients = SnapshotClients();
        for (int i = 0; i < clients.GetSize(); ++i)
            clients[i]->SelectionChanged(index);
        return Map::SetSelected(index, select);
    }
    int RemoveSelected(int) override
    {
        int removed = Map::RemoveSelected();
        NotifyClients();
        return removed;
    }
    bool MoveSelected(int toIndex) override
    {
        if (!Map::MoveSelected(toIndex))
            return false;
        return nDisplayItems::MoveSelected(toIndex);  // refreshes every view
    }
    void Sort(int column) override { Map::SortBy(&CompareRows, column); }
    iDisplayItem* GetItem(int index) override { return AsItem(Map::GetAtIndex(index)); }

    // iArchiveItem.
    void Serialize(iArchive* archive) override;

private:
    static iDisplayItem* AsItem(VALUE* value) { return value; }
    static int CompareRows(const VALUE* left, const VALUE* right, intptr_t column)
    {
        return AsItem(const_cast<VALUE*>(left))->Compare(AsItem(const_cast<VALUE*>(right)), static_cast<int>(column));
    }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nNotifyMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    if (archive->IsStoring()) {
        this->EnsureIndex();
        int count = this->m_nCount;
        iArchive* collection = archive->OpenCollection("NotifyMap", count);
        if (!collection)
            return;
        int i = 0;
        for (CAssoc* assoc = this->m_pHead; assoc; assoc = assoc->pNext, ++i) {
            StoreKeyImage(collection, ArchiveIndexName("Key_", i), assoc->key);
            collection->SerializeItem(ArchiveIndexName("Value_", i), static_cast<iArchiveItem*>(AsItem(&assoc->value)));
        }
        collection->Release();
        return;
    }

    // Loading fills an empty map, in stored order.
    Map::RemoveAll();
    int count = 0;
    iArchive* collection = archive->OpenCollection("NotifyMap", count);
    if (collection) {
        for (int i = 0; i < count; ++i) {
            this->FreeHashTable();
            this->RebuildIndex(true);
            CAssoc* assoc = this->NewAssoc();
            LoadKeyImage(collection, ArchiveIndexName("Key_", i), assoc->key);
            collection->SerializeItem(ArchiveIndexName("Value_", i), static_cast<iArchiveItem*>(AsItem(&assoc->value)));
        }
        collection->Release();
    }
    NotifyClients();
}
