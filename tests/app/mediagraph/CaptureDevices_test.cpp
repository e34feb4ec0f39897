/*
 * Tests the choice of an audio format, the stream configuration that applies it, the text that
 * describes a media type and a TV tuner wrapper. The choice tests pass plain capability records;
 * the configuration tests put media types on a push source's pin through ConfigPin and read back
 * the current format, so a capability's index is its position in the list given to the
 * constructor. The tuner test follows what the wrapper holds through FakeTuner's reference count.
 * Declaration order matters: the COM scope comes before the pins and the tuner before its
 * wrappers, so that they are destroyed last.
 */
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <dvdmedia.h>

#include "CaptureDevices.h"
#include "PushSource.h"

using DirectShow::AudioCapability;
using DirectShow::ChooseAudioCapability;
using DirectShow::iAMStreamConfig;
using DirectShow::nMediaType;

namespace {

// Marks the record as having a format. A default AudioCapability, used below to fill slot 0,
// counts as having none and is never chosen.
AudioCapability Cap(WORD channels, DWORD rate, WORD bits, DWORD avgBytes)
{
    AudioCapability cap;
    cap.hasFormat = true;
    cap.channels = channels;
    cap.samplesPerSec = rate;
    cap.bitsPerSample = bits;
    cap.avgBytesPerSec = avgBytes;
    return cap;
}

// Builds the media type that a pin would offer. The format tag stays PCM even when another subtype
// is passed, so two types can differ in the subtype alone.
CMediaType AudioCapType(WORD channels, DWORD rate, WORD bits, DWORD avgBytes, const GUID& subtype = MEDIASUBTYPE_PCM)
{
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX* wave = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    // Clears the fields that are not set below, cbSize among them, since the new buffer's content
    // is undefined.
    ZeroMemory(wave, sizeof(*wave));
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = channels;
    wave->nSamplesPerSec = rate;
    wave->wBitsPerSample = bits;
    wave->nAvgBytesPerSec = avgBytes;
    // Bytes for one sample of all channels: 2 channels of 16 bits give 4. With 0 bits it is 0.
    wave->nBlockAlign = static_cast<WORD>(channels * bits / 8);
    return mt;
}

// A pin whose stream configuration offers the given capabilities.
class ConfigPin {
public:
    // The order of caps is kept, because the tests address capabilities by index. The source is
    // held by a reference of its own, which the destructor gives back.
    explicit ConfigPin(std::vector<CMediaType> caps)
    {
        kit::PushSourceConfig config;
        config.types = std::move(caps);
        HRESULT hr = S_OK;
        m_source = kit::PushSource::Create(config, &hr);
        m_source->NonDelegatingAddRef();
        m_config.Attach(static_cast<IPin*>(m_source->Pin()));
    }
    ~ConfigPin()
    {
        // The configuration lets go of the pin before the source that owns the pin loses its
        // reference.
        m_config.Release();
        m_source->NonDelegatingRelease();
    }
    iAMStreamConfig& Config() { return m_config; }
    // The samples per second of the current format.
    DWORD CurrentRate()
    {
        nMediaType current;
        // A block too short for a WAVEFORMATEX is treated like no format, so the cast below never
        // reads past its end.
        if (!m_config.GetFormat(current) || current.cbFormat < sizeof(WAVEFORMATEX))
            return 0;
        return reinterpret_cast<WAVEFORMATEX*>(current.pbFormat)->nSamplesPerSec;
    }

private:
    kit::PushSource* m_source;
    iAMStreamConfig m_config;
};

// Counts the model's notifications.
class CountingView : public iMapClient {
public:
    void SetItemCount(int count) override
    {
        ++notifications;
        last = count;
    }
    int notifications = 0;
    // Starts at -1 so that no notification at all differs from a notified count of 0.
    int last = -1;
};

}  // namespace

