// The multiple-file source in list mode, driven as the splitter and the
// program drive it: loading, the pin count, the bounds and seeks of its
// reads, aligned reads at and after the end, its refusals and its saved
// settings.
#include "FileChainTestUtil.h"
#include "FilterHandle.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fctest;

namespace {

// Puts a file named as empty between the first two parts, so reads that cross from one part to the
// next also have to pass over it. The read test compares the joined list with the single VOB in
// the fixture's DVD folder.
std::string ThreeParts()
{
    return writeList({fixture("part_a.vob"), fixture("empty.vob"), fixture("part_b.vob"), fixture("part_c.vob")});
}

// An allocator that refuses every set of properties.
class RefusingAllocator : public IMemAllocator {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts. The object lives on the test's stack, so reaching zero must not delete it.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // The one answer the test depends on: RequestAllocator has to pass this failure on to its
    // caller.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES*, ALLOCATOR_PROPERTIES*) override { return E_FAIL; }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }
    STDMETHODIMP Decommit() override { return E_NOTIMPL; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
    ULONG refs = 1;
};

}  // namespace

// Follows the pin count through a fresh filter, a failed load, a good load and Stop. The pin is
// visible only while a list is loaded.
TEST(MultiFileSource, LoadGivesThePinAndStopTakesItAway)
{
    MessageCapture messages;
    FilterHandle f;
    EXPECT_EQ(f->GetPinCount(), 0);
    EXPECT_EQ(f->GetPin(0), nullptr);
    LPOLESTR name = nullptr;
    // Before a load the call still succeeds and hands back an allocated empty string, which the
    // caller frees like a real name.
    ASSERT_EQ(f->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(name[0], 0);
    CoTaskMemFree(name);
    EXPECT_EQ(f->GetCurFile(nullptr, nullptr), E_POINTER);

    // Only line ends: no file.
    const std::string blank = scratch() + "blank.lst";
    writeFile(blank, "\r\n\r\n\n\n");
    EXPECT_EQ(f.load(blank), E_FAIL);
    EXPECT_EQ(f->GetPinCount(), 0);

    const std::string list = ThreeParts();
    ASSERT_EQ(f.load(list), S_OK);
    EXPECT_EQ(f->GetPinCount(), 1);
    EXPECT_EQ(f->GetPin(0), f.pin());
    EXPECT_EQ(f->GetPin(1), nullptr);
    ASSERT_EQ(f->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(std::wstring(name), wide(list));
    CoTaskMemFree(name);

    ASSERT_EQ(f->Stop(), S_OK);
    EXPECT_EQ(f->GetPinCount(), 0);
    // The failed load of the blank list counts here too: it is reported by its return code alone,
    // without a message.
    EXPECT_TRUE(messages.messages().empty());
}

// Load also accepts the media file itself, and then treats it as the only part.
TEST(MultiFileSource, MediaFileLoadedInPlaceOfAList)
{
    FilterHandle f;
    ASSERT_EQ(f.load(fixture("part_b.vob")), S_OK);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(f.reader()->Length(&total, &available), S_OK);
    // 130 sectors of 2048 bytes, 266240 in all.
    EXPECT_EQ(total, 130 * 2048);
    EXPECT_EQ(available, total);
}

// Checks the limits of SyncRead first, then counts seeks. The order matters, because the count has
// to be zero still when the first good read starts.
TEST(MultiFileSource, SyncReadBoundsAndSequentialReadsSeekOnce)
{
    MessageCapture messages;
    FilterHandle f;
    ASSERT_EQ(f.load(ThreeParts()), S_OK);
    const std::vector<std::uint8_t> whole = fixtureBytes("dvd/VIDEO_TS/VTS_01_1.VOB");
    const LONGLONG total = LONGLONG(whole.size());
    std::vector<BYTE> buf(300000);
    IAsyncReader* r = f.reader();

    EXPECT_EQ(r->SyncRead(0, 0, buf.data()), E_FAIL);
    EXPECT_EQ(r->SyncRead(0, 10, nullptr), E_POINTER);
    EXPECT_EQ(r->SyncRead(-1, 10, buf.data()), E_FAIL);
    EXPECT_EQ(r->SyncRead(total, 1, buf.data()), E_FAIL);
    // Only 99 bytes are left from this position, so the request passes the end by one byte.
    // SyncRead refuses it whole and does not shorten it, unlike SyncReadAligned.
    EXPECT_EQ(r->SyncRead(total - 99, 100, buf.data()), E_FAIL);
    // The refusals above happen before the reader is moved.
    EXPECT_EQ(f.pin()->ReaderSeeks(), 0);

    // Two consecutive ranges across the first file's end: one seek.
    const LONGLONG at = 99 * 2048 + 17;
    ASSERT_EQ(r->SyncRead(at, 5000, buf.data()), S_OK);
    ASSERT_EQ(r->SyncRead(at + 5000, 200000, buf.data() + 5000), S_OK);
    // The first read has to seek; the second begins where the first stopped and needs none, even
    // though the range spans files.
    EXPECT_EQ(f.pin()->ReaderSeeks(), 1);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 205000, whole.begin() + at));

    // Ending exactly at the end passes.
    ASSERT_EQ(r->SyncRead(total - 100, 100, buf.data()), S_OK);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, whole.end() - 100));
    EXPECT_TRUE(messages.messages().empty());
}

