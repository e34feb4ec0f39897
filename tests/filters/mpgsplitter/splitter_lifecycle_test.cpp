// The splitter filter's own interfaces and life: registration, the
// registered module in a graph, seeking state, reports, stopping while the
// parsing thread waits for full queues, and damaged input.
#include "SplitterGraph.h"

#include "MemoryAsyncReader.h"
#include "MpegTestStreams.h"

#include <AsyncKit.h>
#include <MpegDemuxFilter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Reference times count units of 100 ns, so ten million of them make one second.
constexpr REFERENCE_TIME kSecond = 10000000;

// A null `value` reads the key's default value. An absent key, an absent value and a value too
// long for the buffer all come back as "<missing>", so a caller can compare the text without a
// separate error path.
std::string RegistryString(const char* key, const char* value)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<missing>";
    char text[MAX_PATH] = {};
    // One byte is held back from the zero-filled buffer, so the text ends in a null even when the
    // stored string has none.
    DWORD size = sizeof text - 1;
    const LONG rc = RegQueryValueExA(h, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? text : "<missing>";
}

// Whether the filter mapper offers the splitter for a stream of `subtype`
// at the given merit or above.
bool MapperFinds(const GUID& subtype, DWORD merit)
{
    IFilterMapper2* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&mapper))))
        return false;
    // The mapper reads types as pairs of major type and subtype; the count of 1 in the call below
    // means this one pair, not one GUID.
    const GUID types[2] = {MEDIATYPE_Stream, subtype};
    IEnumMoniker* found = nullptr;
    bool match = false;
    // The search asks for exact matches, so a filter registered for wildcard types is not offered.
    // `found` is tested as well as the result because the call may succeed without handing out an
    // enumerator.
    if (SUCCEEDED(mapper->EnumMatchingFilters(&found, 0, TRUE, merit, TRUE, 1, types, nullptr, nullptr, FALSE, FALSE, 0,
                                              nullptr, nullptr, nullptr)) &&
        found) {
        IMoniker* m = nullptr;
        // The loop stops at the first match, but the moniker of that round is still released at
        // the end of the body.
        while (!match && found->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                VARIANT v;
                VariantInit(&v);
                // Stays GUID_NULL when the property is absent or is no string, so such an entry
                // compares unequal instead of repeating the class id of the entry before.
                CLSID clsid = GUID_NULL;
                if (SUCCEEDED(bag->Read(L"CLSID", &v, nullptr)) && v.vt == VT_BSTR)
                    CLSIDFromString(v.bstrVal, &clsid);
                VariantClear(&v);
                match = clsid == CLSID_MpegSplitter;
                bag->Release();
            }
            m->Release();
        }
        found->Release();
    }
    mapper->Release();
    return match;
}

// The module the class is registered with, loaded for its registration.
struct RegisteredModule {
    HMODULE module = nullptr;
    // Null when the library did not load or lacks the export. The tests assert on it before
    // calling.
    HRESULT(WINAPI* registerServer)() = nullptr;
    RegisteredModule()
    {
        // For an unregistered class this is the text "<missing>", which LoadLibrary fails to find;
        // `module` and `registerServer` then both stay null.
        const std::string server =
            RegistryString("CLSID\\{0994D1E8-B697-47DE-B1E3-36D26937D5B4}\\InprocServer32", nullptr);
        module = LoadLibraryA(server.c_str());
        if (module)
            registerServer = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(module, "DllRegisterServer"));
    }
    // The function pointer is dead once the library is freed, so the object has to outlive every
    // call through it.
    ~RegisteredModule()
    {
        if (module)
            FreeLibrary(module);
    }
};

