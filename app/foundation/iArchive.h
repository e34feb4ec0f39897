// The serialisation interfaces: every persistent class implements
// iArchiveItem, and its one Serialize both stores and loads through an
// iArchive, asking IsStoring which way to go.
//
//   void kstThing::Serialize(iArchive* ar)
//   {
//       SerializeBinary(ar, "m_nWidth", m_nWidth);      // <m_nWidth Size="4">D0020000</m_nWidth>
//       SerializeString(ar, "name", m_Name);            // <name>DVD</name>
//       ar->SerializeItem("folder", &m_Folder);         // <folder><path>...</path></folder>
//       SerializeArray(ar, "Profiles", m_Profiles);     // <Profiles Count="2"><Element_0>...
//   }
//
// Loading looks every value up by name, so order does not matter and a
// value that is absent leaves the field as it was (its default).
#pragma once

#include <cstdio>
#include <type_traits>

#include "AfxString.h"
#include "nArray.h"

class iArchive;

class iArchiveItem {
public:
    virtual void Serialize(iArchive* archive) = 0;

protected:
    ~iArchiveItem() = default;
};

class iArchive {
public:
    // Slots in this order.
    virtual bool ReadString(const char* name, CString& text) = 0;
    virtual bool ReadBinary(const char* name, void* buffer, int bufferSize) = 0;
    virtual void WriteString(const char* name, const char* text) = 0;
    virtual void WriteBinary(const char* name, const void* data, int size) = 0;
    // A child archive on the collection, or null when loading finds none.
    // It is owned by this archive and ends with it at the latest; Release
    // (or delete) ends it earlier.
    virtual iArchive* OpenCollection(const char* name, int& count) = 0;
    virtual void Release() = 0;
    virtual bool IsStoring() = 0;
    virtual bool SetStoring(int value) = 0;
    virtual const char* GetFileName() = 0;
    virtual bool Load(const char* fileName) = 0;
    virtual bool Save(const char* fileName) = 0;
    virtual void SerializeItem(const char* name, iArchiveItem* item) = 0;
    virtual ~iArchive() = default;
};

// ---- helpers for Serialize implementations ------------------------------------

// A plain value (integer, bool, double, POD record) as its raw little-endian
// bytes. Loading leaves the value unchanged when it is absent.
template <class T> inline bool SerializeBinary(iArchive* archive, const char* name, T& value)
{
    static_assert(std::is_trivially_copyable<T>::value, "store records field by field");
    if (archive->IsStoring()) {
        archive->WriteBinary(name, &value, static_cast<int>(sizeof(T)));
        return true;
    }
    return archive->ReadBinary(name, &value, static_cast<int>(sizeof(T)));
}

inline bool SerializeString(iArchive* archive, const char* name, CString& text)
{
    if (archive->IsStoring()) {
        archive->WriteString(name, text);
        return true;
    }
    return archive->ReadString(name, text);
}

// Name of the i-th member of a collection: "Element_%d", "Key_%d", ...
struct ArchiveIndexName {
    ArchiveIndexName(const char* prefix, int index) { std::snprintf(text, sizeof(text), "%s%d", prefix, index); }
    operator const char*() const { return text; }
    char text[64];
};

// An array of items as a collection of "Element_%d" items. Loading replaces
// the array's contents by the stored elements (none when the collection is
// absent).
template <class TYPE, class ARG_TYPE>
void SerializeArray(iArchive* archive, const char* name, nArray<TYPE, ARG_TYPE>& array)
{
    static_assert(std::is_base_of<iArchiveItem, TYPE>::value, "array elements must be archive items");
    int count = array.GetSize();
    if (!archive->IsStoring())
        array.RemoveAll();
    iArchive* collection = archive->OpenCollection(name, count);
    if (!collection)
        return;
    if (!archive->IsStoring())
        array.SetSize(count);
    for (int i = 0; i < array.GetSize(); ++i)
        collection->SerializeItem(ArchiveIndexName("Element_", i), &array[i]);
    collection->Release();
}