// Aligned reads take their byte range from the sample's times, which SampleSource sets to the
// position and end multiplied by 10000000. It reuses one sample and sets its length to 0 before
// each read, so a length seen afterwards comes from the source.
TEST(MultiFileSource, AlignedReadAfterTheEndAndBackAgain)
{
    MessageCapture messages;
    FilterHandle f;
    ASSERT_EQ(f.load(writeList({fixture("part_b.vob")})), S_OK);
    const std::vector<std::uint8_t> part = fixtureBytes("part_b.vob");
    const LONGLONG total = LONGLONG(part.size());
    SampleSource samples(65536);
    IAsyncReader* r = f.reader();

    // A read that runs past the end comes back short and marks the end.
    IMediaSample* s = samples.sample(total - 1000, 4096);
    ASSERT_EQ(r->SyncReadAligned(s), S_OK);
    EXPECT_EQ(s->GetActualDataLength(), 1000);
    EXPECT_TRUE(f.pin()->EndOfStream());
    s = samples.sample(total, 4096);
    // A read that starts at the end gives S_FALSE and no data, which tells it apart from a short
    // read.
    EXPECT_EQ(r->SyncReadAligned(s), S_FALSE);
    EXPECT_EQ(s->GetActualDataLength(), 0);

    // Seeking back before the end reads again.
    s = samples.sample(0, 65536);
    ASSERT_EQ(r->SyncReadAligned(s), S_OK);
    ASSERT_EQ(s->GetActualDataLength(), 65536);
    BYTE* p = nullptr;
    s->GetPointer(&p);
    EXPECT_EQ(std::memcmp(p, part.data(), 65536), 0);
    // The end mark is not final: a successful read away from the end clears it.
    EXPECT_FALSE(f.pin()->EndOfStream());

    // So does a graph run again after the end.
    s = samples.sample(total - 10, 20);
    ASSERT_EQ(r->SyncReadAligned(s), S_OK);
    EXPECT_TRUE(f.pin()->EndOfStream());
    ASSERT_EQ(f->Run(0), S_OK);
    // Run clears the mark by itself, before another read is made.
    EXPECT_FALSE(f.pin()->EndOfStream());
    f->Stop();
}