// Each pass goes over the whole list before the next begins, so a later entry can beat an earlier
// one. With the same bytes, 40200 is 3900 away from 44100 and is taken in pass 3 ahead of 48100,
// which is exactly 4000 away. Against 38200, 5900 away, both wait for pass 4 and the first in the
// list wins.
TEST(AudioCapabilityChoice, SixPassesInOrder)
{
    // Asked for: stereo, 44100 Hz, 176400 bytes a second.
    struct Case {
        const char* name;
        std::vector<AudioCapability> caps;
        // The index into caps, or -1 when no entry will do.
        int expected;
    } cases[] = {
        {"capability 0 is never a candidate", {Cap(2, 44100, 16, 176400)}, -1},
        {"pass 1 beats an earlier pass-2 match",
         {Cap(2, 44100, 16, 176400), Cap(2, 44100, 16, 88200), Cap(2, 44100, 16, 176400)},
         2},
        {"pass 2: the same rate", {AudioCapability(), Cap(2, 22050, 16, 176400), Cap(2, 44100, 16, 88200)}, 2},
        {"pass 3: 48000 with the same bytes",
         {AudioCapability(), Cap(2, 32000, 16, 176400), Cap(2, 48000, 16, 176400)},
         2},
        {"pass 3 is strict: 4000 away waits for pass 4",
         {AudioCapability(), Cap(2, 48100, 16, 176400), Cap(2, 40200, 16, 176400)},
         2},
        {"4000 away in pass 4", {AudioCapability(), Cap(2, 48100, 16, 176400), Cap(2, 38200, 16, 176400)}, 1},
        {"pass 4: under 6000 away", {AudioCapability(), Cap(2, 32000, 16, 176400), Cap(2, 50000, 16, 176400)}, 2},
        {"pass 5: 32000 only by the bytes", {AudioCapability(), Cap(2, 32000, 16, 176400), Cap(2, 11025, 16, 1)}, 1},
        {"pass 6: anything with the channels",
         {AudioCapability(), Cap(1, 44100, 16, 176400), Cap(2, 8000, 0, 16000)},
         2},
        {"8 bits never", {AudioCapability(), Cap(2, 44100, 8, 176400)}, -1},
        {"0 bits count as 16", {AudioCapability(), Cap(2, 44100, 0, 176400)}, 1},
        {"no format block", {AudioCapability(), AudioCapability()}, -1},
        {"wrong channels only", {AudioCapability(), Cap(1, 44100, 16, 176400), Cap(6, 44100, 16, 176400)}, -1},
    };
    // The name is printed on failure, as the table entries share this one line.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseAudioCapability(c.caps, 2, 44100, 176400), c.expected) << c.name;
}

TEST(AudioCapabilityChoice, ReadsOnlyWholeWaveFormatBlocks)
{
    CMediaType full = AudioCapType(2, 48000, 16, 192000);
    AudioCapability cap = DirectShow::ReadAudioCapability(&full);
    EXPECT_TRUE(cap.hasFormat);
    EXPECT_EQ(cap.samplesPerSec, 48000u);
    EXPECT_EQ(cap.bitsPerSample, 16);

    CMediaType cut = full;
    cut.cbFormat = 14;  // ends before wBitsPerSample
    EXPECT_FALSE(DirectShow::ReadAudioCapability(&cut).hasFormat);
    // Puts the length back in step with the block that cut still owns.
    cut.cbFormat = sizeof(WAVEFORMATEX);
    CMediaType video(&MEDIATYPE_Video);
    video.SetFormatType(&FORMAT_VideoInfo);
    // This block is larger than a WAVEFORMATEX, so it must be refused for its format type and not
    // for its size.
    video.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    EXPECT_FALSE(DirectShow::ReadAudioCapability(&video).hasFormat);
    EXPECT_FALSE(DirectShow::ReadAudioCapability(nullptr).hasFormat);
}

