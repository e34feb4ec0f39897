/*
 * Supplies the bytes that go into the multiplexer and takes apart what comes out. VectorSource
 * hands out consecutive slices of its vector and can hold a reader at a chosen byte until
 * Release() sets its event. MemorySink gathers notifications behind a mutex, so a test can copy
 * them out while another thread delivers. ReadProgramStream walks the collected bytes from start
 * code to start code, and each packet it records keeps the offset of its pack, by which a test
 * finds the clock value it arrived under.
 */
#include "MuxTestStreams.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

std::string PsFixturePath(const std::string& name)
{
    const char* dir = std::getenv("MVX_FIXTURE_DIR");
    return std::string("Z:") + (dir ? dir : "") + "/psmuxer/" + name;
}

std::vector<BYTE> LoadPsFixture(const std::string& name)
{
    // A file that cannot be opened gives an empty vector, not an error; callers have to check for
    // that.
    std::ifstream f(PsFixturePath(name), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int PsFixtureCount(const std::string& name)
{
    std::ifstream f(PsFixturePath(name + ".count"));
    // Stays -1 when the file is missing, because extraction from a failed stream leaves n alone.
    int n = -1;
    f >> n;
    return n;
}

VectorSource::VectorSource(std::vector<BYTE> data, std::vector<int> pieces, long stallAfter)
    : data_(std::move(data)), pieces_(std::move(pieces)), stallAfter_(stallAfter),
      release_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{}

VectorSource::~VectorSource()
{
    Release();
    CloseHandle(release_);
}

void VectorSource::Release()
{
    SetEvent(release_);
}

// Returns 0 with a piece and 1 at the end. The piece is a pointer into data_, not a copy, so it
// lives only as long as the source. pos_ and piece_ have no lock: one reader at a time.
int VectorSource::GetData(const BYTE** data, long* length, int64_t* time)
{
    if (stallAfter_ >= 0 && pos_ >= size_t(stallAfter_))
        WaitForSingleObject(release_, INFINITE);
    if (pos_ >= data_.size())
        return 1;
    size_t n = size_t(pieces_[piece_++ % pieces_.size()]);
    if (n > data_.size() - pos_)
        n = data_.size() - pos_;
    // Cuts the piece so that the stall falls on the exact byte. With sizes 1001, 4093, 517, 2999
    // and a stall at 40000, the reader stands at 39534 when 517 is due and gets 466; the next call
    // waits.
    if (stallAfter_ >= 0 && pos_ < size_t(stallAfter_) && pos_ + n > size_t(stallAfter_))
        n = size_t(stallAfter_) - pos_;
    *data = data_.data() + pos_;
    *length = long(n);
    if (time)
        *time = -1;
    pos_ += n;
    return 0;
}

void MemorySink::Notify(int type, const void* data, long length)
{
    std::lock_guard<std::mutex> g(lock_);
    if (type == 1) {
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    } else {
        events_.push_back(type);
    }
}

std::vector<BYTE> MemorySink::Bytes()
{
    std::lock_guard<std::mutex> g(lock_);
    return bytes_;
}

std::vector<int> MemorySink::Events()
{
    std::lock_guard<std::mutex> g(lock_);
    return events_;
}

namespace {

// Joins the 33 bits spread over five bytes, dropping the marker bit at the end of bytes 0, 2 and
// 4. For 21 00 01 1C 21 that is (0x1C << 7) + (0x21 >> 1) = 3584 + 16 = 3600.
int64_t ReadTimestamp(const BYTE* p)
{
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) | (int64_t(p[3]) << 7) |
           (p[4] >> 1);
}

}  // namespace

PsContents ReadProgramStream(const std::vector<BYTE>& s)
{
    PsContents c;
    size_t i = 0;
    size_t packStart = 0;
    bool inPack = false;
    auto fail = [&](const std::string& why) {
        c.valid = false;
        c.error = why + " at " + std::to_string(i);
        return c;
    };
    // A pack's size is known only once the next pack header or the end of the stream is reached,
    // so zero bytes and an end code after it count towards it.
    auto closePack = [&](size_t end) {
        if (inPack)
            c.packs.back().size = end - packStart;
    };
    while (i + 4 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && (s[i + 3] >= 0xB9 || s[i + 3] == 0xB7)) {
            // a start code
        } else if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0) {
            ++i;  // zero bytes between sectors
            continue;
        } else {
            return fail("no start code");
        }
        const int code = s[i + 3];
        if (code == 0xB9) {
            c.endsWithEndCode = true;
            i += 4;
            continue;
        }
        if (code == 0xBA) {
            closePack(i);
            PsPack p = {i, 0, 0, 0, false};
            if ((s[i + 4] & 0xC0) == 0x40) {
                const BYTE* h = &s[i + 4];
                p.scr = (int64_t(h[0] & 0x38) << 27) | (int64_t(h[0] & 3) << 28) | (int64_t(h[1]) << 20) |
                        (int64_t(h[2] & 0xF8) << 12) | (int64_t(h[2] & 3) << 13) | (int64_t(h[3]) << 5) | (h[4] >> 3);
                // The field counts units of 50 bytes/s, hence 400 bits each: bytes 01 89 C3 give
                // 16384 + 8768 + 48 = 25200, which is 10080000 bit/s.
                p.muxRate = int(((s[i + 10] << 14) | (s[i + 11] << 6) | (s[i + 12] >> 2)) * 400);
                packStart = i;
                i += 14 + (s[i + 13] & 7);
            } else {
                p.scr = ReadTimestamp(&s[i + 4]);
                p.muxRate = int((((s[i + 9] & 0x7F) << 15) | (s[i + 10] << 7) | (s[i + 11] >> 1)) * 400);
                packStart = i;
                i += 12;
            }
            c.packs.push_back(p);
            inPack = true;
            continue;
        }
        if (code == 0xB7) {  // sequence end code closing the stream
            c.endsWithEndCode = true;
            i += 4;
            continue;
        }
        if (i + 6 > s.size())
            return fail("short packet");
        const size_t len = size_t(s[i + 4] << 8 | s[i + 5]);
        const size_t end = i + 6 + len;
        if (end > s.size())
            return fail("packet past the end");
        if (code == 0xBE) {
            ++c.paddingPackets;
        } else if (code == 0xBF) {
            if (!c.packs.empty())
                c.packs.back().navigation = true;
        } else if (code == 0xE0 || code == 0xC0 || code == 0xBD) {
            PsPacket pk = {code, -1, -1, packStart};
            size_t p = i + 6;
            if ((s[p] & 0xC0) == 0x80) {
                const int flags = s[p + 1] >> 6;
                const size_t headerEnd = p + 3 + s[p + 2];
                if (flags & 2)
                    pk.pts = ReadTimestamp(&s[p + 3]);
                if (flags == 3)
                    pk.dts = ReadTimestamp(&s[p + 8]);
                p = headerEnd;
            } else {
                // MPEG-1 header: stuffing bytes, an optional two-byte buffer field, then PTS, PTS
                // with DTS, or a single byte when there is no time stamp.
                while (s[p] == 0xFF)
                    ++p;
                if ((s[p] & 0xC0) == 0x40)
                    p += 2;
                if ((s[p] & 0xF0) == 0x20) {
                    pk.pts = ReadTimestamp(&s[p]);
                    p += 5;
                } else if ((s[p] & 0xF0) == 0x30) {
                    pk.pts = ReadTimestamp(&s[p]);
                    pk.dts = ReadTimestamp(&s[p + 5]);
                    p += 10;
                } else {
                    ++p;
                }
            }
            if (code == 0xBD)
                p += 4;
            // Without this check the insert below would get a reversed range; p equal to end is a
            // packet with no payload.
            if (p > end)
                return fail("header past the packet");
            std::vector<BYTE>& out = c.payloads[code];
            out.insert(out.end(), s.begin() + long(p), s.begin() + long(end));
            c.packets.push_back(pk);
        }
        i = end;
    }
    closePack(s.size());
    return c;
}
