// The CD-XA sector stream and its payload probe on files made in memory:
// the EDC, sector-by-sector reads through the one-sector cache, re-reads
// of a failing sector, refused headers and payloads, the Video CD lead-in,
// check bytes registered for a subtype, a failing file read and damage.
#include "CdxaImage.h"

#include <CdEdc.h>
#include <CdxaSectorStream.h>

#include <gtest/gtest.h>

#include <initguid.h>

#include <cstring>
#include <map>
#include <random>

using namespace xatest;

namespace {

// Joins the payloads into the byte stream that reads are compared with.
Bytes Stream(const std::vector<Bytes>& payloads)
{
    Bytes s;
    for (const Bytes& p : payloads)
        s.insert(s.end(), p.begin(), p.end());
    return s;
}

// Payloads that each begin with a pack header. The index serves as seed, so the bytes behind the
// header differ between neighbouring sectors and a read from the wrong one shows up. The first
// payload is there even for a count below 1.
std::vector<Bytes> Program(int sectors, bool mpeg2 = true)
{
    std::vector<Bytes> p;
    p.push_back(PackPayload(mpeg2));
    for (int i = 1; i < sectors; ++i)
        p.push_back(PackPayload(mpeg2, i));
    return p;
}

// Counts reads per file offset on top of the memory the stream reads.
struct CountingReader {
    // Both pointers belong to the test and must outlive the reads. As the counts sit behind a
    // pointer, copies of the reader add to the same map.
    const Bytes* file;
    std::map<LONGLONG, int>* reads;
    // The offset whose read fails; the tests pass -1 for none, since no sector lies there.
    LONGLONG failAt;
    bool operator()(LONGLONG offset, BYTE* buffer, DWORD count, DWORD* got) const
    {
        // Counted before the failure check, so a failed attempt counts too.
        ++(*reads)[offset];
        *got = 0;
        if (offset == failAt)
            return false;
        // The offset must not lie past the end of the file, as this subtraction is unsigned.
        const size_t left = file->size() - size_t(offset);
        *got = DWORD(std::min<size_t>(count, left));
        std::memcpy(buffer, file->data() + offset, *got);
        return true;
    }
};

LONGLONG SectorOffset(int s)
{
    return 44 + LONGLONG(s) * kRaw;
}

}  // namespace

// Checks one known value, then the property the stream relies on: run over a sector together with
// its stored code, the result is 0.
TEST(CdEdc, TableAndIntactSectors)
{
    const std::uint8_t one = 1;
    EXPECT_EQ(ComputeCdEdc(&one, 1, 0), 0x90910101u);
    EXPECT_EQ(ComputeCdEdc(&one, 0, 0), 0u);
    const Bytes file = MakeCdxa(Program(2));
    EXPECT_EQ(ComputeCdEdc(file.data() + 44, kRaw, 16), 0u);
    Bytes damaged = file;
    // Byte 100 lies in the payload, which starts at 24; one flipped bit is enough to make the
    // result nonzero.
    damaged[44 + 100] ^= 0x10;
    EXPECT_NE(ComputeCdEdc(damaged.data() + 44, kRaw, 16), 0u);
}

TEST(CdxaSectorStream, ReadsPayloadsThroughTheSectorCache)
{
    const std::vector<Bytes> payloads = Program(4, false);
    const Bytes file = MakeCdxa(payloads);
    CdxaSectorStream s;
    ASSERT_TRUE(s.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(s.Subtype(), MEDIASUBTYPE_MPEG1System);
    EXPECT_EQ(s.StartSector(), 0);
    EXPECT_EQ(s.Size(nullptr), 4 * kPayload);
    // Set only after opening, so the header and probe reads stay out of the counts.
    std::map<LONGLONG, int> reads;
    s.SetFileReader(CountingReader{&file, &reads, -1});

    const Bytes all = Stream(payloads);
    Bytes got(5000);
    DWORD n = 0;
    // 5000 bytes are two whole payloads, 4648 bytes, and 352 bytes of sector 2, hence three
    // sectors read once each.
    ASSERT_EQ(s.Read(got.data(), 5000, FALSE, &n), S_OK);
    EXPECT_EQ(n, 5000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    EXPECT_EQ(reads, (std::map<LONGLONG, int>{{SectorOffset(0), 1}, {SectorOffset(1), 1}, {SectorOffset(2), 1}}));
    // Sector 2 is still in the buffer.
    ASSERT_EQ(s.Read(got.data(), 100, FALSE, &n), S_OK);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, all.begin() + 5000));
    // The map gains an entry for each new offset, so a size of 3 shows that no further sector was
    // fetched.
    EXPECT_EQ(reads.size(), 3u);

    // The end: what is left, then S_FALSE; SetPointer refuses the size.
    ASSERT_EQ(s.SetPointer(4 * kPayload - 10), S_OK);
    // A read that comes up short reports S_FALSE but still delivers: the pointer was at 9286 of
    // 9296, so 10 of the 100 bytes arrive.
    EXPECT_EQ(s.Read(got.data(), 100, FALSE, &n), S_FALSE);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(s.SetPointer(4 * kPayload), S_FALSE);
    // The short read had already moved the position to 9296, the size itself.
    EXPECT_EQ(s.Position(), 4 * kPayload);
}

