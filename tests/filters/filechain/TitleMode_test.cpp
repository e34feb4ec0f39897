// DVD title mode on the fixture's title set of two PGCs: the bytes of a
// PGC's cell range, reads that end inside a sector, the audio and
// sub-picture streams extracted on the way (against ffmpeg's stream copies
// and a pack walk), one audio stream let through alone, the registry's
// override, an empty range falling back to the list and an unloadable IFO.
#include "FileChainTestUtil.h"
#include "FilterHandle.h"

#include <PackFirstPacket.h>
#include <RegistryTestKey.h>

#include <gtest/gtest.h>

#include <set>

using namespace fctest;

namespace {

std::string TitleList()
{
    return writeList({fixture("dvd/VIDEO_TS/VTS_01_1.VOB")});
}

std::vector<std::uint8_t> Pgc1()
{
    return fixtureBytes("pgc1.vob");
}

class TitleMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.load(TitleList()), S_OK);
        f.pin()->SetSettingsKey(key.Path());
        f.source()->ResetStreams();
        f.source()->SetTitle(1);
        f.source()->SetPgc(1);
    }
    MessageCapture messages;
    RegistryTestKey key;
    FilterHandle f;
};

}  // namespace

TEST_F(TitleMode, DeliversExactlyTheCellRangeOfThePgc)
{
    int first = 0, last = 0;
    pgc1Range(&first, &last);
    ASSERT_GT(last, first);
    // Read mode 2 extracts nothing, whatever the tables hold.
    const std::string dir = scratch();
    f.source()->AddAudioStream((dir + "a.ac3").c_str(), 0, 0);
    f.source()->AddAudioStream((dir + "b.mp2").c_str(), 2, 1);
    f.source()->AddSubtitleStream((dir + "s0.sup").c_str(), 0);
    f.source()->SetReadMode(2);
    ASSERT_EQ(f.connectCheck(), S_OK);
    ASSERT_TRUE(f.pin()->TitleMode());
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(f.reader()->Length(&total, &available), S_OK);
    EXPECT_EQ(total, LONGLONG(last - first + 1) * 2048);
    EXPECT_EQ(available, total);
    const std::vector<std::uint8_t> expected = Pgc1();
    ASSERT_EQ(LONGLONG(expected.size()), total);
    EXPECT_TRUE(ReadAligned(f.reader()) == expected);

    // 3000 bytes: one sector and 952 of the next; the next 3000 go on
    // with that sector's other 1096 bytes.
    std::vector<BYTE> a(3000), b(3000);
    ASSERT_EQ(f.reader()->SyncRead(0, 3000, a.data()), S_OK);
    ASSERT_EQ(f.reader()->SyncRead(3000, 3000, b.data()), S_OK);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), expected.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), expected.begin() + 3000));
    // Back to a position inside a sector after that.
    ASSERT_EQ(f.reader()->SyncRead(2050, 100, a.data()), S_OK);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 100, expected.begin() + 2050));
    f.pin()->Inactive();
    for (const char* name : {"a.ac3", "b.mp2", "s0.sup"})
        EXPECT_FALSE(fileExists(dir + name)) << name;
}

TEST_F(TitleMode, TwoAudioEntriesAndSubpicturesAreExtracted)
{
    const std::string dir = scratch();
    f.source()->SetReadMode(1);
    f.source()->AddAudioStream((dir + "a.ac3").c_str(), 0, 0);
    // The table is keyed by stream number: AC-3 0 and MPEG audio 1.
    f.source()->AddAudioStream((dir + "c1.mp2").c_str(), 2, 1);
    f.source()->AddSubtitleStream((dir + "s0.sup").c_str(), 0);
    f.source()->AddSubtitleStream((dir + "s1.sup").c_str(), 1);
    ASSERT_EQ(f.connectCheck(), S_OK);
    const std::vector<std::uint8_t> got = ReadAligned(f.reader());
    EXPECT_TRUE(got == Pgc1()) << "the delivered stream is unchanged";
    f.pin()->Inactive();
    EXPECT_TRUE(fileBytes(dir + "a.ac3") == fixtureBytes("pgc1.ac3"));
    EXPECT_TRUE(fileBytes(dir + "c1.mp2") == fixtureBytes("pgc1.c1.mp2"));
    EXPECT_TRUE(fileBytes(dir + "s0.sup") == fixtureBytes("pgc1.sub0"));
    EXPECT_TRUE(fileBytes(dir + "s1.sup") == fixtureBytes("pgc1.sub1"));
}

