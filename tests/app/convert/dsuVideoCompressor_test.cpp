// Compressor records over a kit filter standing in for an audio codec: a
// fake moniker binds a push source whose output pin offers the codec's
// formats through IAMStreamConfig.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClassRegistration.h"
#include "FakeMoniker.h"
#include "ProfileTestSupport.h"
#include "PushSource.h"
#include "dsuVideoCompressor.h"

namespace {

// {3F0B8C71-5D2E-4A19-8E6C-9B7A1D4C2E58}
const CLSID CLSID_KitCodec = {0x3F0B8C71, 0x5D2E, 0x4A19, {0x8E, 0x6C, 0x9B, 0x7A, 0x1D, 0x4C, 0x2E, 0x58}};
// KitAudioCompressor compares against this text and gives the same text, in wide characters, to
// the fake moniker. The two spellings must stay equal.
const char kKitMoniker[] = "@kit:audio-codec";

// What the kit codec offers when it is created next.
std::vector<CMediaType>& CodecFormats()
{
    // Shared by the tests and the class factory. The factory reads it at each creation, so a
    // change reaches the next codec opened, and SetUp fills it anew for each test.
    static std::vector<CMediaType> formats;
    return formats;
}

// The last argument is in bytes per second: 16000 here is the 128000 bit/s that GetBitrate
// reports.
CMediaType AudioFormat(int channels, int samplesPerSec, int avgBytesPerSec)
{
    return kit::MakeWaveType(WAVE_FORMAT_PCM, channels, samplesPerSec, avgBytesPerSec);
}

// The record with its moniker resolved to the kit codec.
class KitAudioCompressor : public dsuAudioCompressor {
public:
    // Recognises the kit's name and builds the filter from a fake moniker. Any other name, null
    // included, goes to the real lookup in the base class.
    bool CreateByDisplayName(const char* displayName) override
    {
        ++creations;
        if (!displayName || std::strcmp(displayName, kKitMoniker) != 0)
            return DirectShow::nBaseFilter::CreateByDisplayName(displayName);
        kit::PropertyBag* bag = kit::PropertyBag::Create();
        bag->WriteString(L"FriendlyName", L"Kit Layer-3 Codec");
        bag->WriteString(L"CLSID", L"{3F0B8C71-5D2E-4A19-8E6C-9B7A1D4C2E58}");
        kit::FakeMoniker* moniker = kit::FakeMoniker::Create(bag, L"@kit:audio-codec");
        bag->Release();
        bool created = CreateFromMoniker(moniker, false);
        moniker->Release();
        return created;
    }
    // Counts calls, including those that fail, so a test can tell that the codec was opened again.
    int creations = 0;
};

// Registers the kit codec for the length of one test, with three formats whose sample rates
// differ, so that a selected format can be recognised by its rate.
class CompressorRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        CodecFormats() = {AudioFormat(2, 44100, 16000), AudioFormat(2, 48000, 24000), AudioFormat(1, 22050, 4000)};
        // The factory takes the format list when it runs, not when it is registered, which lets a
        // test change the offer between two creations.
        registration.reset(new kit::ClassRegistration(CLSID_KitCodec, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            kit::PushSourceConfig config;
            config.types = CodecFormats();
            return kit::PushSource::Create(config, phr);
        }));
        ASSERT_EQ(registration->Result(), S_OK);
    }
    void TearDown() override
    {
        // The registration has to go while COM is still initialized. A test may have dropped it
        // already; resetting an empty pointer does nothing.
        registration.reset();
        CoUninitialize();
    }
    std::unique_ptr<kit::ClassRegistration> registration;
};

}  // namespace

TEST_F(CompressorRecords, AudioRecordListsTheCodecsFormatsAndSelects)
{
    KitAudioCompressor record;
    EXPECT_TRUE(record.EnumFormats(kKitMoniker));
    EXPECT_FALSE(record.IsValid());  // the filter is held only while needed
    EXPECT_STREQ(record.m_sDisplayName, kKitMoniker);
    EXPECT_STREQ(record.GetText(0), "Kit Layer-3 Codec");
    EXPECT_STREQ(record.GetText(3), "Kit Layer-3 Codec");
    ASSERT_EQ(record.m_Formats.GetCount(), 3);
    EXPECT_EQ(record.FormatIndex, 0);
    // The first format is selected by default: 16000 bytes a second times 8.
    EXPECT_EQ(record.GetBitrate(), 128000);
    EXPECT_TRUE(record.SelectFormat(2));
    EXPECT_EQ(record.m_CurrentFormat.nSamplesPerSec, 22050u);
    // With three formats, 3 is one past the end. A refused index leaves the earlier choice, 2, in
    // place.
    EXPECT_FALSE(record.SelectFormat(3));
    EXPECT_FALSE(record.SelectFormat(-1));
    EXPECT_EQ(record.FormatIndex, 2);

    // A copy opens the codec again: it gets the formats offered now.
    CodecFormats().pop_back();
    // The offer is now 44100, 48000, 32000 and 8000 Hz, so index 2, which meant 22050 Hz in the
    // source record, means 32000 Hz in the copy.
    CodecFormats().push_back(AudioFormat(2, 32000, 8000));
    CodecFormats().push_back(AudioFormat(1, 8000, 1000));
    KitAudioCompressor copy;
    copy = record;
    EXPECT_GT(copy.creations, 0);
    ASSERT_EQ(copy.m_Formats.GetCount(), 4);
    EXPECT_EQ(copy.FormatIndex, 2);
    EXPECT_EQ(copy.m_CurrentFormat.nSamplesPerSec, 32000u);
    EXPECT_STREQ(copy.GetText(0), "Kit Layer-3 Codec");
}

