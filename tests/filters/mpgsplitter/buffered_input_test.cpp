// The byte cache of the buffered input and the bit-level reading on top.
#include "TestBitWriter.h"
#include "ReaderOver.h"

#include <BufferedInputReader.h>
#include <SplitterMediaType.h>

#include <gtest/gtest.h>

#include <algorithm>

using mvxtest::BitWriter;

namespace {

// The i / 256 term keeps the pattern from repeating every 256 bytes: v[0] is 0, but v[256] is 1
// and v[2048] is 8, so bytes taken from a wrong cache offset don't pass for the right ones.
std::vector<BYTE> Counting(size_t n)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(i * 7 + i / 256);
    return v;
}

struct ReadOf {
    LONGLONG position;
    LONG length;
};

// Compares the whole list of source reads in order, so an extra, missing or split read fails. The
// ASSERT on the size leaves only this helper, which keeps the indexing below within Reads(); the
// calling test goes on.
void ExpectReads(const MemoryAsyncReader& source, std::initializer_list<ReadOf> expected)
{
    ASSERT_EQ(source.Reads().size(), expected.size());
    size_t i = 0;
    for (const ReadOf& r : expected) {
        EXPECT_EQ(source.Reads()[i].position, r.position) << "read " << i;
        EXPECT_EQ(source.Reads()[i].length, r.length) << "read " << i;
        ++i;
    }
}

// Records when the base tells that the input has become complete.
class CompletionWatcher : public BufferedInputReader {
public:
    CompletionWatcher(IAsyncReader* r, HRESULT& hr, MemoryAsyncReader& source)
        : BufferedInputReader(r, hr, 2048, false), m_source(source)
    {}
    void OnInputComplete() override
    {
        ++calls;
        readsAtCompletion = m_source.Reads().size();
    }
    int calls = 0;
    size_t readsAtCompletion = 0;

private:
    MemoryAsyncReader& m_source;
};

}  // namespace

TEST(BufferedInput, SmallReadsAreServedFromOneCacheFill)
{
    const std::vector<BYTE> data = Counting(6000);
    ReaderOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    BYTE buf[4];
    in.reader.Seek(10);
    ASSERT_EQ(in.reader.ReadBlock(buf, 4), S_OK);
    EXPECT_EQ(buf[0], data[10]);
    ASSERT_EQ(in.reader.ReadBlock(buf, 4), S_OK);
    EXPECT_EQ(buf[3], data[17]);
    // The fill starts at the position asked for, not at a multiple of 2048, and covers 10..2057,
    // so the second read at 14 needs no source read.
    ExpectReads(in.source, {{10, 2048}});
}

TEST(BufferedInput, LargeReadsBypassTheCacheInWholeChunks)
{
    const std::vector<BYTE> data = Counting(6000);
    ReaderOver in(data);
    std::vector<BYTE> buf(5000);
    // 5000 is two whole chunks of 2048 and a rest of 904. The rest comes from a cache refill at
    // 4096, which asks for 6000 - 4096 = 1904 bytes.
    ASSERT_EQ(in.reader.ReadBlock(buf.data(), 5000), S_OK);
    EXPECT_EQ(buf, std::vector<BYTE>(data.begin(), data.begin() + 5000));
    ExpectReads(in.source, {{0, 2048}, {2048, 2048}, {4096, 1904}});  // the refill stops at the end
    EXPECT_EQ(in.reader.GetPosition(), 5000);
}

TEST(BufferedInput, AReadThatLeavesTheCacheCopiesTheCachedPartFirst)
{
    const std::vector<BYTE> data = Counting(6000);
    ReaderOver in(data);
    BYTE one;
    in.reader.ReadBlock(&one, 1);  // cache 0..2048
    in.reader.Seek(2040);
    std::vector<BYTE> buf(20);
    // Bytes 2040..2047 come from the cache and the other 12 from a refill at 2048. Dropping the
    // cache on Seek would show up as a read at 2040.
    ASSERT_EQ(in.reader.ReadBlock(buf.data(), 20), S_OK);
    EXPECT_EQ(buf, std::vector<BYTE>(data.begin() + 2040, data.begin() + 2060));
    ExpectReads(in.source, {{0, 2048}, {2048, 2048}});
}

TEST(BufferedInput, PeekedBytesLieInTheCacheRefilledFromTheirPosition)
{
    const std::vector<BYTE> data = Counting(6000);
    ReaderOver in(data);
    in.reader.ReadBits(8);  // cache 0..2048
    const BYTE* p = in.reader.PeekBytes(16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::equal(p, p + 16, data.begin() + 1));
    EXPECT_EQ(in.reader.GetPosition(), 1);
    in.reader.Seek(2040);
    // A peek hands out one unbroken run of bytes, so unlike ReadBlock it can't join the 8 cached
    // bytes with a refill: the cache is loaded anew from 2040.
    p = in.reader.PeekBytes(20);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::equal(p, p + 20, data.begin() + 2040));
    EXPECT_EQ(in.reader.GetPosition(), 2040);
    ExpectReads(in.source, {{0, 2048}, {2040, 2048}});
    EXPECT_EQ(in.reader.PeekBytes(2049), nullptr);  // more than the cache holds
    in.reader.Seek(5990);
    EXPECT_EQ(in.reader.PeekBytes(11), nullptr);  // past the end
    EXPECT_EQ(in.reader.GetPosition(), 5990);
    in.source.FailReadsFrom(0);
    in.reader.Seek(4100);
    EXPECT_EQ(in.reader.PeekBytes(8), nullptr);
}

