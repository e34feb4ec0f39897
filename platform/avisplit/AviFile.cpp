/*
 * Turns a RIFF AVI file into a stream list and one chunk table in file order, with times worked
 * out from each playable stream's rate and scale. Open's order matters: the stream headers come
 * first, since AddChunk drops chunks of streams it does not know, then one of three index sources
 * fills the table, then TimeChunks sorts, numbers and times it. A damaged stream header or format
 * fails the open, while a damaged index only moves it on to the next source. MediaType, FlipRows
 * and FindStart read the finished tables and change nothing in them.
 */
#include "AviFile.h"

#include <dshow.h>
#include <mmreg.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>

namespace {

// The first character goes into the lowest byte, as Le32 reads it from the file, so ids compare as
// plain numbers: 'RIFF' is 0x46464952.
constexpr DWORD Tag(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

const DWORD kRiff = Tag('R', 'I', 'F', 'F');
const DWORD kList = Tag('L', 'I', 'S', 'T');
const DWORD kAvi = Tag('A', 'V', 'I', ' ');
const DWORD kAvix = Tag('A', 'V', 'I', 'X');
const DWORD kHdrl = Tag('h', 'd', 'r', 'l');
const DWORD kAvih = Tag('a', 'v', 'i', 'h');
const DWORD kStrl = Tag('s', 't', 'r', 'l');
const DWORD kStrh = Tag('s', 't', 'r', 'h');
const DWORD kStrf = Tag('s', 't', 'r', 'f');
const DWORD kIndx = Tag('i', 'n', 'd', 'x');
const DWORD kMovi = Tag('m', 'o', 'v', 'i');
const DWORD kRec = Tag('r', 'e', 'c', ' ');
const DWORD kIdx1 = Tag('i', 'd', 'x', '1');
const DWORD kVids = Tag('v', 'i', 'd', 's');
const DWORD kAuds = Tag('a', 'u', 'd', 's');

const DWORD kKeyFrameFlag = 0x10;  // AVIIF_KEYFRAME of idx1
const DWORD kListFlag = 0x01;      // AVIIF_LIST
// What a damaged header may make the reader hold.
const DWORD kMaxFormat = 65536;
// In bytes. A larger "indx" is ignored, which leaves its stream without one and sends Open to
// idx1.
const DWORD kMaxSuperIndex = 1 << 20;
const size_t kMaxChunks = 1 << 24;
const int kMaxListDepth = 4;

DWORD Le32(const BYTE* p)
{
    // The top byte is cast before its shift because from 0x80 up it would not fit a signed int;
    // the lower three always do.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}
WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}
LONGLONG Le64(const BYTE* p)
{
    // Le32 is unsigned, so widening the low half cannot spread a sign bit over the high half.
    return static_cast<LONGLONG>(Le32(p)) | static_cast<LONGLONG>(Le32(p + 4)) << 32;
}

// The stream a chunk id such as "01wb" or "ix00" names; -1 for none.
int StreamOfId(DWORD id, bool index = false)
{
    // Unpacks the id in file order. In "01wb" the digits lead and give 1; in "ix00" they follow
    // the prefix and give 0.
    const char c[4] = {static_cast<char>(id), static_cast<char>(id >> 8), static_cast<char>(id >> 16),
                       static_cast<char>(id >> 24)};
    const char* digits = index ? c + 2 : c;
    if (index && (c[0] != 'i' || c[1] != 'x'))
        return -1;
    // The two letters behind the digits are not looked at, so "00dc" and "00db" both mean stream
    // 0.
    if (digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9')
        return -1;
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

// MediaType also passes wave format tags through here, as audio subtypes share the same base: tag
// 0x55 becomes 00000055-0000-0010-8000-00AA00389B71.
GUID FourccGuid(DWORD fourcc)
{
    GUID g = MEDIASUBTYPE_PCM;  // the base of every FOURCC subtype
    g.Data1 = fourcc;
    return g;
}

// A unit lasts scale / rate seconds: with 1001 and 30000, one unit is 333666 and three are
// 1001000. Callers pass a total count instead of adding up rounded units, so the error does not
// grow. The rate must not be 0, which holds for playable streams.
REFERENCE_TIME UnitsToTime(double units, const AviFile::Stream& s)
{
    return static_cast<REFERENCE_TIME>(units * s.scale * 10000000.0 / s.rate);
}

// One chunk header of a list walk.
struct ChunkHeader {
    DWORD id = 0;
    // Counts the bytes behind the id and size fields, without padding; for RIFF and LIST the four
    // bytes of the list type are included.
    DWORD size = 0;
    DWORD listType = 0;  // for RIFF and LIST
};

// False also means the end of a list, so the walks use it as their loop condition. Only the header
// has to fit before end: the size may claim more, and callers clip it or leave the check to
// AddChunk.
bool ReadHeader(AviByteSource& source, LONGLONG at, LONGLONG end, ChunkHeader& h)
{
    BYTE b[12];
    if (at + 8 > end || !source.Read(at, b, 8))
        return false;
    h.id = Le32(b);
    h.size = Le32(b + 4);
    h.listType = 0;
    // Only RIFF and LIST carry a type here; in other chunks these bytes are already data. A size
    // below 4 could not even hold the type.
    if ((h.id == kRiff || h.id == kList) && (at + 12 > end || !source.Read(at + 8, b + 8, 4) || h.size < 4))
        return false;
    if (h.id == kRiff || h.id == kList)
        h.listType = Le32(b + 8);
    return true;
}

// Chunks start on even distances, so an odd size is followed by one pad byte: size 5 at 100 leads
// to 114. The result is at least 8 further on even for size 0, so a walk cannot stand still.
LONGLONG NextChunk(LONGLONG at, const ChunkHeader& h)
{
    return at + 8 + h.size + (h.size & 1);
}

}  // namespace

// Returns false so that a caller can record the reason and leave in one statement.
bool AviFile::Fail(const char* reason)
{
    m_error = reason;
    return false;
}

bool AviFile::Open(AviByteSource& source)
{
    *this = AviFile();
    // The object was reset just before, so a second Open starts without streams or chunks of the
    // first.
    m_length = source.Length();
    ChunkHeader h;
    if (m_length <= 0 || !ReadHeader(source, 0, m_length, h) || h.id != kRiff || h.listType != kAvi)
        return Fail("not a RIFF AVI file");

    // The first RIFF form holds the headers; OpenDML files go on in "AVIX"
    // forms that hold only more movie data.
    bool headers = false;
    // Anything but an AVI or AVIX form ends the scan without an error, so bytes appended to a file
    // do no harm to what was found before them.
    for (LONGLONG form = 0; form + 12 <= m_length && ReadHeader(source, form, m_length, h); form = NextChunk(form, h)) {
        if (h.id != kRiff || (h.listType != kAvi && h.listType != kAvix))
            break;
        // A form cut short, or one whose size claims too much, is read as far as the file goes.
        const LONGLONG end = std::min<LONGLONG>(m_length, form + 8 + h.size);
        ChunkHeader c;
        for (LONGLONG at = form + 12; ReadHeader(source, at, end, c); at = NextChunk(at, c)) {
            if (c.id == kList && c.listType == kHdrl && !headers) {
                headers = true;
                if (!ReadHeaderList(source, at + 12, std::min<LONGLONG>(end, at + 8 + c.size)))
                    return false;
            } else if (c.id == kList && c.listType == kMovi) {
                // The range starts at the 'movi' tag and not behind it, because idx1 offsets
                // usually count from there. For a list at 2000 that is 2008, and the walk below
                // adds 4 to reach the first chunk at 2012.
                m_movies.emplace_back(at + 8, std::min<LONGLONG>(end, at + 8 + c.size));
            } else if (c.id == kIdx1 && m_idx1Offset < 0) {
                m_idx1Offset = at + 8;
                // Cut to the bytes the file really has, so the entries present in a truncated idx1
                // can still be used.
                m_idx1Size = static_cast<DWORD>(std::min<LONGLONG>(c.size, m_length - m_idx1Offset));
            }
        }
    }
    if (!headers || m_streams.empty())
        return Fail("the AVI file has no stream headers");
    if (m_movies.empty())
        return Fail("the AVI file has no movie data");

    // ReadOpenDmlIndexes reads each index's head without checking its length. It may do so because
    // ReadStreamList keeps an "indx" only from 24 bytes up and this test rules out empty ones.
    bool everyIndexed = true;
    for (const std::vector<BYTE>& indx : m_superIndexes)
        everyIndexed = everyIndexed && !indx.empty();
    if (!(everyIndexed && ReadOpenDmlIndexes(source) && !m_chunks.empty())) {
        // A source that failed midway may already have added chunks; they must go, or the next
        // source would list them twice.
        m_chunks.clear();
        if (!(m_idx1Offset >= 0 && ReadIdx1(source) && !m_chunks.empty())) {
            m_chunks.clear();
            for (const auto& movie : m_movies)
                WalkMovie(source, movie.first + 4, movie.second, 0);
        }
    }
    if (m_chunks.empty())
        return Fail("the AVI file's movie data holds no chunk");
    TimeChunks();
    bool playable = false;
    for (const Stream& s : m_streams)
        playable = playable || s.playable;
    if (!playable)
        return Fail("the AVI file has no video or audio stream the splitter can offer");
    return true;
}

// The order of the "strl" lists is the stream numbering that chunk ids refer to. One damaged
// stream list fails the whole open, as leaving it out would shift the numbers of those behind it.
bool AviFile::ReadHeaderList(AviByteSource& source, LONGLONG from, LONGLONG end)
{
    ChunkHeader c;
    for (LONGLONG at = from; ReadHeader(source, at, end, c); at = NextChunk(at, c)) {
        if (c.id == kAvih && c.size >= 4) {
            BYTE b[4];
            if (source.Read(at + 8, b, 4))
                m_microSecPerFrame = Le32(b);
        } else if (c.id == kList && c.listType == kStrl) {
            // Two decimal digits name streams 00 to 99.
            if (m_streams.size() >= 100)
                return Fail("the AVI file has more streams than its chunk ids can name");
            if (!ReadStreamList(source, at + 12, std::min<LONGLONG>(end, at + 8 + c.size)))
                return false;
        }
    }
    return true;
}

// Accepts the chunks in any order. The first "strh" counts, as does the first "strf" and "indx"
// that yields data; later ones are passed over.
bool AviFile::ReadStreamList(AviByteSource& source, LONGLONG from, LONGLONG end)
{
    Stream s;
    std::vector<BYTE> indx;
    bool header = false;
    ChunkHeader c;
    for (LONGLONG at = from; ReadHeader(source, at, end, c); at = NextChunk(at, c)) {
        if (c.id == kStrh && !header) {
            // Reaches just past the sample size at offset 44, so a header that ends before the
            // frame rectangle is still accepted.
            BYTE b[48];
            if (c.size < sizeof b || !source.Read(at + 8, b, sizeof b))
                return Fail("a stream header of the AVI file is damaged");
            s.type = Le32(b);
            s.handler = Le32(b + 4);
            s.scale = Le32(b + 20);
            s.rate = Le32(b + 24);
            s.start = Le32(b + 28);
            s.length = Le32(b + 32);
            s.suggestedBuffer = Le32(b + 36);
            s.sampleSize = Le32(b + 44);
            header = true;
        } else if (c.id == kStrf && s.format.empty()) {
            if (c.size > kMaxFormat)
                return Fail("a stream format of the AVI file is damaged");
            s.format.resize(c.size);
            if (c.size && !source.Read(at + 8, s.format.data(), static_cast<LONG>(c.size)))
                return Fail("a stream format of the AVI file is cut off");
        } else if (c.id == kIndx && indx.empty() && c.size >= 24 && c.size <= kMaxSuperIndex) {
            indx.resize(c.size);
            // An unreadable index is no reason to refuse the file: the stream then counts as
            // having none.
            if (!source.Read(at + 8, indx.data(), static_cast<LONG>(c.size)))
                indx.clear();
        }
    }
    if (!header)
        return Fail("a stream list of the AVI file has no stream header");
    // MediaType copies a whole BITMAPINFOHEADER out of the format and subtracts its size, so
    // playable has to guarantee this minimum.
    const size_t needed = s.type == kVids ? sizeof(BITMAPINFOHEADER) : sizeof(PCMWAVEFORMAT);
    s.playable = (s.type == kVids || s.type == kAuds) && s.scale && s.rate && s.format.size() >= needed;
    if (s.playable && s.type == kVids) {
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, s.format.data(), sizeof bih);
        // A negative height marks rows stored top down. The limits keep the bit count of a row
        // well inside a DWORD. Rows are padded to four bytes: 101 pixels of 24 bits are 2424 bits,
        // 303 bytes, and give a stride of 304.
        if ((bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) && bih.biHeight < 0 && bih.biWidth > 0 &&
            bih.biWidth < 65536 && bih.biBitCount <= 32)
            s.flipStride = ((static_cast<DWORD>(bih.biWidth) * bih.biBitCount + 31) / 32) * 4;
    }
    // Unplayable streams are kept too, since chunk ids count by position. Both vectors grow
    // together, so one number indexes either.
    m_streams.push_back(std::move(s));
    m_superIndexes.push_back(std::move(indx));
    return true;
}

// Each "indx" holds a 24-byte head and 16-byte entries that point at the stream's "ix##" chunks.
// One bad entry gives up this source for all streams, and Open falls back to idx1.
bool AviFile::ReadOpenDmlIndexes(AviByteSource& source)
{
    for (size_t s = 0; s < m_superIndexes.size(); ++s) {
        const std::vector<BYTE>& indx = m_superIndexes[s];
        const WORD longs = Le16(indx.data());
        const BYTE type = indx[3];
        const DWORD entries = Le32(indx.data() + 4);
        // Only an index of indexes: one that lists chunks itself is rare,
        // and idx1 serves such a file.
        if (type != 0 || longs != 4)
            return false;
        // The count in the head is only a claim; the bytes present decide. An index of 56 bytes
        // yields at most two entries.
        for (DWORD e = 0; e < entries && 24 + (e + 1) * 16 <= indx.size(); ++e) {
            const BYTE* entry = indx.data() + 24 + e * 16;
            if (!ReadStandardIndex(source, Le64(entry), Le32(entry + 8), static_cast<WORD>(s)))
                return false;
        }
    }
    return true;
}

// The offset is that of the "ix##" chunk's own header, so the 32 bytes read first are 8 of chunk
// header and 24 of index head.
bool AviFile::ReadStandardIndex(AviByteSource& source, LONGLONG offset, DWORD size, WORD stream)
{
    BYTE head[32];
    if (offset < 0 || size < sizeof head || offset + size > m_length || !source.Read(offset, head, sizeof head))
        return false;
    const DWORD bodySize = std::min(Le32(head + 4), size - 8);
    const WORD longs = Le16(head + 8);
    // Must come before the division below: it rules out an entry size of 0 and a body shorter than
    // the index head. It also makes sure that the index belongs to the stream that pointed at it.
    if (StreamOfId(Le32(head), true) != stream || head[11] != 1 || longs < 2 || bodySize < 24)
        return false;
    // Takes the smaller of the claimed count and what fits: a body of 104 bytes with two DWORDs
    // per entry holds (104 - 24) / 8 = 10.
    const DWORD entries = std::min<DWORD>(Le32(head + 12), (bodySize - 24) / (longs * 4u));
    const LONGLONG base = Le64(head + 20);
    std::vector<BYTE> table(static_cast<size_t>(entries) * longs * 4);
    if (!table.empty() && !source.Read(offset + 32, table.data(), static_cast<LONG>(table.size())))
        return false;
    for (DWORD e = 0; e < entries; ++e) {
        const BYTE* entry = table.data() + static_cast<size_t>(e) * longs * 4;
        const DWORD rawSize = Le32(entry + 4);
        // The top bit of the size marks a chunk that is not a key frame: 0x80000400 is 1024 bytes
        // without the key flag. Base plus offset already points at the data, so no chunk header is
        // added as in ReadIdx1.
        AddChunk(stream, base + Le32(entry), rawSize & 0x7FFFFFFF, (rawSize & 0x80000000) == 0);
    }
    return true;
}

bool AviFile::ReadIdx1(AviByteSource& source)
{
    // Entries are 16 bytes: id, flags, offset, size. An incomplete last one is dropped, so 100
    // bytes give 6.
    const DWORD count = m_idx1Size / 16;
    std::vector<BYTE> table(static_cast<size_t>(count) * 16);
    if (table.empty() || !source.Read(m_idx1Offset, table.data(), static_cast<LONG>(table.size())))
        return false;
    // Offsets count from the first movie list's 'movi' tag in most files,
    // from the file's start in some: the first entry shows which.
    const LONGLONG movie = m_movies.front().first;
    // Stays in force when the tested entry matches at neither place.
    LONGLONG base = movie;
    for (DWORD e = 0; e < count; ++e) {
        const BYTE* entry = table.data() + e * 16;
        if (Le32(entry + 4) & kListFlag)
            continue;
        BYTE id[4];
        const LONGLONG offset = Le32(entry + 8);
        // The right base is the one where the entry's own id stands in the file. With the tag at
        // 2008, an offset of 4 is tried at 2012 first and then at 4.
        if (source.Read(movie + offset, id, 4) && Le32(id) == Le32(entry))
            base = movie;
        else if (source.Read(offset, id, 4) && Le32(id) == Le32(entry))
            base = 0;
        // List entries were skipped above, so the first entry for a real chunk decides for the
        // whole table.
        break;
    }
    for (DWORD e = 0; e < count; ++e) {
        const BYTE* entry = table.data() + e * 16;
        const int stream = StreamOfId(Le32(entry));
        if ((Le32(entry + 4) & kListFlag) || stream < 0)
            continue;
        // Entries point at the chunk header, while Chunk::offset means the data, hence the 8: 2008
        // + 4 + 8 = 2020.
        AddChunk(static_cast<WORD>(stream), base + Le32(entry + 8) + 8, Le32(entry + 12),
                 (Le32(entry + 4) & kKeyFrameFlag) != 0);
    }
    return true;
}

void AviFile::WalkMovie(AviByteSource& source, LONGLONG from, LONGLONG end, int depth)
{
    ChunkHeader c;
    for (LONGLONG at = from; ReadHeader(source, at, end, c); at = NextChunk(at, c)) {
        // Groups of chunks are searched like the list around them. The depth limit bounds the
        // recursion on nested damage; a deeper group names no stream and is stepped over whole.
        if (c.id == kList && c.listType == kRec && depth < kMaxListDepth) {
            WalkMovie(source, at + 12, std::min<LONGLONG>(end, at + 8 + c.size), depth + 1);
            continue;
        }
        const int stream = StreamOfId(c.id);
        // Without an index key frames are unknown: only a stream's first
        // chunk counts as one, so seeking falls back to the start.
        if (stream >= 0)
            AddChunk(static_cast<WORD>(stream), at + 8, c.size, false);
    }
}

void AviFile::AddChunk(WORD stream, LONGLONG offset, DWORD size, bool key)
{
    // All index sources come through here, so later code can index m_streams by c.stream
    // unchecked. Rejected chunks are dropped silently. Empty ones are kept: they still take a
    // number, and with it a frame's time.
    if (stream >= m_streams.size() || m_chunks.size() >= kMaxChunks || offset < 0 || offset + size > m_length)
        return;
    Chunk c;
    c.stream = stream;
    c.offset = offset;
    c.size = size;
    c.key = key;
    m_chunks.push_back(c);
}

void AviFile::TimeChunks()
{
    // OpenDML indexes arrive stream by stream and have to be interleaved by offset. Numbers are
    // given in this order, so sorting must come first.
    std::stable_sort(m_chunks.begin(), m_chunks.end(),
                     [](const Chunk& a, const Chunk& b) { return a.offset < b.offset; });
    std::vector<size_t> numbers(m_streams.size(), 0);
    std::vector<LONGLONG> bytes(m_streams.size(), 0);
    m_duration = 0;
    for (Chunk& c : m_chunks) {
        Stream& s = m_streams[c.stream];
        // Counted before the playable test, so chunks of streams that are not offered have numbers
        // as well, but no times.
        c.number = numbers[c.stream]++;
        s.largestChunk = std::max(s.largestChunk, c.size);
        if (!s.playable)
            continue;
        if (s.type == kAuds && s.sampleSize) {
            // Sound with a fixed sample size is timed by the bytes before it. At 4 bytes, scale 1
            // and rate 44100, a first chunk of 17640 bytes is 4410 units and ends at 1000000. The
            // next starts from the same byte count, so no gap opens.
            c.start = UnitsToTime(s.start + static_cast<double>(bytes[c.stream]) / s.sampleSize, s);
            bytes[c.stream] += c.size;
            c.stop = UnitsToTime(s.start + static_cast<double>(bytes[c.stream]) / s.sampleSize, s);
        } else {
            // Otherwise each chunk is one unit, a frame or a packet of varying size: at 25 per
            // second, chunk 3 runs from 1200000 to 1600000 when the stream starts at 0.
            c.start = UnitsToTime(static_cast<double>(s.start) + c.number, s);
            c.stop = UnitsToTime(static_cast<double>(s.start) + c.number + 1, s);
        }
        // Sound has no frames to wait for; a video stream's first chunk is
        // where decoding can begin in any case.
        if (s.type == kAuds || c.number == 0)
            c.key = true;
        m_duration = std::max(m_duration, c.stop);
    }
}

bool AviFile::MediaType(size_t stream, AM_MEDIA_TYPE& mt) const
{
    // Cleared before the first check, so a false return leaves no format block to free.
    std::memset(&mt, 0, sizeof mt);
    if (stream >= m_streams.size() || !m_streams[stream].playable)
        return false;
    const Stream& s = m_streams[stream];
    if (s.type == kVids) {
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, s.format.data(), sizeof bih);
        // The format block keeps what the file has beyond the header: the
        // codec's own data (palettes, decoder set-up).
        const size_t extra = s.format.size() - sizeof bih;
        // A 40-byte header with 1024 bytes of palette gives 88 + 1024 = 1112.
        mt.cbFormat = static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + extra);
        mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt.cbFormat));
        if (!mt.pbFormat)
            return false;
        std::memset(mt.pbFormat, 0, mt.cbFormat);
        VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
        vih->AvgTimePerFrame = UnitsToTime(1, s);
        std::memcpy(mt.pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader), s.format.data(), s.format.size());
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER) + static_cast<DWORD>(extra);
        // flipStride is set only for negative heights, so this makes the height positive. It has
        // to agree with FlipRows, which turns the data to match.
        if (s.flipStride)
            vih->bmiHeader.biHeight = -vih->bmiHeader.biHeight;
        mt.majortype = MEDIATYPE_Video;
        mt.formattype = FORMAT_VideoInfo;
        if (bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) {
            switch (bih.biBitCount) {
            case 32:
                mt.subtype = MEDIASUBTYPE_RGB32;
                break;
            case 24:
                mt.subtype = MEDIASUBTYPE_RGB24;
                break;
            case 16:
                mt.subtype = bih.biCompression == BI_BITFIELDS ? MEDIASUBTYPE_RGB565 : MEDIASUBTYPE_RGB555;
                break;
            case 8:
                mt.subtype = MEDIASUBTYPE_RGB8;
                break;
            default:
                mt.subtype = FourccGuid(BI_RGB);
            }
            mt.bFixedSizeSamples = TRUE;
            mt.lSampleSize = bih.biSizeImage;
        } else {
            mt.subtype = FourccGuid(bih.biCompression);
            mt.bTemporalCompression = TRUE;
        }
        return true;
    }
    // A WAVEFORMAT of 16 bytes gets the cbSize of 0 it lacks; a cbSize
    // that claims more than the chunk holds is cut to it.
    const size_t size = std::max(s.format.size(), sizeof(WAVEFORMATEX));
    mt.cbFormat = static_cast<ULONG>(size);
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!mt.pbFormat)
        return false;
    std::memset(mt.pbFormat, 0, size);
    std::memcpy(mt.pbFormat, s.format.data(), s.format.size());
    WAVEFORMATEX* wfx = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
    // For example, 30 bytes of format with a cbSize of 22 are cut to 12. This has to precede the
    // test for the extensible format, which trusts cbSize before it reads SubFormat.
    wfx->cbSize = static_cast<WORD>(std::min<size_t>(wfx->cbSize, size - sizeof(WAVEFORMATEX)));
    mt.majortype = MEDIATYPE_Audio;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.subtype = FourccGuid(wfx->wFormatTag);
    if (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && wfx->cbSize >= 22)
        mt.subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx)->SubFormat;
    mt.bFixedSizeSamples = wfx->wFormatTag == WAVE_FORMAT_PCM;
    mt.lSampleSize = wfx->wFormatTag == WAVE_FORMAT_PCM ? wfx->nBlockAlign : 0;
    return true;
}