TEST(StreamConfig, SetAudioFormatPicksAndSetsTheBestCapability)
{
    // Declared before the pins so that it is destroyed after them.
    ComScope com;
    {
        // From 44100, the rate 48000 is 3900 away and passes the limit of 4000, while 32000 is
        // 12100 away. The last entry has the wrong channel count.
        ConfigPin pin({AudioCapType(2, 44100, 16, 176400), AudioCapType(2, 32000, 16, 176400),
                       AudioCapType(2, 48000, 16, 176400), AudioCapType(1, 44100, 16, 88200)});
        EXPECT_EQ(pin.CurrentRate(), 44100u);
        EXPECT_TRUE(pin.Config().SetAudioFormat(2, 44100, 176400));
        EXPECT_EQ(pin.CurrentRate(), 48000u);  // pass 3; capability 0 is not considered
    }
    {
        // With 48000 gone, 32000 is too far off for the passes by rate and is taken for its equal
        // 176400 bytes a second.
        ConfigPin pin({AudioCapType(2, 44100, 16, 176400), AudioCapType(2, 32000, 16, 176400)});
        EXPECT_TRUE(pin.Config().SetAudioFormat(2, 44100, 176400));
        EXPECT_EQ(pin.CurrentRate(), 32000u);  // pass 5
    }
    {
        // A perfect match in slot 0 is still no candidate, so the call fails and the current
        // format stays.
        ConfigPin pin({AudioCapType(2, 44100, 16, 176400)});
        EXPECT_FALSE(pin.Config().SetAudioFormat(2, 44100, 176400));
        EXPECT_EQ(pin.CurrentRate(), 44100u);
    }
    // A configuration without an interface answers false and does not fail in another way.
    iAMStreamConfig none;
    EXPECT_FALSE(none.SetAudioFormat(2, 44100, 176400));
}

TEST(StreamConfig, FormatByIndexSubtypeAndCurrentFormat)
{
    ComScope com;
    // Capabilities 1 and 2 differ in the subtype alone, so changing just the subtype of one gives
    // a type that the pin offers.
    ConfigPin pin({AudioCapType(2, 44100, 16, 176400), AudioCapType(2, 48000, 16, 192000),
                   AudioCapType(2, 48000, 16, 192000, MEDIASUBTYPE_IEEE_FLOAT)});
    EXPECT_TRUE(pin.Config().SetFormatByIndex(3));  // the count: nothing changes
    // An index outside the list is not an error: it returns true and leaves the format alone.
    // False comes back below, where there is no interface.
    EXPECT_TRUE(pin.Config().SetFormatByIndex(-1));
    EXPECT_EQ(pin.CurrentRate(), 44100u);
    EXPECT_TRUE(pin.Config().SetFormatByIndex(1));
    EXPECT_EQ(pin.CurrentRate(), 48000u);

    nMediaType current;
    ASSERT_TRUE(pin.Config().GetFormat(current));
    EXPECT_TRUE(current.subtype == MEDIASUBTYPE_PCM);
    // The same format with another subtype: the pin takes it when it offers it.
    EXPECT_TRUE(pin.Config().SetSubtype(MEDIASUBTYPE_IEEE_FLOAT));
    ASSERT_TRUE(pin.Config().GetFormat(current));
    EXPECT_TRUE(current.subtype == MEDIASUBTYPE_IEEE_FLOAT);
    // No capability has this subtype, so the pin turns it down.
    EXPECT_FALSE(pin.Config().SetSubtype(MEDIASUBTYPE_DOLBY_AC3));

    iAMStreamConfig none;
    EXPECT_FALSE(none.GetFormat(current));
    EXPECT_FALSE(none.SetSubtype(MEDIASUBTYPE_PCM));
    EXPECT_FALSE(none.SetFormatByIndex(0));
}

