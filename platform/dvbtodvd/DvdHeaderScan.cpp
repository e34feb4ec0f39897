/*
 * Walks a program stream in steps of one 2048-byte pack, checks each pack's framing and hands the
 * video payload, byte by byte with its file offset, to a watcher that decodes sequence headers and
 * extensions. The pack walk and the watcher add their edits to the same ScanResult, whose verdict
 * is settled only after the walk has ended. Bytes must be fed in stream order, since the watcher
 * carries its start code window and half-captured headers over from one packet to the next.
 */
#include "DvdHeaderScan.h"

#include <cstdio>

namespace dvbtodvd {

namespace {

// One byte of the video elementary stream with the file offset it lies at:
// a header may be split over several PES packets, so its fields are edited
// byte by byte where each byte really is.
struct EsByte {
    std::uint8_t value;
    std::uint64_t offset;
};

// Follows the video elementary stream byte by byte, catching sequence
// headers and sequence extensions.
class VideoHeaderWatch {
public:
    explicit VideoHeaderWatch(ScanResult& result) : result_(result) {}

    // Captures before it looks for a start code, so the code byte B3 or B5 itself stays out of
    // captured_ and bit 0 of a capture is the first bit after the code.
    void feed(std::uint8_t value, std::uint64_t offset)
    {
        if (want_ > 0) {
            captured_.push_back({value, offset});
            if (captured_.size() == want_) {
                want_ = 0;
                if (kind_ == 0xB3)
                    sequenceHeader();
                else
                    extension();
            }
        }
        window_ = (window_ << 8) | value;
        if ((window_ & 0xFFFFFF00u) != 0x00000100u)
            return;
        std::uint8_t code = window_ & 0xFF;
        if (code == 0xB3 || code == 0xB5) {
            // An extension counts only while a sequence header waits for it; B5 codes elsewhere,
            // such as picture coding extensions, are passed over.
            if (code == 0xB3 || awaitingExtension_) {
                kind_ = code;
                // The header fields used below end at bit 60, within 8 bytes; those of the
                // extension end at bit 39, within 6.
                want_ = code == 0xB3 ? 8 : 6;
                captured_.clear();
            }
        } else if (awaitingExtension_) {
            // A sequence header followed by anything but its extension is MPEG-1.
            fail("MPEG-1 video (no sequence extension)");
            awaitingExtension_ = false;
        }
    }

    bool sawSequence() const { return result_.sequenceHeaders > 0; }
    bool sawExtension() const { return sawExtension_; }
    const std::string& failure() const { return failure_; }

private:
    void fail(const char* why)
    {
        if (failure_.empty())
            failure_ = why;
    }

    // Replaces the bits [first, first + count) of the captured bytes
    // (counted from the first byte's top bit) with value.
    void rewrite(unsigned first, unsigned count, std::uint32_t value)
    {
        // For rewrite(32, 18, 24500) the bits are 00 0101 1111 1011 0100: captured byte 4 becomes
        // hex 17, byte 5 becomes ED, and the top two bits of byte 6 become 0 while its other six
        // stay.
        for (unsigned i = 0; i < count; ++i) {
            unsigned bit = first + i;
            EsByte& b = captured_[bit / 8];
            std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            bool on = (value >> (count - 1 - i)) & 1;
            std::uint8_t now = on ? (b.value | mask) : (b.value & ~mask);
            if (now != b.value) {
                recordEdit(b.offset, b.value, now);
                b.value = now;
            }
        }
    }

    void recordEdit(std::uint64_t offset, std::uint8_t before, std::uint8_t after)
    {
        // Bits change one at a time and two fields can share a byte, so an offset may come back.
        // Only after moves on then; before keeps the value found in the file.
        for (ByteEdit& e : result_.edits)
            if (e.offset == offset) {
                e.after = after;
                return;
            }
        result_.edits.push_back({offset, before, after});
    }

    std::uint32_t bits(unsigned first, unsigned count) const
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i) {
            unsigned bit = first + i;
            v = (v << 1) | ((captured_[bit / 8].value >> (7 - bit % 8)) & 1);
        }
        return v;
    }

    void sequenceHeader()
    {
        ++result_.sequenceHeaders;
        awaitingExtension_ = true;
        unsigned width = bits(0, 12), height = bits(12, 12);
        unsigned aspect = bits(24, 4), rate = bits(28, 4);
        // Rate code 3 is 25 and code 4 is 29.97 frames per second. 720x576 at code 3 passes, as
        // does 352x288, but 720x288 does not: widths above 352 need the full height.
        bool pal = rate == 3 && (height == 576 || height == 288);
        bool ntsc = rate == 4 && (height == 480 || height == 240);
        bool full = height == 576 || height == 480;
        bool widthOk = width == 352 || (full && (width == 720 || width == 704));
        if (!(pal || ntsc) || !widthOk)
            fail("picture size or frame rate not allowed on DVD");
        if (aspect != 2 && aspect != 3)
            fail("aspect ratio neither 4:3 nor 16:9");
        if (bits(32, 18) > kMaxBitRateValue)
            rewrite(32, 18, kMaxBitRateValue);
        if (bits(50, 1) != 1)
            fail("damaged sequence header (marker bit)");
        if (bits(51, 10) > kMaxVbvValue)
            rewrite(51, 10, kMaxVbvValue);
    }