TEST(SplitterRegistration, RegisteredWithClassIdMeritAndInputTypes)
{
    ComScope com;
    const char* clsidKey = "CLSID\\{0994D1E8-B697-47DE-B1E3-36D26937D5B4}";
    EXPECT_EQ(RegistryString(clsidKey, nullptr), "Tervalis MPEG Splitter");
    const std::string server = RegistryString((std::string(clsidKey) + "\\InprocServer32").c_str(), nullptr);
    // "mpgsplitter.dll" has 15 characters. The length must be asserted first because substr with a
    // start beyond the end throws; "<missing>", with 9, stops here.
    ASSERT_GE(server.size(), 15u);
    EXPECT_EQ(server.substr(server.size() - 15), "mpgsplitter.dll");
    EXPECT_EQ(RegistryString((std::string(clsidKey) + "\\InprocServer32").c_str(), "ThreadingModel"), "Both");
    for (const GUID* subtype :
         {&MEDIASUBTYPE_MPEG1System, &MEDIASUBTYPE_MPEG2_PROGRAM, &MEDIASUBTYPE_MPEG2_TRANSPORT, &MEDIASUBTYPE_PVA}) {
        // The two calls bracket the registered merit: found at 0x200000 and no longer at one more,
        // so it is exactly 0x200000. The first also shows that the mapper works, since MapperFinds
        // returns false for a mapper it cannot create too.
        EXPECT_TRUE(MapperFinds(*subtype, 0x200000));
        EXPECT_FALSE(MapperFinds(*subtype, 0x200001));
    }
}

// Registration takes away a ".ts" extension mapping only when its source
// filter is gone; a working mapping belongs to another product and stays.
TEST(SplitterRegistration, OnlyAStaleTsMappingIsRemoved)
{
    ComScope com;
    RegisteredModule splitter;
    ASSERT_NE(splitter.registerServer, nullptr);
    const auto registerServer = splitter.registerServer;

    const char* tsKey = "Media Type\\Extensions\\.ts";
    // Kept so that the end of the test can put the machine's own mapping back after the cases have
    // overwritten it.
    const std::string before = RegistryString(tsKey, "Source Filter");
    auto map = [tsKey](const char* source) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, tsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // The size of a REG_SZ value includes its terminating null, hence the + 1.
        const bool set = RegSetValueExA(h, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(source),
                                        static_cast<DWORD>(strlen(source) + 1)) == ERROR_SUCCESS;
        RegCloseKey(h);
        return set;
    };
    struct Case {
        const char* source;  // null: no mapping at all
        bool kept;
    } cases[] = {
        {"{E436EBB5-524F-11CE-9F53-0020AF0BA770}", true},   // File Source (Async.)
        {"{5E1F0C2B-7A44-4D6B-9C1E-3B2A7F60D9A1}", false},  // no such server
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "none");
        // Each case starts without the key, so what the previous one left behind cannot decide the
        // result; the last case in particular needs an absent mapping.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, tsKey);
        if (c.source) {
            ASSERT_TRUE(map(c.source));
        }
        EXPECT_EQ(registerServer(), S_OK);
        // With no mapping beforehand, `kept` is false as well: registration must not create a
        // mapping of its own.
        EXPECT_EQ(RegistryString(tsKey, "Source Filter") != "<missing>", c.kept);
    }

    RegDeleteKeyA(HKEY_CLASSES_ROOT, tsKey);
    if (before != "<missing>")
        map(before.c_str());
}

