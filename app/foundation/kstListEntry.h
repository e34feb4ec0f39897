// kstListEntry: the key of the convert list (which source file, which copy
// of it). The key is its 292-byte image, compared and hashed byte for byte
// and stored as that image ("Key_%d" with Size 292): the source path's
// image (a word, the 256-byte text, five words), then the copy number.
#pragma once

#include <cstring>

#include "iArchive.h"

class kstListEntry;
// The argument type of the convert list's key (nNotifyMap<kstListEntry,
// kstListEntryKey*, ...>).
typedef kstListEntry kstListEntryKey;

class kstListEntry {
public:
    static const int ImageSize = 292;
    static const int PathOffset = 4, PathBytes = 256, CopyOffset = 280;

    kstListEntry() { std::memset(m_Image, 0, sizeof(m_Image)); }
    kstListEntry& operator=(const kstListEntryKey* other)
    {
        if (other && other != this)
            std::memcpy(m_Image, other->m_Image, sizeof(m_Image));
        return *this;
    }
    kstListEntry(const char* path, int copy) : kstListEntry() { Set(path, copy); }
    void Set(const char* path, int copy)
    {
        std::memset(m_Image, 0, sizeof(m_Image));
        if (path)
            std::strncpy(reinterpret_cast<char*>(m_Image + PathOffset), path, PathBytes - 1);
        std::memcpy(m_Image + CopyOffset, &copy, sizeof(copy));
    }
    const char* GetPath() const { return reinterpret_cast<const char*>(m_Image + PathOffset); }
    int GetCopy() const
    {
        int copy = 0;
        std::memcpy(&copy, m_Image + CopyOffset, sizeof(copy));
        return copy;
    }
    bool operator==(const kstListEntry& other) const
    {
        return std::memcmp(m_Image, other.m_Image, sizeof(m_Image)) == 0;
    }

    unsigned char m_Image[ImageSize];
};

static_assert(sizeof(kstListEntry) == kstListEntry::ImageSize, "the stored image of a convert-list key");

inline unsigned int HashKey(const kstListEntry& key)
{
    unsigned int hash = 0;
    for (unsigned char byte : key.m_Image)
        hash = hash * 33 + byte;
    return hash;
}
// Both pointer forms, so that the 4-byte-key template never takes the
// argument for a pointer key.
inline unsigned int HashKey(const kstListEntryKey* key)
{
    return key ? HashKey(*key) : 0;
}
inline unsigned int HashKey(kstListEntryKey* key)
{
    return key ? HashKey(*key) : 0;
}
inline bool CompareElements(const kstListEntry* key, const kstListEntryKey* argument)
{
    return argument && *key == *argument;
}
inline bool CompareElements(const kstListEntry* key, kstListEntryKey* argument)
{
    return argument && *key == *argument;
}
inline void StoreKeyImage(iArchive* archive, const char* name, const kstListEntry& key)
{
    archive->WriteBinary(name, key.m_Image, kstListEntry::ImageSize);
}
inline void LoadKeyImage(iArchive* archive, const char* name, kstListEntry& key)
{
    archive->ReadBinary(name, key.m_Image, kstListEntry::ImageSize);
}