// Swaps rows from the outside inwards through one spare row. Three rows of 304 bytes swap offsets
// 0 and 608, and the middle one stays.
void AviFile::FlipRows(size_t stream, BYTE* data, DWORD size) const
{
    const DWORD stride = stream < m_streams.size() ? m_streams[stream].flipStride : 0;
    if (!stride || size % stride)
        return;
    std::vector<BYTE> row(stride);
    for (DWORD top = 0, bottom = size - stride; top < bottom; top += stride, bottom -= stride) {
        std::memcpy(row.data(), data + top, stride);
        std::memcpy(data + top, data + bottom, stride);
        std::memcpy(data + bottom, row.data(), stride);
    }
}

// Keeps each stream's last candidate that starts at or before t. With 25 frames a second and key
// frames 0 and 250, a t of 11 s picks frame 250 at 10 s. Reading begins at the earliest pick of
// the playable streams, so the caller meets chunks with numbers below first[s] on the way.
size_t AviFile::FindStart(REFERENCE_TIME t, std::vector<size_t>& first) const
{
    first.assign(m_streams.size(), 0);
    std::vector<size_t> where(m_streams.size(), m_chunks.size());  // file index of first[s]
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const Chunk& c = m_chunks[i];
        const Stream& s = m_streams[c.stream];
        const bool candidate = s.type == kVids ? c.key : true;
        // The chunk count stands for "nothing found yet", so a stream's first chunk is taken even
        // when it starts after t.
        if (where[c.stream] == m_chunks.size() || (candidate && c.start <= t)) {
            first[c.stream] = c.number;
            where[c.stream] = i;
        }
    }
    // A stream without chunks still holds the chunk count and does not pull the start forward; if
    // that goes for all playable ones, the result is the end of the table.
    size_t from = m_chunks.size();
    for (size_t s = 0; s < m_streams.size(); ++s)
        if (m_streams[s].playable)
            from = std::min(from, where[s]);
    return from;
}