// The same damage is read twice, once under a stored code that no longer fits and once under a
// code field of 0. Only the first may cause repeats; both must end in S_OK with the damaged byte
// passed on.
TEST(CdxaSectorStream, FailingEdcIsReadThreeTimesThenDelivered)
{
    std::vector<Bytes> payloads = Program(3);
    Bytes file = MakeCdxa(payloads);
    // Offset 500 in the raw sector less the 24 bytes before the payload gives 476.
    file[size_t(SectorOffset(1)) + 500] ^= 0x01;  // payload byte 476 of sector 1
    Bytes zeroEdc = MakeCdxa(payloads, false);
    zeroEdc[size_t(SectorOffset(1)) + 500] ^= 0x01;
    for (const Bytes* f : {&file, &zeroEdc}) {
        const bool hasEdc = f == &file;
        SCOPED_TRACE(hasEdc ? "wrong EDC" : "no EDC");
        CdxaSectorStream s;
        ASSERT_TRUE(s.OpenMemory(f->data(), f->size()));
        std::map<LONGLONG, int> reads;
        s.SetFileReader(CountingReader{f, &reads, -1});
        Bytes got(3 * kPayload);
        DWORD n = 0;
        ASSERT_EQ(s.Read(got.data(), DWORD(got.size()), FALSE, &n), S_OK);
        // A code field of 0 counts as no code to check, so that sector is read once.
        EXPECT_EQ(reads[SectorOffset(1)], hasEdc ? 3 : 1);
        // The repeats are for the failing sector alone; the next one is read once.
        EXPECT_EQ(reads[SectorOffset(2)], 1);
        EXPECT_EQ(got[kPayload + 476], BYTE(payloads[1][476] ^ 0x01)) << "delivered as read";
    }
}

TEST(CdxaSectorStream, FailingFileReadStopsBeforeThatSector)
{
    const std::vector<Bytes> payloads = Program(4);
    const Bytes file = MakeCdxa(payloads);
    CdxaSectorStream s;
    ASSERT_TRUE(s.OpenMemory(file.data(), file.size()));
    std::map<LONGLONG, int> reads;
    s.SetFileReader(CountingReader{&file, &reads, SectorOffset(2)});
    // The 0xEE fill shows afterwards which bytes the read left untouched.
    Bytes got(4 * kPayload, 0xEE);
    DWORD n = 0;
    EXPECT_EQ(s.Read(got.data(), DWORD(got.size()), FALSE, &n), S_FALSE);
    EXPECT_EQ(n, DWORD(2 * kPayload));
    const Bytes all = Stream(payloads);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, all.begin()));
    EXPECT_EQ(got[n], 0xEE) << "nothing written for the sector that failed";
    // The position stops at the start of the failed sector, 4648, in step with the bytes
    // delivered.
    EXPECT_EQ(s.Position(), 2 * kPayload);
}