TEST(BufferedInput, AReadPastTheEndCopiesWhatIsThereAndReportsFalse)
{
    const std::vector<BYTE> data = Counting(1000);
    ReaderOver in(data);
    in.reader.Seek(995);
    BYTE buf[10] = {};
    EXPECT_EQ(in.reader.ReadBlock(buf, 10), S_FALSE);
    EXPECT_EQ(buf[4], data[999]);
    EXPECT_EQ(in.reader.GetPosition(), 1000);
    EXPECT_EQ(in.reader.ReadBlock(buf, 1), S_FALSE);
    EXPECT_EQ(in.reader.GetPosition(), 1000);
}

TEST(BufferedInput, SeekClampsToTheInput)
{
    ReaderOver in(Counting(1000));
    in.reader.Seek(-1);
    EXPECT_EQ(in.reader.GetPosition(), 0);
    in.reader.Seek(1100);
    EXPECT_EQ(in.reader.GetPosition(), 1000);
}

TEST(BufferedInput, ReaderFailuresPassThrough)
{
    ReaderOver in(Counting(1000));
    // The test asks for just 8 bytes at 0, yet the read fails: the cache fill behind it takes in
    // more than was asked for and so crosses 100.
    in.source.FailReadsFrom(100);
    BYTE buf[8];
    EXPECT_EQ(in.reader.ReadBlock(buf, 8), E_FAIL);
    // ReadBits has no error result: a failed read gives 0, the same as zero bits, and the position
    // stays.
    EXPECT_EQ(in.reader.ReadBits(8), 0u);
    EXPECT_EQ(in.reader.GetPosition(), 0);
}