    void extension()
    {
        if (bits(0, 4) != 1)
            return;  // another extension kind: not a sequence extension
        // Another kind of extension returns above with the flag still set, so the watch goes on
        // waiting for the sequence extension.
        awaitingExtension_ = false;
        sawExtension_ = true;
        if (bits(13, 2) != 1)
            fail("chroma format not 4:2:0");
        // These are the bits above the header's 12-bit width and height, which end at 4095 by
        // themselves.
        if (bits(15, 2) != 0 || bits(17, 2) != 0)
            fail("picture size beyond 4095");
        // The extension sits above the header's 18 bits: a value of 1 alone stands for 262144
        // units, against a limit of 24500. Once it is zero, the header field is the whole rate.
        if (bits(19, 12) != 0)
            rewrite(19, 12, 0);
        if (bits(31, 1) != 1)
            fail("damaged sequence extension (marker bit)");
        if (bits(32, 8) != 0)
            rewrite(32, 8, 0);
    }

    ScanResult& result_;
    // All ones, so that no start code matches until the bytes 00 00 01 have really come in.
    std::uint32_t window_ = 0xFFFFFFFFu;
    std::uint8_t kind_ = 0;
    std::size_t want_ = 0;
    std::vector<EsByte> captured_;
    bool awaitingExtension_ = false;
    bool sawExtension_ = false;
    std::string failure_;
};

// System header, private stream 1, padding, private stream 2, eight MPEG audio streams and a
// single video stream.
bool IsAllowedStream(std::uint8_t id)
{
    return id == 0xBB || id == 0xBD || id == 0xBE || id == 0xBF || (id >= 0xC0 && id <= 0xC7) || id == 0xE0;
}

}  // namespace

ScanResult ScanProgramStream(const ReadAt& read, std::uint64_t limit)
{
    ScanResult result;
    VideoHeaderWatch video(result);
    std::uint8_t pack[kPackBytes];
    std::string why;
    // The breaks in the packet loop leave only that loop; the test of why ends the walk here. A
    // failure noted by the watcher does not stop it.
    for (std::uint64_t start = 0; start + kPackBytes <= limit && why.empty(); start += kPackBytes) {
        std::size_t got = read(start, pack, kPackBytes);
        // Tested before the length, because fewer bytes than a whole pack may follow the end code.
        if (got >= 4 && pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xB9)
            break;  // program end code at a pack boundary
        if (got < kPackBytes)
            break;  // a pack cut by the end of the file ends the scan
        if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA)) {
            why = "no pack header at a 2048-byte boundary";
            break;
        }
        if ((pack[4] >> 6) != 1) {
            why = "not an MPEG-2 pack header";
            break;
        }
        ++result.packs;
        // The rate is 22 bits wide, with two marker bits below it that the edit keeps. With both
        // markers set, the limit 25200 gives the bytes 01 89 C3.
        std::uint32_t mux = (std::uint32_t(pack[10]) << 14) | (std::uint32_t(pack[11]) << 6) | (pack[12] >> 2);
        if (mux > kMaxMuxRate) {
            std::uint32_t fixed = (kMaxMuxRate << 2) | (pack[12] & 3);
            std::uint8_t after[3] = {std::uint8_t(fixed >> 16), std::uint8_t(fixed >> 8), std::uint8_t(fixed)};
            for (int i = 0; i < 3; ++i)
                if (after[i] != pack[10 + i])
                    result.edits.push_back({start + 10 + i, pack[10 + i], after[i]});
        }
        // The fixed pack header takes 14 bytes, and the low three bits of byte 13 count up to 7
        // stuffing bytes after it.
        std::size_t pos = 14 + (pack[13] & 7);
        while (pos < kPackBytes) {
            // The room for six bytes is tested first, since the tests after it and the length
            // below read them. Packets must therefore fill the pack exactly: a packet at 14 with
            // length 2028 ends at 2048.
            if (pos + 6 > kPackBytes || pack[pos] != 0 || pack[pos + 1] != 0 || pack[pos + 2] != 1) {
                why = "damaged packet inside a pack";
                break;
            }
            std::uint8_t id = pack[pos + 3];
            std::size_t length = (std::size_t(pack[pos + 4]) << 8) | pack[pos + 5];
            std::size_t end = pos + 6 + length;
            if (!IsAllowedStream(id)) {
                why = "a stream DVD-Video does not carry";
                break;
            }
            if (end > kPackBytes) {
                why = "a packet crosses its pack's end";
                break;
            }
            if (id == 0xE0) {
                // Length 3 covers the two flag bytes and the header length byte read here. An
                // optional header of 10 bytes in a packet at 14 puts the payload at 33; a payload
                // of no bytes is accepted.
                if (length < 3 || (pack[pos + 6] >> 6) != 2 || pos + 9 + pack[pos + 8] > end) {
                    why = "not an MPEG-2 video packet";
                    break;
                }
                for (std::size_t i = pos + 9 + pack[pos + 8]; i < end; ++i)
                    video.feed(pack[i], start + i);
            }
            pos = end;
        }
    }
    // A framing fault outranks a video failure, and both outrank the reasons for something not
    // found.
    if (why.empty())
        why = video.failure();
    if (why.empty() && result.packs == 0)
        why = "no program stream pack";
    if (why.empty() && !video.sawSequence())
        why = "no MPEG video sequence header";
    if (why.empty() && !video.sawExtension())
        why = "MPEG-1 video (no sequence extension)";
    result.reason = why;
    if (!why.empty()) {
        result.verdict = Verdict::Unfit;
        // Edits gathered before the fault was met are dropped, so an unfit result carries none.
        result.edits.clear();
    } else {
        result.verdict = result.edits.empty() ? Verdict::Ready : Verdict::Patchable;
    }
    return result;
}

}  // namespace dvbtodvd
