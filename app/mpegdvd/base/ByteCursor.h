// The byte cursor and the view pattern: the DVD library never copies a
// header out of the data it reads; it lays one-pointer views over a byte
// image owned by someone else and decodes big-endian fields in place.
// A view checks nothing: bind it only where its structure fits.
#pragma once

#include "DvdTypes.h"

#include <type_traits>

namespace qorv {

inline unsigned readU8(const u8* p)
{
    return p[0];
}
inline unsigned readBE16(const u8* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}
inline u32 readBE32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}
inline void writeBE16(u8* p, unsigned v)
{
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}
inline void writeBE32(u8* p, u32 v)
{
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Bits hi..lo of one byte, shifted down to bit 0 (readBits(b, 7, 7) is bit 7).
inline unsigned readBits(u8 b, int hi, int lo)
{
    return (unsigned(b) >> lo) & ((1u << (hi - lo + 1)) - 1u);
}
// Replaces bits hi..lo of *p by v (masked to the field's width).
inline void writeBits(u8* p, int hi, int lo, unsigned v)
{
    const unsigned mask = ((1u << (hi - lo + 1)) - 1u) << lo;
    *p = u8((*p & ~mask) | ((v << lo) & mask));
}
inline void writeBit(u8* p, int bit, bool on)
{
    writeBits(p, bit, bit, on ? 1u : 0u);
}

class ByteCursor {
public:
    explicit ByteCursor(u8* p = nullptr) : p_(p) {}
    explicit ByteCursor(const u8* p) : p_(const_cast<u8*>(p)) {}
    u8* pos() const { return p_; }
    void set(u8* p) { p_ = p; }
    void set(const u8* p) { p_ = const_cast<u8*>(p); }
    ByteCursor& advance(int n)
    {
        p_ += n;
        return *this;
    }

private:
    u8* p_;
};

// Base of every view: one pointer to the first byte of a structure. Views
// over read-only data are bound from const pointers; their setters must
// then not be used.
class View {
public:
    View() : p_(nullptr) {}
    explicit View(const u8* p) : p_(const_cast<u8*>(p)) {}
    u8* data() const { return p_; }
    bool isBound() const { return p_ != nullptr; }

protected:
    u8* p_;
};

// Binds a view of fixed size at the cursor and moves the cursor past it,
// so that consecutive structures are read with one chain of >>.
template <class V, class = std::enable_if_t<std::is_base_of<View, V>::value && (V::kSize > 0)>>
ByteCursor& operator>>(ByteCursor& c, V& v)
{
    v = V(c.pos());
    c.advance(V::kSize);
    return c;
}

}  // namespace qorv