TEST_F(CompressorRecords, LoadedAudioRecordSelectsItsStoredFormatOrKeepsTheFirst)
{
    KitAudioCompressor record;
    record.EnumFormats(kKitMoniker);
    record.SelectFormat(1);
    const std::string xml = StoredXml(record);
    // The formats themselves are not stored, just the index, so loading has to open the codec to
    // list them again.
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"m_sDisplayName", "m_sFriendlyName", "m_sDescription",
                                                         "m_sDevicePath", "FormatIndex"}));
    KitAudioCompressor loaded;
    ASSERT_TRUE(LoadXml(loaded, xml));
    EXPECT_EQ(loaded.FormatIndex, 1);
    EXPECT_EQ(loaded.m_CurrentFormat.nSamplesPerSec, 48000u);

    // The codec no longer offers that many formats: the first stays.
    CodecFormats().resize(1);
    // The stored index is 1, but only index 0 exists now.
    KitAudioCompressor fewer;
    ASSERT_TRUE(LoadXml(fewer, xml));
    EXPECT_EQ(fewer.FormatIndex, 0);
    EXPECT_EQ(fewer.m_CurrentFormat.nSamplesPerSec, 44100u);

    // A codec missing on this system: names and choice kept, nothing listed.
    registration.reset();
    // With the class unregistered the codec cannot be created, so there is no list against which
    // to check the stored index.
    KitAudioCompressor missing;
    ASSERT_TRUE(LoadXml(missing, xml));
    EXPECT_STREQ(missing.m_sDisplayName, kKitMoniker);
    EXPECT_STREQ(missing.GetText(0), "Kit Layer-3 Codec");
    EXPECT_EQ(missing.m_Formats.GetCount(), 0);
    EXPECT_EQ(missing.FormatIndex, 1);
    EXPECT_EQ(missing.GetBitrate(), 0);
    // Loading and storing on a system without the codec must not lose the user's choice.
    EXPECT_TRUE(SameXml(StoredXml(missing), xml));
}

TEST(dsuVideoCompressor, StateBytesTravelOnlyWhenTakenFromTheCodec)
{
    dsuVideoCompressor taken;
    taken.m_sDisplayName = "@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\xvid";
    taken.m_FriendlyName = "Xvid MPEG-4 Codec";
    taken.m_bHasVfwDialogConfig = true;
    taken.m_dQuality = 0.75;
    std::vector<uint8_t> state(64);
    // The bytes run from 1 to 64, none of them zero, so a copied block cannot be mistaken for a
    // zeroed one.
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = static_cast<uint8_t>(i + 1);
    taken.SetState(state.data(), 64);
    dsuVideoCompressor copy(taken);
    ASSERT_NE(copy.GetState(), nullptr);
    // Each record needs a block of its own; equal pointers would mean shared state.
    EXPECT_NE(copy.GetState(), taken.GetState());
    EXPECT_EQ(std::memcmp(copy.GetState(), state.data(), 64), 0);
    EXPECT_TRUE(copy.icStateSerialized);
    EXPECT_STREQ(copy.GetText(2), "Xvid MPEG-4 Codec");
    EXPECT_TRUE(copy.HasCompressor());

    // Only sized (as after choosing a codec): the copy has a zeroed block.
    dsuVideoCompressor sized;
    // Sets the size without SetState, so there is a length but no bytes from a codec.
    sized.icStateSize = 32;
    dsuVideoCompressor sizedCopy;
    sizedCopy = sized;
    EXPECT_FALSE(sizedCopy.icStateSerialized);
    ASSERT_NE(sizedCopy.GetState(), nullptr);
    // The last of the 32 bytes, to show that the block was made in full length.
    EXPECT_EQ(sizedCopy.GetState()[31], 0);

    // Loaded: the stored form has no state bytes, so none are claimed.
    const std::string xml = StoredXml(taken);
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"m_sDisplayName", "m_sFriendlyName", "m_sDescription",
                                                         "m_sDevicePath", "m_dQuality", "m_bHasVfwDialogConfig",
                                                         "m_bHasVfwDialogAbout", "icStateSerialized", "icStateSize"}));
    dsuVideoCompressor loaded;
    ASSERT_TRUE(LoadXml(loaded, xml));
    // The flag is among the stored elements, yet it comes back false because its bytes did not
    // travel. The size is kept and gets a zeroed block.
    EXPECT_FALSE(loaded.icStateSerialized);
    EXPECT_EQ(loaded.icStateSize, 64);
    ASSERT_NE(loaded.GetState(), nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(loaded.GetState()[i], 0);
    EXPECT_DOUBLE_EQ(loaded.m_dQuality, 0.75);

    // A damaged size is not allocated.
    std::string damaged = xml;
    size_t at = damaged.find("<icStateSize Size=\"4\">");
    ASSERT_NE(at, std::string::npos);
    // The opening tag is 22 characters long and the value after it is 8 hex digits, low byte
    // first: FFFFFF7F is 2147483647.
    damaged.replace(at + 22, 8, "FFFFFF7F");
    dsuVideoCompressor bounded;
    ASSERT_TRUE(LoadXml(bounded, damaged));
    // The load as a whole still succeeds; just the size is put back to 0 and no block is made.
    EXPECT_EQ(bounded.icStateSize, 0);
    EXPECT_EQ(bounded.GetState(), nullptr);
}