TEST(StreamConfig, AudioFormatListShowsEveryCapabilityAndTheCurrentOne)
{
    ComScope com;
    ConfigPin pin(
        {AudioCapType(2, 44100, 16, 176400), AudioCapType(1, 22050, 16, 44100), AudioCapType(2, 48000, 0, 192000)});
    // Picks the last capability, so the current row expected below cannot be mistaken for a
    // default of 0.
    ASSERT_TRUE(pin.Config().SetFormatByIndex(2));

    iAMStreamConfig::AudioFormatList formats;
    CountingView view;
    formats.AddClient(&view, true);
    // Drops whatever the registration itself reported, so only the listing is counted.
    view.notifications = 0;
    ASSERT_TRUE(pin.Config().GetAudioFormats(formats, true));
    ASSERT_EQ(formats.GetCount(), 3);
    // The rate in kilobits is bytes times 8 / 1000, cut off and not rounded: 176400 gives 1411.2
    // and shows 1411K, 44100 gives 352.8 and shows 352K. A capability with 0 bits shows no bit
    // depth.
    EXPECT_STREQ(formats.GetItemText(0, 0), "44100/16 1411K Stereo");
    EXPECT_STREQ(formats.GetItemText(1, 0), "22050/16 352K Mono");
    EXPECT_STREQ(formats.GetItemText(2, 0), "48000 1536K Stereo");
    // The key of a row is the index of its capability.
    EXPECT_EQ(*formats.GetKeyAt(2), 2);
    EXPECT_EQ(formats.GetCurrentIndex(), 2);  // the current format's row
    // One for the clearing and three for the rows make 4; more are allowed.
    EXPECT_GE(view.notifications, 4);         // the clearing and every row
    EXPECT_EQ(view.last, 3);

    // Listing again without clearing lists everything once more.
    ASSERT_TRUE(pin.Config().GetAudioFormats(formats, false));
    EXPECT_EQ(formats.GetCount(), 6);
    ASSERT_TRUE(pin.Config().GetAudioFormats(formats, true));
    EXPECT_EQ(formats.GetCount(), 3);
    // The view is destroyed before the list, so it has to be taken off the list first.
    formats.AddClient(&view, false);

    iAMStreamConfig none;
    // The failure comes before the clearing: the three rows stay although clearing was asked for.
    EXPECT_FALSE(none.GetAudioFormats(formats, true));
    EXPECT_EQ(formats.GetCount(), 3);
}

TEST(MediaTypeDescription, DetailByMajorAndFormatType)
{
    // Makes a type with a zeroed block of the given size and returns its text. With 0 bytes there
    // is no block at all. The picture size is filled in at the place that the format type
    // prescribes.
    auto description = [](const GUID& major, const GUID& format, ULONG bytes, LONG width = 720, LONG height = 576) {
        nMediaType type;
        type.majortype = major;
        type.subtype = MEDIASUBTYPE_RGB24;
        type.formattype = format;
        if (bytes) {
            // Format blocks of media types come from the COM task allocator, since that is how
            // they are freed.
            type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
            ZeroMemory(type.pbFormat, bytes);
            type.cbFormat = bytes;
            ULONG offset = format == FORMAT_VideoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                       : offsetof(VIDEOINFOHEADER, bmiHeader);
            // The header is written only when it fits whole; the test with one byte too few would
            // otherwise write past the block.
            if (bytes >= offset + sizeof(BITMAPINFOHEADER)) {
                BITMAPINFOHEADER* bitmap = reinterpret_cast<BITMAPINFOHEADER*>(type.pbFormat + offset);
                bitmap->biWidth = width;
                bitmap->biHeight = height;
                bitmap->biBitCount = 24;
            }
        }
        // Copied out before type is destroyed at the end of the lambda.
        std::string text = static_cast<const char*>(type.GetDescription());
        return text;
    };
    auto endsWith = [](const std::string& text, const std::string& end) {
        // The length is compared first, because the unsigned subtraction would wrap for a text
        // shorter than the ending.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    std::string rgb = description(MEDIATYPE_Video, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER));
    EXPECT_EQ(rgb, "MediaType: MEDIATYPE_Video  MEDIASUBTYPE_RGB24 - WMFORMAT_VideoInfo - 720 x 576, 24 bits\r\n");
    // The height keeps its sign; a negative one marks a picture stored from the top down.
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2), 1920, -1080),
                         " - 1920 x -1080, 24 bits\r\n"));
    // A block shorter than its header has no size to tell.
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER) - 1), " - "));
    // A whole VIDEOINFOHEADER is still shorter than a VIDEOINFOHEADER2, so this block counts as
    // cut short.
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER)), " - "));
    // The two MPEG formats are told by their format type alone and need no block.
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_MPEGVideo, 0), " - MPEG1\r\n"));
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_MPEG2Video, 0), " - MPEG2\r\n"));
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Video, FORMAT_None, 0), "FORMAT_None - "));
    // Interleaved video goes with a DV format; a video format block is reported as an illegal
    // combination even though it is complete.
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Interleaved, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)),
                         " - Illegal Combination Type/Format"));
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Interleaved, FORMAT_DvInfo, 0), "FORMAT_DvInfo - "));
    EXPECT_TRUE(endsWith(description(MEDIATYPE_Audio, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)), "VideoInfo - "));
}

