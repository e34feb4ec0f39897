/*
 * Collects the header views and packets of one program-stream pack and serialises them in pack
 * order on read. The setters and add calls store views and pointers, so the memory behind them
 * must stay valid until the read is done.
 */
#include "PrsPack.h"

#include <cstring>

namespace qorv {
namespace prs {

Pack::Pack() : headerSet_(false), hasSystemHeader_(false) {}

void Pack::setPackHeader(PackHeader h)
{
    packHeader_ = h;
    headerSet_ = true;
}

void Pack::setSystemHeader(SystemHeader h)
{
    systemHeader_ = h;
    hasSystemHeader_ = true;
    headerSet_ = true;
}

int Pack::read(u8* destination, int size)
{
    int written = 0;
    if (packHeader_.isBound()) {
        if (size < PackHeader::kSize)
            return -1;
        std::memcpy(destination, packHeader_.data(), PackHeader::kSize);
        written = PackHeader::kSize;
    }
    if (hasSystemHeader_ && systemHeader_.isBound()) {
        // Header and entries are checked as one block, so neither is written unless both fit: two
        // entries need 12 + 2 * 3 = 18 bytes.
        const int need = SystemHeader::kSize + pes::PSTDBuffer::kSize * int(entries_.size());
        if (written + need > size)
            return -1;
        std::memcpy(destination + written, systemHeader_.data(), SystemHeader::kSize);
        written += SystemHeader::kSize;
        for (const pes::PSTDBuffer& e : entries_) {
            std::memcpy(destination + written, e.data(), pes::PSTDBuffer::kSize);
            written += pes::PSTDBuffer::kSize;
        }
    }
    for (Stream* p : packets_) {
        const int n = p->read(destination + written, size - written);
        if (n < 0)
            return -1;
        written += n;
    }
    // A read that fails returns earlier and leaves this total unchanged.
    handedOut_ += written;
    return written;
}

}  // namespace prs
}  // namespace qorv