TEST_F(TitleMode, ProbeReadsOfASplitterAreNotExtracted)
{
    // A splitter connecting reads the start and windows further on, then
    // plays from the start: each file still equals ffmpeg's stream copy.
    const std::string dir = scratch();
    f.source()->SetReadMode(1);
    f.source()->AddAudioStream((dir + "a.ac3").c_str(), 0, 0);
    f.source()->AddAudioStream((dir + "c1.mp2").c_str(), 2, 1);
    f.source()->AddSubtitleStream((dir + "s1.sup").c_str(), 1);
    ASSERT_EQ(f.connectCheck(), S_OK);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(f.reader()->Length(&total, &available), S_OK);
    const LONG window = 32768;
    ASSERT_GT(total, 4 * window);
    std::vector<BYTE> probe(static_cast<size_t>(window));
    for (LONGLONG at : {LONGLONG(0), total / 2, total / 3, total - window, LONGLONG(4096)})
        ASSERT_EQ(f.reader()->SyncRead(at, window, probe.data()), S_OK) << at;
    EXPECT_TRUE(ReadAligned(f.reader()) == Pgc1());
    f.pin()->Inactive();
    EXPECT_TRUE(fileBytes(dir + "a.ac3") == fixtureBytes("pgc1.ac3"));
    EXPECT_TRUE(fileBytes(dir + "c1.mp2") == fixtureBytes("pgc1.c1.mp2"));
    EXPECT_TRUE(fileBytes(dir + "s1.sup") == fixtureBytes("pgc1.sub1"));
}

TEST_F(TitleMode, SubpictureStreamsAreExtractedByTheirOwnNumbers)
{
    // Streams 1 and 3: each into its file, whatever the number of streams
    // chosen. The sub-picture table outlives a reset of the streams.
    const std::string dir = scratch();
    f.source()->AddSubtitleStream((dir + "s1.sup").c_str(), 1);
    f.source()->AddSubtitleStream((dir + "s3.sup").c_str(), 3);
    f.source()->ResetStreams();
    f.source()->SetTitle(1);
    f.source()->SetPgc(1);
    f.source()->SetReadMode(1);
    f.source()->SetAudioFile((dir + "default.ac3").c_str());
    ASSERT_EQ(f.connectCheck(), S_OK);
    ReadAligned(f.reader());
    f.pin()->Inactive();
    EXPECT_TRUE(fileBytes(dir + "s1.sup") == fixtureBytes("pgc1.sub1"));
    EXPECT_TRUE(fileBytes(dir + "s3.sup") == fixtureBytes("pgc1.sub3"));
    // No audio entry: the default stream into the default file.
    EXPECT_TRUE(fileBytes(dir + "default.ac3") == fixtureBytes("pgc1.ac3"));
}

TEST_F(TitleMode, ASubpictureStreamChosenAloneIsExtractedWhateverItsNumber)
{
    const std::string dir = scratch();
    f.source()->AddSubtitleStream((dir + "s3.sup").c_str(), 3);
    f.source()->SetReadMode(1);
    f.source()->SetAudioFile((dir + "default.ac3").c_str());
    ASSERT_EQ(f.connectCheck(), S_OK);
    ReadAligned(f.reader());
    f.pin()->Inactive();
    EXPECT_TRUE(fileBytes(dir + "s3.sup") == fixtureBytes("pgc1.sub3"));
}

