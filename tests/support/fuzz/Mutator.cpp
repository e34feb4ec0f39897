#include "Mutator.h"

#include <algorithm>
#include <cstring>

namespace mvxfuzz {

std::uint64_t Random::next()
{
    // splitmix64: good enough spread, trivially repeatable.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// Values that length, count and offset fields are most often not checked
// against: empty, one, the largest of each width and the sign boundary.
const std::uint32_t kExtremes[] = {0u,          1u,          0x7Fu,       0x80u,       0xFFu,
                                   0x7FFFu,     0x8000u,     0xFFFFu,     0x10000u,    0x7FFFFFFFu,
                                   0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x00FFFFFFu, 0x800u};

void putValue(Bytes& data, std::size_t at, std::uint32_t value, int width, bool bigEndian)
{
    for (int i = 0; i < width && at + i < data.size(); ++i) {
        const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        data[at + i] = std::uint8_t(value >> shift);
    }
}

}  // namespace

void Mutator::damageOnce(Bytes& data, std::size_t maxLength)
{
    Random& r = random_;
    const std::size_t size = data.size();
    switch (r.below(12)) {
    case 0:  // truncate: most inputs end somewhere in the middle of a structure
        if (size)
            data.resize(r.below(size));
        break;
    case 1:  // flip a few bits
        for (std::size_t i = 0, n = 1 + r.below(8); size && i < n; ++i)
            data[r.below(size)] ^= std::uint8_t(1u << r.below(8));
        break;
    case 2:  // random bytes in random places
        for (std::size_t i = 0, n = 1 + r.below(16); size && i < n; ++i)
            data[r.below(size)] = std::uint8_t(r.next());
        break;
    case 3: {  // a run of one value
        if (!size)
            break;
        const std::size_t at = r.below(size);
        const std::size_t length = std::min(size - at, 1 + r.below(r.chance(80) ? 16 : 4096));
        const std::uint8_t values[] = {0x00, 0xFF, 0x01, 0x80, std::uint8_t(r.next())};
        std::memset(data.data() + at, values[r.below(5)], length);
        break;
    }
    case 4: {  // swap two blocks
        if (size < 2)
            break;
        const std::size_t length = 1 + r.below(std::min<std::size_t>(size / 2, 2048));
        const std::size_t a = r.below(size - length + 1), b = r.below(size - length + 1);
        for (std::size_t i = 0; i < length && a + i < size && b + i < size; ++i)
            std::swap(data[a + i], data[b + i]);
        break;
    }
    case 5: {  // copy a block over another place
        if (size < 2)
            break;
        const std::size_t length = 1 + r.below(std::min<std::size_t>(size, 2048));
        const std::size_t from = r.below(size - length + 1), to = r.below(size - length + 1);
        std::memmove(data.data() + to, data.data() + from, length);
        break;
    }
    case 6: {  // insert a copied block (grows the input)
        if (!size)
            break;
        const std::size_t length =
            std::min(1 + r.below(std::min<std::size_t>(size, 1024)), maxLength - std::min(maxLength, size));
        if (!length)
            break;
        const std::size_t from = r.below(size - std::min(size, length) + 1);
        const Bytes block(data.begin() + from, data.begin() + std::min(size, from + length));
        data.insert(data.begin() + r.below(size + 1), block.begin(), block.end());
        break;
    }
    case 7: {  // delete a block
        if (!size)
            break;
        const std::size_t at = r.below(size);
        const std::size_t length = std::min(size - at, 1 + r.below(r.chance(70) ? 16 : 4096));
        data.erase(data.begin() + at, data.begin() + at + length);
        break;
    }
    case 8:
    case 9:
    case 10: {  // a length, count or offset field set to an extreme
        if (!size)
            break;
        const int widths[] = {1, 2, 4};
        std::size_t at = r.below(size);
        if (size >= 188 && r.chance(60)) {
            // Most of our inputs are cut into packets or sectors whose
            // headers (with their lengths) fill the first bytes: aim there.
            const std::size_t units[] = {188, 2048, 2324, 2048};
            const std::size_t unit = units[r.below(4)];
            at = std::min(size - 1, r.below(size / unit + 1) * unit + r.below(32));
        }
        putValue(data, at, kExtremes[r.below(sizeof kExtremes / sizeof kExtremes[0])], widths[r.below(3)],
                 r.chance(75));
        break;
    }
    default: {  // a start code where none belongs (or where one was)
        if (size < 4)
            break;
        const std::uint8_t codes[] = {0x00, 0xB3, 0xB5, 0xB7, 0xB8, 0xBA, 0xBB, 0xBD, 0xBE, 0xC0, 0xE0, 0x01, 0xB9};
        const std::size_t at = r.below(size - 3);
        data[at] = 0;
        data[at + 1] = 0;
        data[at + 2] = 1;
        data[at + 3] = codes[r.below(sizeof codes)];
        break;
    }
    }
    if (data.size() > maxLength)
        data.resize(maxLength);
}

void Mutator::mutate(Bytes& data, std::size_t maxLength)
{
    // Mostly one or two damages: many at once rarely get past the first check.
    const std::size_t count = random_.chance(60) ? 1 : 2 + random_.below(6);
    for (std::size_t i = 0; i < count; ++i)
        damageOnce(data, maxLength);
}

void Mutator::splice(Bytes& data, const Bytes& other, std::size_t maxLength)
{
    if (data.empty() || other.empty())
        return;
    const std::size_t keep = random_.below(data.size());
    const std::size_t from = random_.below(other.size());
    data.resize(keep);
    data.insert(data.end(), other.begin() + from, other.end());
    if (data.size() > maxLength)
        data.resize(maxLength);
}

}  // namespace mvxfuzz
