// MPEG start codes (the byte that follows the 00 00 01 prefix) and the
// scanner that finds the prefixes in a byte stream.
#pragma once

#include <cstdint>

namespace mpegcore {

// Video (ISO/IEC 11172-2 and 13818-2).
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kSliceFirstCode = 0x01;
constexpr uint8_t kSliceLastCode = 0xAF;
constexpr uint8_t kUserDataCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kSequenceErrorCode = 0xB4;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupStartCode = 0xB8;

// MPEG-4 Visual (ISO/IEC 14496-2): the stream's first code and a picture.
constexpr uint8_t kVisualObjectSequenceCode = 0xB0;
constexpr uint8_t kVopCode = 0xB6;

// Systems (ISO/IEC 11172-1 and 13818-1).
constexpr uint8_t kProgramEndCode = 0xB9;
constexpr uint8_t kPackHeaderCode = 0xBA;
constexpr uint8_t kSystemHeaderCode = 0xBB;
constexpr uint8_t kProgramStreamMapId = 0xBC;
constexpr uint8_t kPrivateStream1Id = 0xBD;
constexpr uint8_t kPaddingStreamId = 0xBE;
constexpr uint8_t kPrivateStream2Id = 0xBF;
// The first of the 32 audio and the 16 video stream ids.
constexpr uint8_t kAudioStreamId = 0xC0;
constexpr uint8_t kVideoStreamId = 0xE0;

constexpr bool isSliceCode(unsigned code)
{
    return code >= kSliceFirstCode && code <= kSliceLastCode;
}
constexpr bool isAudioStreamId(unsigned id)
{
    return id >= 0xC0 && id <= 0xDF;
}
constexpr bool isVideoStreamId(unsigned id)
{
    return id >= 0xE0 && id <= 0xEF;
}

// Whether p holds the prefix 00 00 01 (and, with a code, that code after it).
constexpr bool isStartCodePrefix(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}
constexpr bool isStartCode(const uint8_t* p, uint8_t code)
{
    return isStartCodePrefix(p) && p[3] == code;
}

// For a byte loop that looks for prefixes and holds no zero byte from
// before `from`: where it may resume without missing a prefix. That is the
// first zero of the first 00 00 01 at or after from, or, when the block
// holds none, two bytes before where the search stopped, so that zeros at
// the end of the block still carry into the next one. It passes over 32
// bytes at a time where no two zeros follow each other (with SSE2), and steps over
// three at once wherever the third cannot be part of a prefix, which makes
// skipping a picture's coded bytes many times faster than looking at each.
int resumeAtPrefix(const uint8_t* block, int from, int length);

// Finds 00 00 01 prefixes byte by byte (any number of zeros may precede
// the 01) and carries its state from one block to the next, so that a
// prefix split over two blocks is found.
struct StartCodeScanner {
    // The previous byte completed a prefix.
    bool found = false;
    // Consecutive zero bytes just seen.
    uint32_t zeros = 0;

    // Takes the next byte; true when it completes a prefix, so that the
    // byte after it is the start code.
    bool push(uint8_t b)
    {
        if (b == 0) {
            ++zeros;
            return false;
        }
        const bool prefix = b == 1 && zeros > 1;
        zeros = 0;
        return prefix;
    }

    // The index of the next start-code byte at or after pos, with pos moved
    // past it; length when the block holds none (the state then carries
    // into the next block).
    int next(const uint8_t* block, int length, int& pos)
    {
        while (pos < length) {
            if (found) {
                found = false;
                return pos++;
            }
            // With no zeros carried, the bytes up to the next prefix cannot
            // complete one: they are passed over many at a time.
            if (zeros == 0) {
                pos = resumeAtPrefix(block, pos, length);
                if (pos >= length)
                    break;
            }
            found = push(block[pos++]);
        }
        return length;
    }
};

// The last four bytes of a stream read byte by byte: push says whether the
// byte just taken is a start code, the three before it being 00 00 01.
struct StartCodeWindow {
    uint32_t window = 0xFFFFFFFFu;

    bool push(uint8_t b)
    {
        window = (window << 8) | b;
        return (window & 0xFFFFFF00u) == 0x00000100u;
    }
    uint8_t code() const { return uint8_t(window); }
};

// The offset of the first 00 00 01 at or after from in block[0 .. length),
// or length when there is none (a four-byte 00 00 00 01 is found at its
// last three bytes).
int findPrefix(const uint8_t* block, int from, int length);

}  // namespace mpegcore
