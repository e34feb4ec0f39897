// The decoder filter object: settings through the interface's vtable, the
// settings key of the host, the region checks, quality bands, the timing
// interface, pins, and media negotiation behind a kit source.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <string>
#include <thread>
#include <vector>

#include <CaptureSink.h>
#include <PushSource.h>
#include <RegistryTestKey.h>

#include "ConfigFunctions.h"
#include "DecoderInstance.h"
#include "MPEG2Decoder.h"

namespace {

// The type the splitter offers for a 720 x 576 4:3 MPEG-2 video stream.
CMediaType Mpeg2InputType(const GUID& major = MEDIATYPE_Video, const GUID& sub = MEDIASUBTYPE_MPEG2_VIDEO)
{
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_MPEG2Video);
    MPEG2VIDEOINFO* info = reinterpret_cast<MPEG2VIDEOINFO*>(mt.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    // In units of 100 ns: 400000 is 40 ms a frame, so 25 frames per second. The negotiation tests
    // expect this value back in the output types.
    info->hdr.AvgTimePerFrame = 400000;
    info->hdr.dwBitRate = 6000000;
    info->hdr.dwPictAspectRatioX = 4;
    info->hdr.dwPictAspectRatioY = 3;
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = 720;
    info->hdr.bmiHeader.biHeight = 576;
    return mt;
}

// Kit source -> decoder in Wine's graph; the test's own settings key.
class DecoderNegotiation : public ::testing::Test {
protected:
    // Builds the graph up to the decoder's connected input, pin 0; the output, pin 1, stays open
    // until ConnectSink. Tests that only ask for output types need no sink, since the decoder
    // derives those types from the input connection.
    void Connect(const CLSID& upstream = kit::CLSID_KitPushSource)
    {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        decoder = NewDecoder();
        // Must follow NewDecoder: constructing a decoder selects the settings key of the host
        // program, which would replace a key set earlier. From here on the decoder reads its
        // settings from the test's own key.
        vexaPeg_SetAppKey(key.Path());
        kit::PushSourceConfig config;
        config.types.push_back(Mpeg2InputType());
        // The class identifier the source filter reports. With CLSID_DVDNavigator the decoder
        // takes the kit source for the navigator and offers a different list of types.
        config.classId = upstream;
        HRESULT hr = S_OK;
        source = kit::PushSource::Create(config, &hr);
        ASSERT_TRUE(source);
        // The fixture's own reference, beside the one the graph takes in AddFilter. It keeps the
        // pointer valid after RemoveFilter, and TearDown gives it back.
        source->NonDelegatingAddRef();
        ASSERT_EQ(graph->AddFilter(source, L"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(decoder, L"Decoder"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(source->Pin(), decoder->GetPin(0), nullptr), S_OK);
    }
    // A kit sink that takes any video type behind the output.
    HRESULT ConnectSink()
    {
        // The result is that of the last step, the connection. When it fails, the sink is still
        // created and still in the graph, so a test can change a setting and connect the same two
        // pins again without calling this a second time.
        kit::CaptureSinkConfig c;
        c.majortype = MEDIATYPE_Video;
        HRESULT hr = S_OK;
        sink = kit::CaptureSink::Create(c, &hr);
        if (!sink)
            return hr;
        sink->NonDelegatingAddRef();
        graph->AddFilter(sink, L"Sink");
        return graph->ConnectDirect(decoder->GetPin(1), sink->Pin(), nullptr);
    }
    void TearDown() override
    {
        // Copes with a fixture that was set up only in part: every pointer starts as null and is
        // tested before use. The filters leave the graph first, then the graph goes, and only then
        // the fixture's own references, so no filter is destroyed while the graph still holds it.
        if (graph) {
            for (IBaseFilter* f : {static_cast<IBaseFilter*>(sink), static_cast<IBaseFilter*>(source),
                                   static_cast<IBaseFilter*>(decoder)})
                if (f)
                    graph->RemoveFilter(f);
            graph->Release();
        }
        if (sink)
            sink->NonDelegatingRelease();
        if (source)
            source->NonDelegatingRelease();
        if (decoder)
            Release(decoder);
        // The key in use belongs to the whole process, not to one decoder, so it has to be put
        // back for the tests that follow.
        vexaPeg_SetAppKey(config::DefaultConfigKey);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    // TearDown runs before any member is destroyed, so the graph and the filters are released
    // while this still exists.
    ComScope com;
    RegistryTestKey key;
    IGraphBuilder* graph = nullptr;
    kit::PushSource* source = nullptr;
    kit::CaptureSink* sink = nullptr;
    MPEG2Decoder* decoder = nullptr;
};

// The expected order of output subtypes. In the normal list each row fills two positions, so
// position / 2 is the index here; behind the DVD navigator each row fills one. The five RGB rows
// occur twice, at 5 to 9 and again at 10 to 14, and both runs are expected.
const GUID* const kRowSubtypes[15] = {
    &MEDIASUBTYPE_VY16,   &MEDIASUBTYPE_YV12,  &MEDIASUBTYPE_I420,  &MEDIASUBTYPE_IYUV,   &MEDIASUBTYPE_YUY2,
    &MEDIASUBTYPE_ARGB32, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555,
    &MEDIASUBTYPE_ARGB32, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555};

// The bitmap header lies at different offsets in the two format structures, so the format type
// decides the cast. Anything other than FORMAT_VideoInfo2 is read as a VIDEOINFOHEADER; pass only
// types with one of these two formats and an allocated format block. The pointer is into mt and
// lives no longer than its format block.
BITMAPINFOHEADER* Header(CMediaType& mt)
{
    return *mt.FormatType() == FORMAT_VideoInfo2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->bmiHeader
                                                 : &reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader;
}

}  // namespace

// Checks the defaults before the first setter runs, then nine setter and getter pairs. The tables
// hold pointers to virtual members of the interface, so each call is dispatched through the
// vtable, as a client's would be.
TEST(DecoderSettings, EighteenMethodsThroughTheVtable)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    IMpeg2DecoderSettings* s = nullptr;
    ASSERT_EQ(d->NonDelegatingQueryInterface(IID_IMpeg2DecoderSettings, reinterpret_cast<void**>(&s)), S_OK);
    EXPECT_EQ(s->GetDeinterlace(), DeinterlaceNone);
    EXPECT_EQ(s->GetContrast(), 1.0);
    EXPECT_EQ(s->GetSaturation(), 1.0);
    EXPECT_TRUE(s->GetOptionFlag());
    EXPECT_EQ(s->SetDeinterlace(7), S_OK);
    EXPECT_EQ(s->GetDeinterlace(), 7);  // stored as given
    // All these values have an exact binary form, so the comparison below can ask for equality
    // instead of closeness. Brightness is set twice, to zero and to a negative fraction, so that a
    // getter stuck on one value is noticed.
    const struct {
        HRESULT (STDMETHODCALLTYPE IMpeg2DecoderSettings::*set)(double);
        double (STDMETHODCALLTYPE IMpeg2DecoderSettings::*get)();
        double value;
    } doubles[] = {{&IMpeg2DecoderSettings::SetBrightness, &IMpeg2DecoderSettings::GetBrightness, 0.0},
                   {&IMpeg2DecoderSettings::SetBrightness, &IMpeg2DecoderSettings::GetBrightness, -12.25},
                   {&IMpeg2DecoderSettings::SetContrast, &IMpeg2DecoderSettings::GetContrast, 2.0},
                   {&IMpeg2DecoderSettings::SetHue, &IMpeg2DecoderSettings::GetHue, -33.5},
                   {&IMpeg2DecoderSettings::SetSaturation, &IMpeg2DecoderSettings::GetSaturation, 0.5}};
    for (const auto& c : doubles) {
        EXPECT_EQ((s->*c.set)(c.value), S_OK);
        EXPECT_EQ((s->*c.get)(), c.value);
    }
    const struct {
        HRESULT (STDMETHODCALLTYPE IMpeg2DecoderSettings::*set)(bool);
        bool (STDMETHODCALLTYPE IMpeg2DecoderSettings::*get)();
    } flags[] = {{&IMpeg2DecoderSettings::SetOptionFlag, &IMpeg2DecoderSettings::GetOptionFlag},
                 {&IMpeg2DecoderSettings::SetYuvPlanar, &IMpeg2DecoderSettings::GetYuvPlanar},
                 {&IMpeg2DecoderSettings::SetYuvPacked, &IMpeg2DecoderSettings::GetYuvPacked},
                 {&IMpeg2DecoderSettings::SetRgb, &IMpeg2DecoderSettings::GetRgb}};
    // Both values are tried for each flag, so one of the two differs from whatever the flag held
    // before.
    for (const auto& c : flags)
        for (bool v : {false, true}) {
            EXPECT_EQ((s->*c.set)(v), S_OK);
            EXPECT_EQ((s->*c.get)(), v);
        }
    s->Release();
    Release(d);
}

TEST(DecoderSettingsKey, ChosenByTheHostsFileName)
{
    // Covers the rules of the match: letter case does not count, both slashes end the directory
    // part, and a bare file name works too. Morvan.exe shares only six letters with MORVANTIX and
    // gets the default key, while Zelto.exe and ZeltoPro.exe share one key.
    const struct {
        const char* path;
        const char* key;
    } cases[] = {{"C:\\Programs\\MORVANTIX.EXE", "SOFTWARE\\Tervalis\\Morvantix"},
                 {"C:\\x\\morvantix.exe", "SOFTWARE\\Tervalis\\Morvantix"},
                 {"D:/tools/vexaEditor.exe", "SOFTWARE\\Tervalis\\Editor"},
                 {"ZeltoPro.exe", "SOFTWARE\\Plivora\\Zelto"},
                 {"C:\\Zelto.exe", "SOFTWARE\\Plivora\\Zelto"},
                 {"C:\\Morvan.exe", "SOFTWARE\\Tervalis\\vexaPEG"},
                 {"C:\\Morv", "SOFTWARE\\Tervalis\\vexaPEG"},  // shorter than seven: its whole name
                 {"C:\\player.exe", "SOFTWARE\\Tervalis\\vexaPEG"}};
    for (const auto& c : cases)
        EXPECT_STREQ(MPEG2Decoder::SettingsKeyForHost(c.path), c.key) << c.path;
}

namespace {

// Sets a DWORD under HKCU; with remove, deletes it again.
void HostValue(const char* key, const char* name, DWORD value, bool remove = false)
{
    // RegCreateKeyExA opens the key or creates it, so the removing call needs no separate path.
    // Only the value is deleted, the key itself stays. If the key cannot be opened nothing is set,
    // and the caller learns of it only through its own expectations.
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    if (remove)
        RegDeleteValueA(h, name);
    else
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
}

}  // namespace

// Run by host_key.sh from a copy of this program named "MORVANTIX.EXE".
TEST(DecoderSettingsKey, ConstructorReadsTheDefaultKeyLaterReadsTheHosts)
{
    // The buffer is zeroed and ten bytes longer than the length passed, so the path ends in a zero
    // even when it is cut short.
    char path[260] = {};
    GetModuleFileNameA(nullptr, path, 250);
    const char* host = MPEG2Decoder::SettingsKeyForHost(path);
    if (strcmp(host, config::DefaultConfigKey) == 0)
        GTEST_SKIP() << "needs a copy named after a host program";
    ComScope com;
    // The two keys hold opposite values for DecoderRgb, so the flag shows which one the
    // constructor read: false can only come from the default key. HostKeyProbe exists only under
    // the host's key, and 42 differs from the fallback 0. All three must be written before the
    // decoder is created.
    HostValue(config::DefaultConfigKey, "DecoderRgb", 0);
    HostValue(host, "DecoderRgb", 1);
    HostValue(host, "HostKeyProbe", 42);
    MPEG2Decoder* d = NewDecoder();
    char key[config::ConfigKeyCapacity];
    config::CurrentConfigKey(key);
    EXPECT_STREQ(key, host);
    EXPECT_FALSE(d->GetRgb());                                 // read while constructing
    EXPECT_EQ(vexaPeg_GetConfigValue("HostKeyProbe", 0), 42);  // read afterwards
    Release(d);
    HostValue(config::DefaultConfigKey, "DecoderRgb", 0, true);
    HostValue(host, "DecoderRgb", 0, true);
    HostValue(host, "HostKeyProbe", 0, true);
    vexaPeg_SetAppKey(config::DefaultConfigKey);
}

TEST(DecoderSettingsKey, LongPathsAndTheKeyInUse)
{
    RegistryTestKey key;
    std::string path = std::string(key.Path()) + "\\";
    // Pads the path with a name of k's to exactly 255 characters, the longest that SetAppKey is
    // expected to accept.
    path.append(255 - path.size(), 'k');
    ASSERT_EQ(path.size(), 255u);
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD seven = 7;
    RegSetValueExA(h, "Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegCloseKey(h);
    // SetAppKey returns 0 when it takes the key and -1 when it refuses it. Probe is 7 in the
    // registry and the fallback is 1, so reading 7 proves that the long path is the key really in
    // use, both here and after the refusal below.
    EXPECT_EQ(vexaPeg_SetAppKey(path.c_str()), 0);
    EXPECT_EQ(vexaPeg_GetConfigValue("Probe", 1), 7);
    // One character more does not fit: the key in use stays.
    EXPECT_EQ(vexaPeg_SetAppKey((path + "k").c_str()), -1);
    EXPECT_EQ(vexaPeg_GetConfigValue("Probe", 1), 7);
    EXPECT_EQ(vexaPeg_SetAppKey(nullptr), -1);
    // The long key is still the selected one at this point, so the next line moves the process
    // back to the default key.
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    vexaPeg_SetAppKey(config::DefaultConfigKey);
}

TEST(DecoderSettingsKey, CreationsOnSeveralThreadsNeverLeaveATornKey)
{
    ComScope com;
    // The only two keys this test can legitimately see. The first creator thread sets them in
    // turn, b for even i and a for odd; the decoders made by the other three select the host's
    // key, which is one of these two for the plain program and for the copy named MORVANTIX.EXE.
    const std::string a = config::DefaultConfigKey, b = "SOFTWARE\\Tervalis\\Morvantix";
    volatile bool stop = false;
    int torn = 0;
    // Takes copies of the key as fast as it can while the others change it. A copy equal to
    // neither whole string would be a mixture of two writes. Only this thread writes torn, and the
    // test reads it after the join, so the counter needs no lock.
    std::thread reader([&] {
        char key[config::ConfigKeyCapacity];
        while (!stop) {
            config::CurrentConfigKey(key);
            if (key != a && key != b)
                ++torn;
        }
    });
    std::vector<std::thread> creators;
    for (int t = 0; t < 4; ++t)
        creators.emplace_back([&, t] {
            // COM is initialised per thread, so the scope at the top of the test does not cover
            // the creators.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int i = 0; i < 25; ++i) {
                if (t == 0)
                    vexaPeg_SetAppKey((i & 1 ? a : b).c_str());
                else
                    Release(NewDecoder());
            }
            CoUninitialize();
        });
    // The creators are joined before stop is set, so the reader keeps sampling for as long as the
    // key can change.
    for (std::thread& c : creators)
        c.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    vexaPeg_SetAppKey(config::DefaultConfigKey);
}

TEST(DecoderTiming, CountsAndTheCopyFunction)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    IDecoderTiming* t = nullptr;
    ASSERT_EQ(d->NonDelegatingQueryInterface(IID_IDecoderTiming, reinterpret_cast<void**>(&t)), S_OK);
    EXPECT_EQ(t->SetFrameCopyFunction(nullptr), E_POINTER);
    // Starts at -1 so that the expected 0 shows that the call wrote it. The other count is passed
    // as null, which the method accepts.
    int64_t total = -1;
    EXPECT_EQ(t->GetFrameCounts(nullptr, &total), S_OK);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(t->SetDropMode(1), S_OK);
    IAMVideoAcceleratorNotify* n = nullptr;
    ASSERT_EQ(d->NonDelegatingQueryInterface(IID_IAMVideoAcceleratorNotify, reinterpret_cast<void**>(&n)), S_OK);
    EXPECT_EQ(n->SetUncompSurfacesInfo(3), E_NOTIMPL);
    n->Release();
    t->Release();
    Release(d);
}

// Lateness is in units of 100 ns, so 2500000 is 250 ms. The table steps across the edges of the
// bands: 250 ms gives the alert setting, 5, one unit more gives 8, and 50 ms gives the normal
// setting, 3. At 5 ms or less, or when early, a credit of 3 falls to 0.
TEST(DecoderQuality, LatenessBands)
{
    ComScope com;
    RegistryTestKey key;
    key.SetDword(HKEY_CURRENT_USER, "DropFramesAlert", 5);
    key.SetDword(HKEY_CURRENT_USER, "DropFramesNormal", 3);
    MPEG2Decoder* d = NewDecoder();
    // Creating the decoder selected the host's key, so the test's key is set afterwards and
    // ReadDropSettings is called to fetch the 5 and the 3 from it.
    vexaPeg_SetAppKey(key.Path());
    d->ReadDropSettings();
    const struct {
        REFERENCE_TIME late;
        LONG before, after;
    } cases[] = {{2500000, 0, 5}, {2500001, 0, 8}, {3000000, 0, 10}, {1500000, 0, 2}, {500000, 0, 3},
                 {150000, 3, 3},  {100000, 3, 3},  {50000, 3, 0},    {-500000, 3, 0}};
    for (const auto& c : cases) {
        // Credit carries over from one call to the next, so each case needs a known start. A
        // lateness of 200000 (20 ms) brings it to 3; the call with zero lateness at the end of the
        // loop brings it back to 0 for the next case.
        if (c.before)
            d->AlterQuality({Famine, 1000, 200000, 0});  // the normal band's credit
        ASSERT_EQ(d->DropCredit(), c.before) << c.late;
        EXPECT_EQ(d->AlterQuality({Famine, 1000, c.late, 0}), S_OK);
        EXPECT_EQ(d->DropCredit(), c.after) << c.late;
        d->AlterQuality({Famine, 1000, 0, 0});
    }
    vexaPeg_SetAppKey(config::DefaultConfigKey);
    Release(d);
}

TEST(DecoderPins, FourPinsNamesAndIds)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    EXPECT_EQ(d->GetPinCount(), 4);
    const wchar_t* names[] = {L"Video", L"Output", L"SubPicture", L"~CC"};
    // The sub-picture pin reports the video input's identifier, as the
    // input pin class it derives from does.
    const wchar_t* ids[] = {L"In", L"Out", L"In", L"~CC"};
    for (int i = 0; i < 4; ++i) {
        CBasePin* pin = d->GetPin(i);
        ASSERT_TRUE(pin);
        PIN_INFO info = {};
        pin->QueryPinInfo(&info);
        // QueryPinInfo hands out a counted reference to the filter. Without this release the
        // decoder would outlive the test.
        if (info.pFilter)
            info.pFilter->Release();
        EXPECT_STREQ(info.achName, names[i]);
        LPWSTR id = nullptr;
        ASSERT_EQ(pin->QueryId(&id), S_OK);
        EXPECT_STREQ(id, ids[i]);
        CoTaskMemFree(id);
    }
    EXPECT_EQ(d->GetPin(4), nullptr);
    // The caption pin offers its one type, which the sub-picture pin refuses.
    CMediaType mt;
    // The casts rest on the pin order checked above: 2 is the sub-picture input and 3 the caption
    // output. The type filled in here is used again below, as the one the sub-picture pin must
    // refuse.
    EXPECT_EQ(static_cast<ClosedCaptionOutputPin*>(d->GetPin(3))->GetMediaType(0, &mt), S_OK);
    EXPECT_TRUE(*mt.Subtype() == MEDIASUBTYPE_Line21_GOPPacket);
    EXPECT_EQ(static_cast<ClosedCaptionOutputPin*>(d->GetPin(3))->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    CMediaType bytePair;
    bytePair.SetType(&MEDIATYPE_AUXLine21Data);
    bytePair.SetSubtype(&MEDIASUBTYPE_Line21_BytePair);
    EXPECT_EQ(static_cast<ClosedCaptionOutputPin*>(d->GetPin(3))->CheckMediaType(&bytePair), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(static_cast<SubpictureInputPin*>(d->GetPin(2))->CheckMediaType(&mt), VFW_E_TYPE_NOT_ACCEPTED);
    Release(d);
}

namespace {

// An allocator that grants at most `limit` bytes a buffer.
class StingyAllocator : public IMemAllocator {
public:
    // Lives on the test's stack, so AddRef and Release return fixed numbers and never delete it;
    // whoever uses it must be done before it goes out of scope.
    explicit StingyAllocator(long limit) : limit_(limit) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
            *ppv = static_cast<IMemAllocator*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override
    {
        // Keeps the request as it came, before the cap, so the test can look at what the pin asked
        // for. The cap is reported only through actual, while the result stays S_OK: a pin that
        // looks at the result alone would miss it.
        asked = *request;
        *actual = *request;
        if (actual->cbBuffer > limit_)
            actual->cbBuffer = limit_;
        return S_OK;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

    ALLOCATOR_PROPERTIES asked = {};

private:
    long limit_;
};

}  // namespace

TEST(DecoderPins, CaptionPinNeedsOne2048ByteBuffer)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    auto* pin = static_cast<ClosedCaptionOutputPin*>(d->GetPin(3));
    for (long limit : {4096L, 2048L, 1024L}) {
        StingyAllocator allocator(limit);
        // The fields are buffer count, size, alignment and prefix. None of them matches what the
        // pin needs, so the expectations below show that it replaces all four with 1, 2048, 1 and
        // 0.
        ALLOCATOR_PROPERTIES request = {4, 100, 16, 8};
        // A limit of 4096 or 2048 leaves the 2048 bytes untouched. With 1024 the allocator still
        // answers S_OK but grants 1024, and the pin has to fail by itself.
        EXPECT_EQ(pin->DecideBufferSize(&allocator, &request), limit >= 2048 ? S_OK : E_FAIL) << limit;
        EXPECT_EQ(allocator.asked.cBuffers, 1);
        EXPECT_EQ(allocator.asked.cbBuffer, 2048);
        EXPECT_EQ(allocator.asked.cbAlign, 1);
        EXPECT_EQ(allocator.asked.cbPrefix, 0);
    }
    Release(d);
}

TEST_F(DecoderNegotiation, ThirtyOutputTypes)
{
    Connect();
    // Even positions carry VIDEOINFOHEADER2 and odd ones VIDEOINFOHEADER for the same subtype.
    // Position 3, for example, is row 1, YV12, with the older header; its image size is 720 * 576
    // * 3 / 2 = 622080.
    for (int position = 0; position < 30; ++position) {
        CMediaType mt;
        ASSERT_EQ(decoder->GetMediaType(position, &mt), S_OK) << position;
        EXPECT_TRUE(*mt.Subtype() == *kRowSubtypes[position / 2]) << position;
        EXPECT_TRUE(*mt.FormatType() == (position % 2 ? FORMAT_VideoInfo : FORMAT_VideoInfo2)) << position;
        BITMAPINFOHEADER* bih = Header(mt);
        EXPECT_EQ(bih->biWidth, 720);
        EXPECT_EQ(bih->biHeight, 576);
        if (position == 3) {
            EXPECT_EQ(bih->biSizeImage, 622080u);  // YV12
        }
        if (position % 2) {
            // VIDEOINFOHEADER has no aspect fields, so the 4:3 shape is carried by the pixel
            // densities: 720 * 3 = 2160 across and 576 * 4 = 2304 down. That makes a pixel 2304 /
            // 2160 = 16/15 as wide as it is high.
            EXPECT_EQ(bih->biXPelsPerMeter, 2160);
            EXPECT_EQ(bih->biYPelsPerMeter, 2304);
            EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->AvgTimePerFrame, 400000);
        } else {
            EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->dwPictAspectRatioX, 4u);
        }
    }
    CMediaType mt;
    EXPECT_EQ(decoder->GetMediaType(30, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(decoder->GetMediaType(-1, &mt), E_INVALIDARG);
}

TEST_F(DecoderNegotiation, WithoutAnInputNothingIsOffered)
{
    // Connect is not called, so the fixture's pointers stay null and this decoder has no input
    // type to derive output types from.
    ComScope c;
    MPEG2Decoder* d = NewDecoder();
    CMediaType mt;
    EXPECT_EQ(d->GetMediaType(0, &mt), E_UNEXPECTED);
    Release(d);
}

TEST_F(DecoderNegotiation, FourCCOverrideFromTheRegistry)
{
    Connect();
    const struct {
        const char* value;
        int position;
        HRESULT hr;
        const GUID* subtype;
    } cases[] = {{"YUY2", 0, S_OK, &MEDIASUBTYPE_YUY2},         {"YUY2", 1, S_OK, &MEDIASUBTYPE_YUY2},
                 {"YUY2", 2, VFW_E_TYPE_NOT_ACCEPTED, nullptr}, {"yuy2", 2, S_OK, &MEDIASUBTYPE_YV12},
                 {"RGB555", 0, S_OK, &MEDIASUBTYPE_VY16},       {"RGB565", 1, S_OK, &MEDIASUBTYPE_RGB565}};
    for (const auto& c : cases) {
        // The value is changed while the decoder stays connected, so GetMediaType must look it up
        // on each call. A recognised name leaves only positions 0 and 1, both with that subtype.
        // Lower-case yuy2 and RGB555 are not recognised, and the usual list applies: position 2 is
        // row 1, YV12, and position 0 is VY16.
        key.SetText(HKEY_CURRENT_USER, "PlaviqueFourCC", c.value);
        CMediaType mt;
        EXPECT_EQ(decoder->GetMediaType(c.position, &mt), c.hr) << c.value << " " << c.position;
        if (c.subtype) {
            EXPECT_TRUE(*mt.Subtype() == *c.subtype) << c.value << " " << c.position;
        }
    }
}

TEST_F(DecoderNegotiation, BehindTheDvdNavigatorOnlyVideoInfo2)
{
    Connect(CLSID_DVDNavigator);
    // Here the position is the row itself, not twice the row: position 1 is already YV12 and 14 is
    // the last, RGB555.
    const struct {
        int position;
        const GUID* subtype;
    } cases[] = {{0, &MEDIASUBTYPE_VY16}, {1, &MEDIASUBTYPE_YV12}, {14, &MEDIASUBTYPE_RGB555}};
    for (const auto& c : cases) {
        CMediaType mt;
        ASSERT_EQ(decoder->GetMediaType(c.position, &mt), S_OK);
        EXPECT_TRUE(*mt.Subtype() == *c.subtype);
        EXPECT_TRUE(*mt.FormatType() == FORMAT_VideoInfo2);
    }
    CMediaType mt;
    EXPECT_EQ(decoder->GetMediaType(15, &mt), VFW_S_NO_MORE_ITEMS);
    // A plain renderer is not one of the mixers the navigator needs.
    EXPECT_EQ(decoder->CheckConnect(PINDIR_OUTPUT, nullptr), E_FAIL);
}

TEST_F(DecoderNegotiation, TransformCheckFollowsTheFamilies)
{
    Connect();
    const CMediaType in = Mpeg2InputType();
    // Takes a type from the decoder's own list and asks whether it can really be produced. Being
    // offered is not enough: VY16 at position 0 is listed and still refused.
    auto check = [&](int position) {
        CMediaType out;
        decoder->GetMediaType(position, &out);
        return decoder->CheckTransform(&in, &out);
    };
    EXPECT_EQ(check(0), VFW_E_TYPE_NOT_ACCEPTED);   // VY16
    EXPECT_EQ(check(18), VFW_E_TYPE_NOT_ACCEPTED);  // RGB555
    EXPECT_EQ(check(2), S_OK);                      // YV12
    EXPECT_EQ(check(12), S_OK);                     // RGB32
    // The family switches are consulted on each check, so they take effect on a connected decoder.
    // Turning RGB off refuses RGB32 and leaves YV12 alone.
    decoder->SetRgb(false);
    EXPECT_EQ(check(12), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(check(2), S_OK);
    decoder->SetYuvPacked(false);
    EXPECT_EQ(check(8), VFW_E_TYPE_NOT_ACCEPTED);  // YUY2
    // The major type is one that is accepted, so the refusal comes from the subtype. The loop
    // below does the reverse: the MPEG-2 subtype under four other major types.
    const CMediaType payload = Mpeg2InputType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload);
    EXPECT_EQ(decoder->CheckInputType(&payload), VFW_E_TYPE_NOT_ACCEPTED);
    for (const GUID* major :
         {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIATYPE_MPEG2_PES, &MEDIATYPE_MPEG2_PACK, &MEDIATYPE_Stream}) {
        const CMediaType t = Mpeg2InputType(*major);
        EXPECT_EQ(decoder->CheckInputType(&t), S_OK);
    }
    // An output type whose frame size cannot be read is refused first.
    CMediaType noFormat;
    noFormat.SetType(&MEDIATYPE_Video);
    noFormat.SetSubtype(&MEDIASUBTYPE_YV12);
    EXPECT_EQ(decoder->CheckOutputMediaType(&noFormat), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST_F(DecoderNegotiation, RegionOfInterestChecksAndOutputSize)
{
    Connect();
    // The first case gives 720 - 16 = 704 by 480 - 32 = 448. The next one reaches one pixel past
    // the right edge and is refused, and the size expected then is 720 x 576, not 704 x 448: a
    // refused call also drops the region set before. Edges in the wrong order and a negative
    // border give E_FAIL, an empty region E_INVALIDARG.
    const struct {
        int32_t l, t, r, b, border;
        HRESULT hr;
        int32_t width, height;  // of the output types after the call (0: input size)
    } cases[] = {{16, 32, 720, 480, 8, S_OK, 704, 448},   {16, 32, 721, 480, 0, E_INVALIDARG, 0, 0},
                 {100, 32, 50, 480, 0, E_FAIL, 0, 0},     {16, 480, 720, 32, 0, E_FAIL, 0, 0},
                 {16, 32, 720, 480, -2, E_FAIL, 0, 0},    {0, 0, 0, 480, 0, E_INVALIDARG, 0, 0},
                 {0, 32, 720, 32, 0, E_INVALIDARG, 0, 0}, {0, 0, 720, 576, 0, S_OK, 720, 576}};
    for (const auto& c : cases) {
        EXPECT_EQ(decoder->SetROI(c.l, c.t, c.r, c.b, c.border), c.hr) << c.l << " " << c.r;
        CMediaType mt;
        ASSERT_EQ(decoder->GetMediaType(2, &mt), S_OK);
        EXPECT_EQ(Header(mt)->biWidth, c.width ? c.width : 720);
        EXPECT_EQ(Header(mt)->biHeight, c.height ? c.height : 576);
    }
}

TEST_F(DecoderNegotiation, RowRegionRoundsItsEdges)
{
    Connect();
    // One left and one right edge per row, for the two rows from 32 to 34. The left edges are
    // rounded down to multiples of 128 and written back into the caller's array, 200 to 128 and
    // 300 to 256; the right edge 701 is not changed in the array, but the output width counts it
    // as 700.
    int32_t lefts[2] = {200, 300}, rights[2] = {600, 701};
    EXPECT_EQ(decoder->SetROI2(32, 34, 0, lefts, rights, 2), S_OK);
    EXPECT_EQ(lefts[0], 128);
    EXPECT_EQ(lefts[1], 256);
    EXPECT_EQ(rights[1], 701);
    CMediaType mt;
    ASSERT_EQ(decoder->GetMediaType(2, &mt), S_OK);
    EXPECT_EQ(Header(mt)->biWidth, 700 - 128);
    EXPECT_EQ(Header(mt)->biHeight, 2);
}

TEST_F(DecoderNegotiation, OutputBuffersFromTheRegistry)
{
    Connect();
    key.SetDword(HKEY_CURRENT_USER, "PlaviqueOutputBuffers", 0);
    // With zero buffers the connection must fail, yet ConnectSink leaves the sink in the graph.
    // The second attempt therefore connects the same pins directly, and succeeds because the
    // setting is read anew for each connection.
    EXPECT_NE(ConnectSink(), S_OK);
    key.SetDword(HKEY_CURRENT_USER, "PlaviqueOutputBuffers", 3);
    ASSERT_EQ(graph->ConnectDirect(decoder->GetPin(1), sink->Pin(), nullptr), S_OK);
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_TRUE(decoder->OutputPin()->Allocator());
    decoder->OutputPin()->Allocator()->GetProperties(&props);
    EXPECT_EQ(props.cBuffers, 3);
    EXPECT_GE(props.cbBuffer, 720 * 576 * 3 / 2);
}

TEST(DecoderRegistration, FilterMapperFindsItForMpeg2Video)
{
    ComScope com;
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    IEnumMoniker* e = nullptr;
    // One pair of major type and subtype, which is why the call below passes a count of 1. The
    // filter has to be registered on the system for this test to find it.
    const GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO};
    ASSERT_EQ(mapper->EnumMatchingFilters(&e, 0, FALSE, MERIT_DO_NOT_USE, TRUE, 1, types, nullptr, nullptr, FALSE,
                                          FALSE, 0, nullptr, nullptr, nullptr),
              S_OK);
    bool found = false;
    IMoniker* m = nullptr;
    // The moniker and the property bag are released on every pass, including the one that finds
    // the name. The result is checked only after the enumerator and the mapper are released.
    while (!found && e->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
                found = wcscmp(v.bstrVal, L"Tervalis MPEG-2 Video Decoder Filter 2") == 0;
            VariantClear(&v);
            bag->Release();
        }
        m->Release();
    }
    e->Release();
    mapper->Release();
    EXPECT_TRUE(found);
}
