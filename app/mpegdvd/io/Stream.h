// The DVD library's abstract byte stream. Its read serves both real
// sources (files, memory) and serialising objects (PES packets and packs
// write their bytes into the caller's buffer).
#pragma once

#include "DvdTypes.h"

namespace qorv {

class Stream {
public:
    Stream() : handedOut_(0), reserved_(0) {}
    virtual ~Stream() = default;
    Stream(const Stream&) = default;
    Stream& operator=(const Stream&) = default;

    virtual bool eof() { return false; }
    // Up to count bytes into buffer; the number delivered.
    virtual int read(u8* buffer, int count) = 0;
    virtual int close() { return 0; }

    // Bytes a serialising stream has handed out so far.
    s64 bytesHandedOut() const { return handedOut_; }

protected:
    s64 handedOut_;
    s64 reserved_;
};

}  // namespace qorv