TEST_F(TitleMode, OneMpegAudioEntryLeavesOnlyThatStreamAsTheFirst)
{
    const std::string dir = scratch();
    f.source()->SetReadMode(1);
    f.source()->SetAudioFile((dir + "default.ac3").c_str());
    f.source()->AddAudioStream(nullptr, 2, 1);
    ASSERT_EQ(f.connectCheck(), S_OK);
    const std::vector<std::uint8_t> got = ReadAligned(f.reader());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.size() % 2048, 0u);
    std::set<unsigned> audio;
    std::vector<std::uint8_t> mp2;
    for (size_t at = 0; at + 2048 <= got.size(); at += 2048) {
        qorv::pes::PackFirstPacket p;
        ASSERT_TRUE(qorv::pes::findFirstPacket(got.data() + at, 2048, &p));
        if ((p.streamId & 0xE0) == 0xC0)
            audio.insert(p.streamId);
        if (p.streamId == 0xBD && p.substream >= 0x80 && p.substream <= 0x87)
            audio.insert(p.substream);
        if (p.streamId == 0xC0)
            mp2.insert(mp2.end(), got.begin() + long(at) + p.payload, got.begin() + long(at) + p.end);
    }
    EXPECT_EQ(audio, std::set<unsigned>{0xC0});
    EXPECT_TRUE(mp2 == fixtureBytes("pgc1.c1.mp2"));
    f.pin()->Inactive();
    EXPECT_FALSE(fileExists(dir + "default.ac3"));
}

TEST_F(TitleMode, RegistryReadModeZeroReadsThePlainList)
{
    key.SetDword(HKEY_CURRENT_USER, "DvdReadMode", 0);
    f.source()->SetReadMode(1);
    ASSERT_EQ(f.connectCheck(), S_OK);
    EXPECT_FALSE(f.pin()->TitleMode());
    EXPECT_EQ(f.source()->GetReadMode(), 0);
    LONGLONG total = 0;
    f.reader()->Length(&total, nullptr);
    EXPECT_EQ(total, LONGLONG(fixtureBytes("dvd/VIDEO_TS/VTS_01_1.VOB").size()));
}

TEST_F(TitleMode, RegistryChoosesTheChain)
{
    key.SetText(HKEY_LOCAL_MACHINE, "DvdPgc", "1");
    f.source()->SetPgc(0);
    f.source()->SetReadMode(2);
    ASSERT_EQ(f.connectCheck(), S_OK);
    EXPECT_EQ(f.pin()->Settings().pgc, 1);
    LONGLONG total = 0;
    f.reader()->Length(&total, nullptr);
    EXPECT_EQ(total, LONGLONG(Pgc1().size()));
}

TEST_F(TitleMode, EmptyRangeFallsBackToTheList)
{
    // A title set without VOB files: the title reader's size is 0.
    f.source()->SetTitle(7);
    f.source()->SetReadMode(2);
    ASSERT_EQ(f.connectCheck(), S_OK);
    ASSERT_TRUE(f.pin()->TitleMode());
    LONGLONG total = 0;
    ASSERT_EQ(f.reader()->Length(&total, nullptr), S_OK);
    EXPECT_FALSE(f.pin()->TitleMode());
    EXPECT_EQ(f.source()->GetReadMode(), 0);
    EXPECT_EQ(total, LONGLONG(fixtureBytes("dvd/VIDEO_TS/VTS_01_1.VOB").size()));
}

TEST_F(TitleMode, UnloadableInformationFilesRefuseTheConnection)
{
    FilterHandle g;
    ASSERT_EQ(g.load(writeList({fixture("part_a.vob")}, "noifo.lst")), S_OK);
    g.pin()->SetSettingsKey(key.Path());
    g.source()->SetReadMode(2);
    EXPECT_EQ(g.connectCheck(), E_FAIL);
    EXPECT_FALSE(g.pin()->TitleMode());
    // Without a list there is nothing to set up either.
    FilterHandle empty;
    empty.pin()->SetSettingsKey(key.Path());
    EXPECT_EQ(empty.connectCheck(), E_FAIL);
}