// Each case spoils one thing in a file that is otherwise well formed, so a refusal can be put down
// to that thing. A refused stream must also report a size of 0.
TEST(CdxaSectorStream, HeaderAndPayloadRefusals)
{
    struct Case {
        const char* what;
        Bytes file;
        bool opens;
    };
    std::vector<Case> cases;
    Bytes badSize = MakeCdxa(Program(2));
    // The right value is 4740, or 0x1284, so adding 1 to the low byte gives 4741 without a carry.
    badSize[4] += 1;
    cases.push_back({"RIFF size is not data + 36", badSize, false});
    Bytes notCdxa = MakeCdxa(Program(2));
    std::memcpy(notCdxa.data() + 8, "WAVE", 4);
    cases.push_back({"no CDXA", notCdxa, false});
    // A pack start with neither pattern, though sector 1 would match.
    std::vector<Bytes> odd = Program(3);
    odd[0][4] = 0x00;
    cases.push_back({"pack start of no kind", MakeCdxa(odd), false});
    // The sizes in this header agree with each other, 0 and 36, but there is no sector to probe.
    cases.push_back({"header only", MakeCdxa({}), false});
    // A pack that starts inside a payload is not a start.
    Bytes shifted(kPayload, 0);
    std::memcpy(shifted.data() + 1, PackPayload(true).data(), 14);
    cases.push_back({"pack inside the payload", MakeCdxa({shifted, Bytes(kPayload, 0)}), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CdxaSectorStream s;
        EXPECT_EQ(s.OpenMemory(c.file.data(), c.file.size()), c.opens);
        EXPECT_EQ(s.Size(nullptr), 0);
    }
}

TEST(CdxaSectorStream, LeadInSectorsAreDroppedAndPartialSectorIgnored)
{
    // 150 sectors of zeros stand for the lead-in. Positions and size must count from the first
    // sector after them, so position 0 is the start of payload 150.
    std::vector<Bytes> payloads(150, Bytes(kPayload, 0));
    for (int i = 0; i < 3; ++i)
        payloads.push_back(PackPayload(false, i));
    Bytes file = MakeCdxa(payloads);
    // Added after the header was made, so its sizes do not cover these bytes; 100 bytes are no
    // whole sector and must not add to the size.
    file.resize(file.size() + 100, 0x55);  // a partial last sector
    CdxaSectorStream s;
    ASSERT_TRUE(s.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(s.StartSector(), 150);
    EXPECT_EQ(s.Subtype(), MEDIASUBTYPE_MPEG1System);
    EXPECT_EQ(s.Size(nullptr), 3 * kPayload);
    EXPECT_EQ(s.Position(), 0);
    Bytes got(3 * kPayload);
    DWORD n = 0;
    ASSERT_EQ(s.Read(got.data(), DWORD(got.size()), FALSE, &n), S_OK);
    EXPECT_TRUE(got == Stream({payloads[150], payloads[151], payloads[152]}));

    // Ten whole sectors and 100 bytes: 23,240 payload bytes before the probe.
    std::vector<Bytes> ten = Program(10);
    Bytes tenFile = MakeCdxa(ten);
    tenFile.resize(tenFile.size() + 100, 0);
    // Opens a second file on the same object, which must drop the start sector and size of the
    // first.
    ASSERT_TRUE(s.OpenMemory(tenFile.data(), tenFile.size()));
    EXPECT_EQ(s.Size(nullptr), 23240);
}

// Puts each signature into the second of three sectors. The zero sector in front must be skipped
// and the one behind kept, which gives start sector 1 and a size of 2 * 2324 = 4648.
TEST(CdxaSectorStream, ContainerSignatures)
{
    struct Case {
        const char* what;
        Bytes head;
        size_t at;
        GUID subtype;
    } cases[] = {
        {"RealMedia", {'.', 'R', 'M', 'F'}, 0, GUID_NULL},
        {"MP4",
         {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 'm', 'p', '4', '1'},
         0,
         MEDIASUBTYPE_QTMovie},
        {"QuickTime mdat", {0, 0, 0, 8, 'm', 'd', 'a', 't'}, 0, MEDIASUBTYPE_QTMovie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes p(kPayload, 0);
        std::memcpy(p.data() + c.at, c.head.data(), c.head.size());
        const Bytes file = MakeCdxa({Bytes(kPayload, 0), p, Bytes(kPayload, 0)});
        CdxaSectorStream s;
        ASSERT_TRUE(s.OpenMemory(file.data(), file.size()));
        EXPECT_EQ(s.StartSector(), 1);
        EXPECT_EQ(s.Size(nullptr), 2 * kPayload);
        // GUID_NULL in the table means that the case only checks start and size, not the subtype.
        if (c.subtype != GUID_NULL) {
            EXPECT_EQ(s.Subtype(), c.subtype);
        }
    }
    // An AVI keeps its own length when that is shorter than the payload.
    Bytes avi(kPayload, 0);
    // Bytes 4 to 7 hold 0x2710, low byte first, which is 10000. With the 8 bytes of the RIFF
    // header that makes 10008, less than the 13944 payload bytes of six sectors. The length of 16
    // is given outright because the text has zeros inside.
    std::memcpy(avi.data(), "RIFF\x10\x27\0\0AVI LIST", 16);
    const Bytes file = MakeCdxa(
        {avi, Bytes(kPayload, 0), Bytes(kPayload, 0), Bytes(kPayload, 0), Bytes(kPayload, 0), Bytes(kPayload, 0)});
    CdxaSectorStream s;
    ASSERT_TRUE(s.OpenMemory(file.data(), file.size()));
    EXPECT_EQ(s.Subtype(), MEDIASUBTYPE_Avi);
    EXPECT_EQ(s.Size(nullptr), 10000 + 8);
}

// {0000AA01-5EC7-4E1B-9A4D-3C1F00B3C0DE}: sorts before the subtypes Wine registers.
DEFINE_GUID(kTestSubtype, 0x0000AA01, 0x5EC7, 0x4E1B, 0x9A, 0x4D, 0x3C, 0x1F, 0x00, 0xB3, 0xC0, 0xDE);

// Registers a subtype of the test's own under the stream major type, opens a file that fits its
// check bytes, then changes one value so that it no longer fits. Each value is a list of offset,
// count, mask and expected bytes, four fields per check.
TEST(CdxaPayloadProbe, RegisteredCheckBytesChooseTheSubtype)
{
    const char* table = "Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}";
    // Has to be the text form of kTestSubtype, as the probe takes the subtype from the key's name.
    const char* name = "{0000AA01-5EC7-4E1B-9A4D-3C1F00B3C0DE}";
    HKEY t = nullptr, k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, table, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &t, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(t, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    // "0" has a count that differs from its value's length and never
    // matches; "1" checks the sequence header and two bytes from the end.
    const char v0[] = "0,4,,000001B3AA";
    // An empty mask compares all bits. The second check starts 2 bytes before the end: 5A 77 under
    // the mask F0 FF gives 50 77, which matches.
    const char v1[] = "0, 4, , 000001b3, -2, 2, F0FF, 5077";
    // sizeof takes in the closing zero, which REG_SZ data should include.
    RegSetValueExA(k, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(v0), sizeof v0);
    RegSetValueExA(k, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(v1), sizeof v1);

    Bytes first(kPayload, 0), last(kPayload, 0);
    const std::uint8_t seq[] = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13};
    std::memcpy(first.data(), seq, sizeof seq);
    last[kPayload - 2] = 0x5A;
    last[kPayload - 1] = 0x77;
    const Bytes file = MakeCdxa({first, Bytes(kPayload, 1), last});
    CdxaSectorStream s;
    const bool opened = s.OpenMemory(file.data(), file.size());
    // Results are kept in variables and checked after the registry is restored, because a failing
    // ASSERT leaves the test at once and would leave the key behind.
    const GUID chosen = s.Subtype();
    // Value "1" alone, rewritten without its second check's match.
    const char v1b[] = "0,4,,000001B3,-2,2,,5A78";
    RegSetValueExA(k, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(v1b), sizeof v1b);
    CdxaSectorStream again;
    const bool openedAgain = again.OpenMemory(file.data(), file.size());
    RegCloseKey(k);
    RegDeleteKeyA(t, name);
    RegCloseKey(t);

    ASSERT_TRUE(opened);
    EXPECT_EQ(chosen, kTestSubtype);
    EXPECT_EQ(s.StartSector(), 0);
    EXPECT_EQ(s.Position(), 0);
    // The file may still open by another rule, only not as the test's subtype.
    EXPECT_FALSE(openedAgain && again.Subtype() == kTestSubtype);
}

// Blanks around the digits are skipped and an odd last digit is dropped, so "abc" gives AB alone.
// A bad digit keeps the length but zeroes its own byte and those after it: "12G456" gives 12 00
// 00.
TEST(CdxaPayloadProbe, HexBytes)
{
    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"52494646", {0x52, 0x49, 0x46, 0x46}},
        {"  00ff1a \t", {0x00, 0xFF, 0x1A}},
        {"abc", {0xAB}},
        {"12G456", {0x12, 0x00, 0x00}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHexBytes(c.text), c.bytes);
    }
    EXPECT_EQ(GuidFromKeyName("{e436eb84-524f-11ce-9f53-0020af0ba770}"), MEDIASUBTYPE_MPEG1System);
}

TEST(CdxaSectorStream, DamagedFilesNeverFault)
{
    const Bytes good = MakeCdxa(Program(6));
    // A fixed seed makes every run try the same 300 files.
    std::mt19937 rng(37);
    for (int i = 0; i < 300; ++i) {
        Bytes f = good;
        // The length is 0 to 14155 bytes, below the 14156 of the good file, so each one is cut
        // somewhere, be it in the header or in a sector.
        f.resize(size_t(rng() % good.size()));
        // Every third file also gets one changed byte behind the header. The XOR value is 1 to
        // 255, so the byte does change, and the size check keeps the divisor above 0.
        if (i % 3 == 0 && f.size() > 60)
            f[44 + rng() % (f.size() - 44)] ^= std::uint8_t(1 + rng() % 255);
        CdxaSectorStream s;
        if (s.OpenMemory(f.data(), f.size())) {
            Bytes buf(8192);
            DWORD n = 0;
            // Ends with the first read that returns anything but S_OK, as a short read at the end
            // does.
            while (s.Read(buf.data(), DWORD(buf.size()), FALSE, &n) == S_OK)
                ;
            EXPECT_LE(s.Position(), s.Size(nullptr));
        }
    }
}