// The source lookup names transport streams by the check bytes the module
// registers (sync bytes 188 or, with a time code, 192 bytes apart) and
// hands them to the File Source (Async.) that feeds the splitter; another
// product's entry for the subtype stays as it was.
TEST(SplitterRegistration, TransportStreamsGetCheckBytesOfTheirOwn)
{
    ComScope com;
    RegisteredModule splitter;
    ASSERT_NE(splitter.registerServer, nullptr);
    const auto registerServer = splitter.registerServer;
    const char* key = "Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}\\{e06d8023-db46-11cf-b4d1-00805f6cbbea}";
    // The entries are groups of offset, length, mask and value, with the mask left empty. Here one
    // byte at 0, 188 and 376 must be hex 47, the sync byte of three packets in a row. In the
    // second pattern the offsets 4, 196 and 388 are 192 apart and start behind a four-byte time
    // code.
    EXPECT_EQ(RegistryString(key, "0"), "0,1,,47,188,1,,47,376,1,,47");
    EXPECT_EQ(RegistryString(key, "1"), "4,1,,47,196,1,,47,388,1,,47");
    EXPECT_EQ(RegistryString(key, "Source Filter"), "{e436ebb5-524f-11ce-9f53-0020af0ba770}");

    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    // A single check that differs from the module's own pattern, so an overwritten value would
    // show. `sizeof` counts the terminating null, as REG_SZ wants.
    const char other[] = "0,1,,47";
    RegSetValueExA(h, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
    RegCloseKey(h);
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(RegistryString(key, "0"), other);

    // Registration keeps an entry it finds, so only deleting the key makes it write its own
    // patterns again. This also leaves the registry as a normal registration would.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(RegistryString(key, "0"), "0,1,,47,188,1,,47,376,1,,47");
}

TEST_F(SplitterGraphTest, RegisteredModuleSplitsAndUnloads)
{
    ASSERT_EQ(graph.Open(FixturePath("mpeg2_program.mpg"), true), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Video")) == LoadFilterFixture("mpeg2_program.mpg.video.es"));
    // Everything the graph holds has to go first: a filter or pin still alive would make
    // DllCanUnloadNow answer S_FALSE.
    graph.Release();
    // GetModuleHandle neither loads the library nor adds a reference. A result other than null
    // therefore shows that the run above brought the registered DLL into the process.
    HMODULE module = GetModuleHandleA("mpgsplitter.dll");
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK);  // every object of the module is gone
}

TEST_F(SplitterGraphTest, FilterInterfacesAndSeekingState)
{
    ASSERT_EQ(graph.Open(FixturePath("mpeg2_program.mpg")), S_OK);
    IBaseFilter* filter = graph.SplitterFilter();
    IUnknown* none = nullptr;
    EXPECT_EQ(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    IMediaSeeking* seeking = graph.Splitter<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_NE(seeking, nullptr);
    DWORD caps = 0;
    EXPECT_EQ(seeking->GetCapabilities(&caps), S_OK);
    // The bits are absolute, forward and backward seeking (0x07) plus stop position (0x10) and
    // duration (0x20). The missing 0x08 is the current position, in line with E_NOTIMPL from
    // GetCurrentPosition below.
    EXPECT_EQ(caps, 0x37u);
    // The full set gives S_OK, a part of it S_FALSE, and a bit outside it E_FAIL; asking for
    // nothing succeeds.
    const struct {
        DWORD asked;
        HRESULT hr;
    } checks[] = {{0x37, S_OK}, {0x01, S_FALSE}, {AM_SEEKING_CanGetCurrentPos, E_FAIL}, {0, S_OK}};
    for (const auto& c : checks) {
        // CheckCapabilities takes a pointer it could write through, so it gets a copy, and the
        // copy must come back unchanged.
        DWORD asked = c.asked;
        EXPECT_EQ(seeking->CheckCapabilities(&asked), c.hr) << c.asked;
        EXPECT_EQ(asked, c.asked);
    }
    // The refused rates must leave no trace: GetRate still reports 1.0 afterwards.
    EXPECT_EQ(seeking->SetRate(0), E_INVALIDARG);
    EXPECT_EQ(seeking->SetRate(-1), E_INVALIDARG);
    double rate = 0;
    EXPECT_EQ(seeking->GetRate(&rate), S_OK);
    EXPECT_EQ(rate, 1.0);
    EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
    EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    LONGLONG current = 0;
    EXPECT_EQ(seeking->GetCurrentPosition(&current), E_NOTIMPL);

    // The duration comes from the length and the byte rate: about 8 s.
    LONGLONG duration = 0, stop = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_NEAR(static_cast<double>(duration), 8.0 * kSecond, 1.0 * kSecond);
    EXPECT_EQ(seeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, duration);

    // Seeks while stopped: flag words without positioning change nothing; a
    // relative stop is added to the present stop, an incremental one to the
    // new current position.
    LONGLONG at = 2 * kSecond, end = kSecond;
    EXPECT_EQ(seeking->SetPositions(&at, 0, &end, 0), S_OK);
    EXPECT_EQ(seeking->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(stop, duration);
    // Start 2 s with an incremental stop of 1 s means a segment from 2 s to 3 s. GetStopPosition
    // does not show this; the NewSegment event checked after the run does.
    EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_IncrementalPositioning),
              S_OK);
    EXPECT_EQ(seeking->GetPositions(&current, nullptr), S_OK);
    EXPECT_EQ(current, 2 * kSecond);
    EXPECT_EQ(seeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, duration);  // the stop position is the duration whatever the seek
    seeking->Release();
    // The run has to come before the reports, since the bit rates are measured on data that has
    // passed through.
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const std::vector<kit::SinkEvent> events = graph.Sink(L"Video")->Events();
    ASSERT_FALSE(events.empty());
    // The segment must be the very first event, ahead of any sample, because sample times count
    // from its start.
    EXPECT_EQ(events.front().kind, kit::EventKind::NewSegment);
    EXPECT_EQ(events.front().start, 2 * kSecond);
    EXPECT_EQ(events.front().stop, 3 * kSecond);

    // Reports.
    IAMOpenProgress* progress = graph.Splitter<IAMOpenProgress>(IID_IAMOpenProgress);
    ASSERT_NE(progress, nullptr);
    LONGLONG total = 0, done = 0;
    EXPECT_EQ(progress->QueryProgress(&total, &done), S_OK);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(progress->QueryProgress(nullptr, &done), E_POINTER);
    progress->Release();

    ISplitterBufferInfo* buffers = graph.Splitter<ISplitterBufferInfo>(IID_ISplitterBufferInfo);
    ASSERT_NE(buffers, nullptr);
    // Valid queue indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(buffers->GetOutputCount(), 3);  // video, audio, subtitle
    int packets = -1, bytes = -1;
    EXPECT_EQ(buffers->GetQueueStatus(0, packets, bytes), S_OK);
    EXPECT_EQ(buffers->GetQueueStatus(3, packets, bytes), E_INVALIDARG);
    EXPECT_EQ(buffers->GetQueueStatus(-1, packets, bytes), E_INVALIDARG);
    buffers->Release();

    ISplitterBitRateInfo* bitRate = nullptr;
    IPin* video = graph.OutputPin(L"Video");
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->QueryInterface(IID_ISplitterBitRateInfo, reinterpret_cast<void**>(&bitRate)), S_OK);
    // The 8 s video stream's own rate.
    const double rate8s = LoadFilterFixture("mpeg2_program.mpg.video.es").size() * 8 / 8.0;
    // Bytes times 8 bits over 8 s: a stream of 1,000,000 bytes would give 1,000,000 bits per
    // second, and 700,000 to 1,300,000 would pass. Comparing rates works although the run began at
    // 2 s.
    EXPECT_NEAR(bitRate->GetMeanBitRate(), rate8s, rate8s * 0.3);
    EXPECT_GT(bitRate->GetRecentBitRate(), 0u);
    bitRate->Release();
    ISplitterPropertyBag* pinBag = nullptr;
    EXPECT_EQ(video->QueryInterface(IID_ISplitterPropertyBag, reinterpret_cast<void**>(&pinBag)), S_OK);
    if (pinBag)
        pinBag->Release();
    video->Release();
}

