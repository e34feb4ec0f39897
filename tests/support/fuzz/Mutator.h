// The damage the Wine-side loop does to a seed before handing it to a
// target: truncation, bit flips, byte runs, block swaps and copies, start
// codes in odd places and length fields set to extremes. Deterministic for
// a given seed number, so that a run can be repeated exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvxfuzz {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next();
    // 0 .. bound-1; 0 when bound is 0.
    std::size_t below(std::size_t bound) { return bound ? std::size_t(next() % bound) : 0; }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

using Bytes = std::vector<std::uint8_t>;

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}
    // One to several damages in a row; the result stays within maxLength.
    void mutate(Bytes& data, std::size_t maxLength);
    // A whole other input now and then: half of one seed spliced to another.
    void splice(Bytes& data, const Bytes& other, std::size_t maxLength);
    Random& random() { return random_; }

private:
    void damageOnce(Bytes& data, std::size_t maxLength);
    Random random_;
};

}  // namespace mvxfuzz