namespace {

// A tuner with a channel range and a property set, counting references.
class FakeTuner : public IAMTVTuner, public IKsPropertySet {
public:
    // Starts at 1 for the test's own reference. The object lives on the stack, so Release only
    // counts and never deletes.
    LONG refs = 1;
    bool withPropertySet = true;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Both bases bring their own IUnknown, so one of them must always answer for it: COM
        // compares objects by that pointer.
        if (riid == IID_IUnknown || riid == IID_IAMTVTuner || riid == IID_IAMTuner)
            *ppv = static_cast<IAMTVTuner*>(this);
        else if (riid == IID_IKsPropertySet && withPropertySet)
            *ppv = static_cast<IKsPropertySet*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        // Each interface handed out carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP ChannelMinMax(LONG* low, LONG* high) override
    {
        *low = 2;
        *high = 69;
        return S_OK;
    }
    // From here on the methods only make the class complete and refuse every call.
    STDMETHODIMP put_Channel(LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Channel(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_CountryCode(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_CountryCode(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_TuningSpace(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_TuningSpace(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Logon(HANDLE) override { return E_NOTIMPL; }
    STDMETHODIMP Logout() override { return E_NOTIMPL; }
    STDMETHODIMP SignalPresent(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Mode(AMTunerModeType) override { return E_NOTIMPL; }
    STDMETHODIMP get_Mode(AMTunerModeType*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAvailableModes(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterNotificationCallBack(IAMTunerNotification*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP UnRegisterNotificationCallBack(IAMTunerNotification*) override { return E_NOTIMPL; }
    STDMETHODIMP get_AvailableTVFormats(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_TVFormat(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP AutoTune(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP StoreAutoTune() override { return E_NOTIMPL; }
    STDMETHODIMP get_NumInputConnections(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_InputType(LONG, TunerInputType) override { return E_NOTIMPL; }
    STDMETHODIMP get_InputType(LONG, TunerInputType*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ConnectInput(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_ConnectInput(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_VideoFrequency(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_AudioFrequency(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD*) override { return E_NOTIMPL; }
};

}  // namespace

TEST(TVTuner, QueryTakesThePropertySetAndTheChannelRange)
{
    FakeTuner tuner;
    {
        // Making the wrapper takes no reference. The first IsValid asks for both interfaces,
        // raising the count from 1 to 3, and Release brings it back to 1.
        DirectShow::iAMTVTuner wrapper(static_cast<IAMTVTuner*>(&tuner));
        EXPECT_EQ(tuner.refs, 1);  // nothing asked yet
        ASSERT_TRUE(wrapper.IsValid());
        EXPECT_EQ(tuner.refs, 3);  // the tuner and its property set
        EXPECT_EQ(wrapper.GetMinChannel(), 2);
        EXPECT_EQ(wrapper.GetMaxChannel(), 69);
        EXPECT_NE(wrapper.GetPropertySet(), nullptr);
        wrapper.GetChannelNames()[5] = "ARD";
        EXPECT_TRUE(wrapper.Release());
        EXPECT_EQ(tuner.refs, 1);
        // With nothing held, a second Release returns false and must not lower the count again.
        EXPECT_FALSE(wrapper.Release());
        // A released wrapper can be attached again, and IsValid then repeats the queries.
        wrapper.Attach(static_cast<IAMTVTuner*>(&tuner));
        EXPECT_TRUE(wrapper.IsValid());
    }
    EXPECT_EQ(tuner.refs, 1);  // the destructor gave both back

    // The property set is optional: without it the tuner is still valid and the pointer is null.
    tuner.withPropertySet = false;
    DirectShow::iAMTVTuner bare(static_cast<IAMTVTuner*>(&tuner));
    EXPECT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.GetPropertySet(), nullptr);
    DirectShow::iAMTVTuner empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.Release());
}
