// The bounds within which an information file image is parsed: its first
// byte, its size and a budget of views. Every structure a reader binds is
// checked against the size first, so a damaged or truncated image never
// makes a reader touch a byte outside it; a structure that would reach
// past the end is treated as absent. The budget stops an image whose
// pointers all lead to the same bytes from making a parsed model far
// larger than the image itself.
#pragma once

#include "ByteCursor.h"

namespace qorv {
namespace ifo {

class IfoImage {
public:
    // A parsed program chain costs this much of the budget, a view one unit.
    static constexpr u32 kPgcCost = 128;

    IfoImage() = default;
    IfoImage(const u8* begin, u32 size) : begin_(begin), size_(begin ? size : 0), budget_(4 * u64(size_) + 65536) {}

    const u8* begin() const { return begin_; }
    u32 size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The address of offset when the n bytes from there lie inside the
    // image; null otherwise.
    const u8* at(u64 offset, u64 n) const { return offset <= size_ && n <= size_ - offset ? begin_ + offset : nullptr; }
    // The start of a table from its sector pointer when its first n bytes
    // lie inside the image; null for a pointer of 0 (absent) or outside.
    const u8* table(u32 sector, u64 n) const { return sector ? at(u64(sector) * 2048u, n) : nullptr; }
    u64 offsetOf(const u8* p) const { return u64(p - begin_); }

    // Takes units from the budget; false (and nothing taken) once it is spent.
    bool spend(u64 units)
    {
        if (units > budget_)
            return false;
        budget_ -= units;
        return true;
    }

    // Binds v at offset when it fits and the budget allows.
    template <class V> bool bind(u64 offset, V& v)
    {
        const u8* p = at(offset, u64(V::kSize));
        if (!p || !spend(1))
            return false;
        v = V(p);
        return true;
    }

    // Number of entries of entrySize bytes from table offset first on whose
    // offset is below lastByte (the table's end address) and which lie inside
    // the image: the walk of the address maps.
    u32 entriesBelow(u64 tableOffset, u32 first, u32 entrySize, u32 lastByte) const
    {
        if (tableOffset > size_ || first >= lastByte)
            return 0;
        const u64 byEnd = (u64(lastByte) - first + entrySize - 1) / entrySize;
        const u64 room = size_ - tableOffset;
        const u64 byImage = room >= first + u64(entrySize) ? (room - first) / entrySize : 0;
        return u32(byEnd < byImage ? byEnd : byImage);
    }

private:
    const u8* begin_ = nullptr;
    u32 size_ = 0;
    u64 budget_ = 0;
};

}  // namespace ifo
}  // namespace qorv
