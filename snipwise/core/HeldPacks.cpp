// The packs an interval wrote after its last picture, taken back from the
// destination and written again among the next interval's packs.
#include "CutState.h"

#include "snipwise/HugeFile.h"

namespace qorv {
namespace cut {

void HeldPacks::note(__int64 at, const PackHeader& header, int type)
{
    Held h;
    h.at = at;
    h.header = header;
    h.type = type;
    m_packs.push_back(h);
}

bool HeldPacks::take(HeldPacks& from, hugefile* out, __int64 start)
{
    clear();
    m_packs.swap(from.m_packs);
    from.clear();
    const __int64 end = out ? out->tell() : start;
    if (m_packs.empty() || end <= start || m_packs.front().at < start) {
        clear();
        return false;
    }
    m_bytes.resize((size_t)(end - start));
    out->seek(start);
    if (out->read(m_bytes.data(), (int)m_bytes.size()) != (int)m_bytes.size()) {
        // What cannot be read back stays where it is.
        out->seek(end);
        clear();
        return false;
    }
    out->seek(start);
    m_from = start;
    return true;
}

void HeldPacks::write(hugefile* out, const SystemTimeCode* bound, bool all, SystemTimeCode* last, bool* haveLast)
{
    for (; !empty(); ++m_next) {
        Held& h = m_packs[m_next];
        SystemTimeCode* scr = h.header.getSCR();
        if (!all && bound && scr->isGreater(bound))
            break;
        // Earlier when it must go before a pack whose SCR is earlier.
        if (bound && scr->isGreater(bound))
            *scr = *bound;
        if (*haveLast && last->isGreater(scr))
            *scr = *last;
        // A pack runs from its header (the first one from where the tail
        // began) up to the next header.
        const size_t begin = m_next == 0 ? 0 : (size_t)(h.at - m_from);
        const size_t end = m_next + 1 < m_packs.size() ? (size_t)(m_packs[m_next + 1].at - m_from) : m_bytes.size();
        h.header.encode(&m_bytes[(size_t)(h.at - m_from)], h.type);
        out->write(&m_bytes[begin], (int)(end - begin));
        *last = *scr;
        *haveLast = true;
    }
}

void HeldPacks::clear()
{
    m_packs.clear();
    m_bytes.clear();
    m_next = 0;
}

}  // namespace cut
}  // namespace qorv