// Covers the types, calls and interfaces the source turns down, along with the nearest ones it
// accepts.
TEST(MultiFileSource, RefusesWhatItDoesNotServe)
{
    FilterHandle f;
    ASSERT_EQ(f.load(writeList({fixture("part_a.vob")})), S_OK);
    CMediaType mpeg1;
    mpeg1.SetType(&MEDIATYPE_Stream);
    mpeg1.SetSubtype(&MEDIASUBTYPE_MPEG1System);
    EXPECT_EQ(f.pin()->CheckMediaType(&mpeg1), S_FALSE);
    CMediaType offered;
    ASSERT_EQ(f.pin()->GetMediaType(0, &offered), S_OK);
    EXPECT_EQ(*offered.Type(), MEDIATYPE_Stream);
    EXPECT_EQ(*offered.Subtype(), MEDIASUBTYPE_MPEG2_PROGRAM);
    // One type is offered, so index 1 ends the list, while a negative index is an error.
    EXPECT_EQ(f.pin()->GetMediaType(1, &offered), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(f.pin()->GetMediaType(-1, &offered), E_INVALIDARG);

    SampleSource samples(4096);
    EXPECT_EQ(f.reader()->Request(samples.sample(0, 4096), 0), E_NOTIMPL);
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // WaitForNext cleared it.
    IMediaSample* none = reinterpret_cast<IMediaSample*>(1);
    DWORD_PTR user = 0;
    EXPECT_EQ(f.reader()->WaitForNext(0, &none, &user), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);

    RefusingAllocator refusing;
    ALLOCATOR_PROPERTIES props = {4, 65536, 16, 0};
    IMemAllocator* actual = nullptr;
    EXPECT_EQ(f.reader()->RequestAllocator(&refusing, &props, &actual), E_FAIL);
    EXPECT_EQ(actual, nullptr);
    IMemAllocator* fresh = nullptr;
    ASSERT_EQ(CreateMemoryAllocator(&fresh), S_OK);
    ASSERT_EQ(f.reader()->RequestAllocator(fresh, &props, &actual), S_OK);
    EXPECT_EQ(actual, fresh);
    // The caller's structure is changed: it asked for an alignment of 16 and finds 1 after the
    // call.
    EXPECT_EQ(props.cbAlign, 1);
    // RequestAllocator returned a reference of its own, so this release is needed besides the one
    // for fresh.
    actual->Release();
    fresh->Release();

    IUnknown* seeking = nullptr;
    EXPECT_EQ(f.pin()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), E_NOINTERFACE);
    IMultiFileSource* viaFilter = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IMultiFileSource, reinterpret_cast<void**>(&viaFilter)), S_OK);
    // The filter passes out the pin's own interface, so settings made through either route reach
    // the same block.
    EXPECT_EQ(viaFilter, f.source());
    viaFilter->Release();
    EXPECT_EQ(f.source()->GetSomeParam(), 2.0);
}

// Saves the settings of one filter, loads them into a second and compares the blocks byte for
// byte. It then repeats the trip with an unterminated name, and last resets the first filter.
TEST(MultiFileSource, SettingsSurviveASavedStream)
{
    FilterHandle f;
    IMultiFileSource* s = f.source();
    s->SetReadMode(2);
    s->SetTitle(3);
    s->SetPgc(4);
    s->SetAudioStream(5);
    s->SetAudioFile("d:/out/track.ac3");
    f.pin()->Settings().vobChoice = 0;
    IPersistStream* persist = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    ULARGE_INTEGER max = {};
    ASSERT_EQ(persist->GetSizeMax(&max), S_OK);
    // The size promised here has to match what Save really writes, checked below.
    EXPECT_EQ(max.QuadPart, 300u);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    persist->Release();
    STATSTG st = {};
    stream->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(st.cbSize.QuadPart, 300u);

    FilterHandle g;
    // From here persist belongs to the second filter, and it is used for both loads.
    ASSERT_EQ(g->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    LARGE_INTEGER zero = {};
    // Save leaves the stream position after the block, so it goes back to the start before Load.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(persist->Load(stream), S_OK);
    EXPECT_EQ(std::memcmp(&g.pin()->Settings(), &f.pin()->Settings(), sizeof(DvdSourceSettings)), 0);
    EXPECT_EQ(g.source()->GetReadMode(), 2);
    EXPECT_STREQ(g.pin()->Settings().audioFile, "d:/out/track.ac3");

    // A block whose name has no end is cut at the block's last byte.
    std::memset(f.pin()->Settings().audioFile, 'x', sizeof f.pin()->Settings().audioFile);
    // Drops the first block, so the second load can only see what the next Save writes.
    stream->SetSize(ULARGE_INTEGER{});
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    IPersistStream* saver = nullptr;
    f->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&saver));
    ASSERT_EQ(saver->Save(stream, TRUE), S_OK);
    saver->Release();
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(persist->Load(stream), S_OK);
    // Load puts the terminator in the last byte, so one character of the name is lost.
    EXPECT_EQ(std::strlen(g.pin()->Settings().audioFile), size_t(DvdSourceSettings::kAudioFileSize - 1));
    persist->Release();
    stream->Release();

    // Reset keeps the sub-picture table and restores the defaults.
    s->ResetStreams();
    EXPECT_EQ(f.pin()->Settings().titleSet, 1);
    EXPECT_EQ(f.pin()->Settings().vobChoice, 1);
    EXPECT_STREQ(f.pin()->Settings().audioFile, "c:/_audio.ac3");
}