TEST_F(SplitterGraphTest, ChaptersAndMediaContentComeFromTheBags)
{
    ASSERT_EQ(graph.Open(FixturePath("mpeg2_program.mpg")), S_OK);
    IAMExtendedSeeking* markers = graph.Splitter<IAMExtendedSeeking>(IID_IAMExtendedSeeking);
    ISplitterChapterBag* chapters = graph.Splitter<ISplitterChapterBag>(IID_ISplitterChapterBag);
    ISplitterPropertyBag* properties = graph.Splitter<ISplitterPropertyBag>(IID_ISplitterPropertyBag);
    IAMMediaContent* content = graph.Splitter<IAMMediaContent>(__uuidof(IAMMediaContent));
    IMediaSeeking* seeking = graph.Splitter<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(markers && chapters && properties && content && seeking);

    long caps = 0, marker = 0;
    EXPECT_EQ(markers->get_ExSeekCapabilities(&caps), S_OK);
    // Marker seeking is offered only while there are chapters: the flag is absent here and appears
    // after the two AppendChapter calls.
    EXPECT_EQ(caps, AM_EXSEEK_CANSEEK);
    EXPECT_EQ(markers->get_CurrentMarker(&marker), E_FAIL);
    // The later chapter is appended first on purpose of order: markers are numbered from 1 by
    // time, so "one" at 0 s becomes marker 1 and "two" at 60 s marker 2.
    ASSERT_EQ(chapters->AppendChapter(60 * kSecond, L"two"), S_OK);
    ASSERT_EQ(chapters->AppendChapter(0, L"one"), S_OK);
    EXPECT_EQ(markers->get_ExSeekCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, AM_EXSEEK_CANSEEK | AM_EXSEEK_MARKERSEEK);
    long count = 0;
    EXPECT_EQ(markers->get_MarkerCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    // 90 s lies beyond the file's roughly 8 s, and the seek is accepted without clamping. The
    // current marker is the last chapter begun by then, marker 2; a position cut to 8 s would give
    // marker 1.
    LONGLONG at = 90 * kSecond;
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    EXPECT_EQ(markers->get_CurrentMarker(&marker), S_OK);
    EXPECT_EQ(marker, 2);
    double seconds = 0;
    EXPECT_EQ(markers->GetMarkerTime(1, &seconds), S_OK);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(markers->GetMarkerTime(3, &seconds), E_FAIL);
    BSTR name = nullptr;
    EXPECT_EQ(markers->GetMarkerName(2, &name), S_OK);
    EXPECT_STREQ(name, L"two");
    // The string returned by GetMarkerName belongs to the caller, who frees it.
    SysFreeString(name);

    BSTR title = nullptr;
    // E_FAIL means that the property is supported but has no value yet; get_BaseURL below answers
    // E_NOTIMPL whatever the bag holds.
    EXPECT_EQ(content->get_AuthorName(&title), E_FAIL);
    ASSERT_EQ(properties->SetStringProperty(L"TITL", L"A"), S_OK);
    EXPECT_EQ(content->get_Title(&title), S_OK);
    EXPECT_STREQ(title, L"A");
    SysFreeString(title);
    EXPECT_EQ(content->get_BaseURL(&title), E_NOTIMPL);

    markers->Release();
    chapters->Release();
    properties->Release();
    content->Release();
    seeking->Release();
}

// The video sink keeps every sample, so the splitter's queues fill up and
// its parsing thread waits for room; stopping must not wait for it.
TEST_F(SplitterGraphTest, StopWhileTheParsingThreadWaitsReturnsQuickly)
{
    ASSERT_EQ(graph.Open(FilterFixturePath("large.mpg"), false, false), S_OK);
    kit::CaptureSinkConfig holding = SplitterGraph::AnyTypeSink();
    // Far more than the 10000 packets the loop below waits for, so the sink does not begin to let
    // go of samples while the queue fills.
    holding.holdSamples = 1 << 30;
    ASSERT_EQ(graph.ConnectSink(L"Video", holding), S_OK);
    ASSERT_EQ(graph.ConnectSink(L"Subtitle"), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);

    ISplitterBufferInfo* buffers = graph.Splitter<ISplitterBufferInfo>(IID_ISplitterBufferInfo);
    ASSERT_NE(buffers, nullptr);
    int packets = 0, bytes = 0;
    // The signed difference in the loop stays right when the tick counter wraps. Started at
    // 4294967000, the deadline becomes 9704, and their difference is still 10000.
    const DWORD deadline = GetTickCount() + 10000;
    while (bytes < 5242880 && packets < 10000 && static_cast<LONG>(deadline - GetTickCount()) > 0) {
        Sleep(10);
        buffers->GetQueueStatus(0, packets, bytes);
    }
    buffers->Release();
    // The loop also ends on its deadline; this tells a full queue from a timeout, after which the
    // stop below would prove nothing.
    ASSERT_TRUE(bytes >= 5242880 || packets >= 10000) << packets << " packets, " << bytes << " bytes";
    Sleep(50);  // the parsing thread is now polling for room

    const DWORD before = GetTickCount();
    EXPECT_EQ(graph.Stop(), S_OK);
    EXPECT_LT(GetTickCount() - before, 1000u);
}

// Damaged inputs through an in-memory source: the graph completes, and
// nothing is read for a transport packet whose PES header claims more
// bytes than the packet holds.
TEST_F(SplitterGraphTest, DamagedInputCompletesWithoutFault)
{
    std::vector<BYTE> ts = LoadFixture("transport_188.ts");
    ASSERT_FALSE(ts.empty());
    std::vector<std::vector<BYTE>> inputs;

    // The first video PES header (PID 0x100) says its header runs 255 bytes.
    std::vector<BYTE> overlong = ts;
    size_t damagedPacket = 0;
    for (size_t i = 0; i + 188 <= overlong.size(); i += 188) {
        BYTE* p = &overlong[i];
        // The PID is 13 bits: the low five of byte 1 and all of byte 2. Bytes 0x41 0x00 give
        // 0x100, and the 0x40 in the first marks a packet in which a PES packet begins.
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        if (pid != 0x100 || !(p[1] & 0x40))
            continue;
        // The payload follows the four header bytes and, if bit 0x20 is set, an adaptation field
        // whose length byte does not count itself. A length of 7 gives 4 + 1 + 7 = 12.
        size_t at = 4 + ((p[3] & 0x20) ? 1 + p[4] : 0);
        ASSERT_TRUE(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1 && p[at + 3] == 0xE0);
        // Byte 8 of the PES header is the length of the header data after it. With 255 the payload
        // would begin at 9 + 255 = 264, past the end of a 188-byte packet.
        p[at + 8] = 0xFF;
        damagedPacket = i;
        break;
    }
    // Offset 0 stands for "not found", so the packet looked for must not be the first of the file.
    ASSERT_NE(damagedPacket, 0u);
    inputs.push_back(overlong);

    // For example, 300 packets are 56400 bytes; the cut falls at 37600 + 77, which is 77 bytes
    // into a packet.
    std::vector<BYTE> truncated(ts.begin(), ts.begin() + static_cast<long>(ts.size() * 2 / 3 + 77));
    inputs.push_back(truncated);
    std::vector<BYTE> ps = LoadFixture("mpeg2_program.mpg");
    ASSERT_FALSE(ps.empty());
    // The fixed seed damages the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(21);
    for (int copy = 0; copy < 2; ++copy) {
        std::vector<BYTE>& base = copy ? ps : ts;
        std::vector<BYTE> noisy = base;
        // The first 4096 bytes stay intact, as the input must still be recognised for the
        // connection to succeed. From there one byte is overwritten every 1000 to 3999 bytes.
        for (size_t i = 4096; i < noisy.size(); i += 1000 + random() % 3000)
            noisy[i] = static_cast<BYTE>(random());
        inputs.push_back(noisy);
    }
    inputs.push_back(std::vector<BYTE>(ps.begin(), ps.begin() + 100000 + 13));

    // The traced index names the input: 0 overlong header, 1 truncated transport stream, 2 and 3
    // noisy transport and program stream, 4 program stream cut at 100013 bytes.
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        CMediaType type(&MEDIATYPE_Stream);
        HRESULT hr = S_OK;
        kit::MemoryReader* reader = kit::MemoryReader::Create(inputs[i], 1, type, &hr);
        ASSERT_NE(reader, nullptr);
        IBaseFilter* source = nullptr;
        reader->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&source));
        ASSERT_EQ(graph.OpenSource(source), S_OK);
        source->Release();
        EXPECT_EQ(graph.RunToCompletion(), S_OK);
        if (i == 0) {
            // Only the damaged packet's payload is missing.
            const std::vector<BYTE> whole = LoadFilterFixture("transport_188.ts.video.es");
            const std::vector<BYTE> got = SplitterGraph::Payload(graph.Sink(L"Video"));
            // A packet carries at most 184 bytes after its header, so the loss stays under 188.
            // What arrived must equal the tail of the whole stream, because the damaged packet is
            // the first that starts a video PES packet.
            ASSERT_LT(got.size(), whole.size());
            EXPECT_LT(whole.size() - got.size(), 188u);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.end() - static_cast<long>(got.size())));
        }
        // Empties the graph so that the next input is opened afresh.
        graph.Release();
    }
}