TEST(BufferedInput, ConstructionRefusesInputsItCannotUse)
{
    HRESULT hr = S_OK;
    {
        BufferedInputReader r(nullptr, hr, 2048, false);
    }
    EXPECT_EQ(hr, E_UNEXPECTED);

    MemoryAsyncReader growing(Counting(100));
    growing.SetGrowing(50);
    {
        // With true as the last argument a growing input is refused, and the refused reader must
        // not keep a reference to it.
        BufferedInputReader r(&growing, hr, 2048, true);
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(growing.References(), 0);
    {
        BufferedInputReader r(&growing, hr, 2048, false);
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(r.IsStreaming());
        EXPECT_FALSE(r.IsRandomAccess());
        EXPECT_EQ(growing.References(), 1);
    }
    EXPECT_EQ(growing.References(), 0);
}

TEST(BufferedInput, WaitsForAGrowingInputAndEndsACompleteOne)
{
    MemoryAsyncReader source(Counting(1000));
    source.SetGrowing(200);
    HRESULT hr = E_FAIL;
    BufferedInputReader growing(&source, hr, 2048, false);
    ASSERT_EQ(hr, S_OK);
    const DWORD before = GetTickCount();
    // Only 200 of the 1000 bytes are there, so the call waits out its 50 ms and reports S_FALSE;
    // asking for just the 200 gives S_OK.
    EXPECT_EQ(growing.HasMoreData(1000, 50), S_FALSE);
    EXPECT_GE(GetTickCount() - before, 30u);  // the tick count is coarse
    EXPECT_EQ(growing.HasMoreData(200, 50), S_OK);
    source.SetAvailable(1000);
    EXPECT_EQ(growing.GetLength(), 1000);
    // Once complete it grows no more: what is left is there, and then it ends.
    source.Complete();
    growing.Seek(900);
    // On a complete input S_OK means only that something is left, not that the whole count is:
    // here 100 bytes remain of the 1000 asked for.
    EXPECT_EQ(growing.HasMoreData(1000, 0), S_OK);
    EXPECT_TRUE(growing.IsRandomAccess());
    growing.Seek(1000);
    EXPECT_EQ(growing.HasMoreData(1000, 0), E_FAIL);

    ReaderOver complete(Counting(1000));
    complete.reader.Seek(999);
    EXPECT_EQ(complete.reader.HasMoreData(100000, 0), S_OK);
    complete.reader.Seek(1000);
    EXPECT_EQ(complete.reader.HasMoreData(1, 0), E_FAIL);
}

TEST(BufferedInput, CompletionIsToldOnceBeforeTheNextReadCopies)
{
    MemoryAsyncReader source(Counting(1000));
    source.SetGrowing(500);
    HRESULT hr = E_FAIL;
    CompletionWatcher reader(&source, hr, source);
    BYTE buf[4];
    ASSERT_EQ(reader.ReadBlock(buf, 4), S_OK);
    EXPECT_EQ(reader.calls, 0);
    source.Complete();
    reader.Seek(3000);  // clamps to what is there: the growing length so far
    EXPECT_EQ(reader.GetPosition(), 1000);
    reader.Seek(600);
    // 600 lies past the 500 bytes that were there at the first read, so the next read must go to
    // the source. Equal counts below prove that the completion was told before it did.
    const size_t readsBefore = source.Reads().size();
    ASSERT_EQ(reader.ReadBlock(buf, 4), S_OK);
    EXPECT_EQ(reader.calls, 1);
    EXPECT_EQ(reader.readsAtCompletion, readsBefore);
    EXPECT_TRUE(reader.IsRandomAccess());
    reader.ReadBlock(buf, 4);
    EXPECT_EQ(reader.calls, 1);
}

TEST(BitReader, ReadsAndPeeksAcrossBytes)
{
    ReaderOver in({0xA5, 0x0F, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE});
    EXPECT_EQ(in.reader.ReadBits(3), 0x5u);         // 101
    EXPECT_EQ(in.reader.ReadBits(9, true), 0x50u);  // 00101 0000
    EXPECT_EQ(in.reader.GetPosition(), 1);          // a partly read byte counts as consumed
    EXPECT_EQ(in.reader.ReadBits(9), 0x50u);
    in.reader.AlignToByte();
    EXPECT_EQ(in.reader.GetPosition(), 2);
    EXPECT_EQ(in.reader.ReadBits(64), 0xF0123456789ABCDEull);
    EXPECT_EQ(in.reader.ReadBits(1), 0u);  // the end of the data
    EXPECT_EQ(in.reader.GetPosition(), 10);

    in.reader.Seek(1);
    BYTE two[2];
    in.reader.ReadBits(4);
    // The 4 bits read from 0x0F already make GetPosition() 2, so the block starts at 0xF0 and the
    // other half of 0x0F is skipped.
    ASSERT_EQ(in.reader.ReadBytes(two, 2), S_OK);  // from GetPosition(), not the bit position
    EXPECT_EQ(two[0], 0xF0);
}

TEST(BitReader, ExpGolombCodesAndTheirEnd)
{
    // 1 010 011 00100 -> 0 1 -1 2 (signed); then unsigned 0001000 = 7.
    ReaderOver in(BitWriter().Bits(0b1010011001000001000ull, 19).Align().Data());
    // An unsigned code k maps to (k + 1) / 2 when odd and to -k / 2 when even: 010 is k = 1 and
    // gives 1, 011 is k = 2 and gives -1.
    EXPECT_EQ(in.reader.ReadSignedExpGolomb(), 0);
    EXPECT_EQ(in.reader.ReadSignedExpGolomb(), 1);
    EXPECT_EQ(in.reader.ReadSignedExpGolomb(), -1);
    EXPECT_EQ(in.reader.ReadSignedExpGolomb(), 2);
    EXPECT_EQ(in.reader.ReadUnsignedExpGolomb(), 7u);

    // The data ends inside the information bits: 2^n - 1.
    ReaderOver cut({0x01});  // 0000 0001: seven zeros, then nothing
    // Bits past the end read as 0, so the result is 2^7 - 1 + 0.
    EXPECT_EQ(cut.reader.ReadUnsignedExpGolomb(), 127u);

    // The data ends while zeros are still being counted: the count stops.
    ReaderOver zeros(std::vector<BYTE>(3, 0));
    // Since bits past the end read as 0, the closing 1 never comes; without a check for the end
    // the count would run on forever.
    zeros.reader.ReadUnsignedExpGolomb();
    EXPECT_EQ(zeros.reader.GetPosition(), 3);
    EXPECT_FALSE(zeros.reader.HasBits(1));
}

TEST(BitReader, NextStartCode)
{
    ReaderOver in({0x00, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x01});
    BYTE code = 0;
    ASSERT_TRUE(in.reader.NextStartCode(code, 100));
    EXPECT_EQ(code, 0xE0);
    EXPECT_EQ(in.reader.GetPosition(), 5);
    EXPECT_FALSE(in.reader.NextStartCode(code, 100));  // 00 00 01 at the end
    EXPECT_EQ(in.reader.GetPosition(), 8);

    in.reader.Seek(0);
    EXPECT_FALSE(in.reader.NextStartCode(code, 0));
    // The limit counts from the current position and includes the code byte: 00 00 00 01 E0 needs
    // 5.
    EXPECT_FALSE(in.reader.NextStartCode(code, 4));  // the code byte lies behind the limit
    in.reader.Seek(0);
    in.reader.ReadBits(3);
    EXPECT_TRUE(in.reader.NextStartCode(code, 5));  // byte-aligns first
}