// A PVA input: each pin gets its stream's payloads whole; a packet of
// stream number 0, which is no stream of the input's, reaches no pin (the
// sub-picture pin stands on the empty entry, track 0).
TEST_F(SplitterGraphTest, PvaPayloadsReachTheirPinsAndNothingElseDoes)
{
    using namespace mpegtest;
    const std::vector<BYTE> stray = PvaPacket(0, false, 0, std::vector<BYTE>(40, 0x77));
    std::vector<BYTE> input = PvaVideoAudio(2);
    // The stray packet sits between two valid runs, so the parser has to continue behind it as
    // well as drop it.
    input.insert(input.end(), stray.begin(), stray.end());
    const std::vector<BYTE> rest = PvaVideoAudio(2, 3);
    input.insert(input.end(), rest.begin(), rest.end());
    IBaseFilter* source = MemorySource(input);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(graph.OpenSource(source), S_OK);
    source->Release();
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    std::vector<BYTE> video, audio;
    // Two pictures and two frames from each of the two PvaVideoAudio calls make four of each.
    for (int i = 0; i < 4; ++i) {
        const std::vector<BYTE> picture = Mpeg2SequenceStart(), frame = Mp2Frame();
        video.insert(video.end(), picture.begin(), picture.end());
        audio.insert(audio.end(), frame.begin(), frame.end());
    }
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Video")) == video);
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Audio")) == audio);
    ASSERT_NE(graph.Sink(L"Subtitle"), nullptr);
    EXPECT_TRUE(graph.Sink(L"Subtitle")->Samples().empty());
    // A pin without any data still has to pass on the end of stream; a sink waiting for it could
    // not finish otherwise.
    EXPECT_TRUE(graph.Sink(L"Subtitle")->EndOfStreamSeen());
}

// An input the parser does not recognise fails the connection (the graph
// reports its own code for the refused types) and leaves the filter with
// its input pin only.
TEST_F(SplitterGraphTest, UnrecognisedInputFailsTheConnection)
{
    std::vector<BYTE> noise(200000);
    std::mt19937 random(7);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(random() & 0x7F);  // never a start code or sync byte
    IBaseFilter* source = MemorySource(noise);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(FAILED(graph.OpenSource(source)));
    // The test gives up its own reference whether or not the connection succeeded.
    source->Release();
    EXPECT_TRUE(graph.OutputPinNames().empty());
}

}  // namespace
