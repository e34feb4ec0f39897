// The VOB demultiplexer on packs made here and fed in pieces that cut
// through packs: what each chosen stream's file receives (AC-3 without its
// private header, sub-pictures without the sub-stream id, MPEG audio), the
// packs it leaves alone, timing files, refused types and a failing write.
#include <VobDemux.h>

#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qorv;

namespace {

using Bytes = std::vector<u8>;

// A 2048-byte pack: MPEG-2 pack header, then one PES packet with a PTS
// whose payload is `head` followed by `body`, then a padding packet.
Bytes Pack(unsigned id, const Bytes& head, const std::string& body)
{
    Bytes p = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    Bytes payload = head;
    payload.insert(payload.end(), body.begin(), body.end());
    const unsigned length = 3 + 5 + unsigned(payload.size());
    const Bytes pes = {0, 0, 1, u8(id), u8(length >> 8), u8(length), 0x81, 0x80, 5, 0x21, 0, 1, 0, 1};
    p.insert(p.end(), pes.begin(), pes.end());
    p.insert(p.end(), payload.begin(), payload.end());
    const unsigned pad = 2048 - unsigned(p.size()) - 6;
    const Bytes padding = {0, 0, 1, 0xBE, u8(pad >> 8), u8(pad)};
    p.insert(p.end(), padding.begin(), padding.end());
    p.resize(2048, 0xFF);
    return p;
}

std::string Folder()
{
    const std::string dir = mvxtest::fixtureDir() + "vobdemux_scratch";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
}

std::string Text(const std::string& path)
{
    return mvxtest::readWholeText(path);
}

std::vector<std::string> g_log;
int Log(int, const char* text)
{
    g_log.push_back(text);
    return 0;
}

}  // namespace

TEST(VobDemux, ChosenStreamsGoToTheirFilesWhateverThePieces)
{
    Bytes stream;
    auto add = [&stream](const Bytes& pack) { stream.insert(stream.end(), pack.begin(), pack.end()); };
    add(Pack(0xBB, {}, "system header of a navigation pack"));
    add(Pack(0xC0, {}, "mpa0-1 "));
    add(Pack(0xBD, {0x80, 1, 0, 1}, "ac3-0-1 "));
    add(Pack(0xBD, {0x81, 1, 0, 1}, "ac3-1 "));
    add(Pack(0xBD, {0x21}, "spu1-1 "));
    add(Pack(0xC1, {}, "mpa1 "));
    add(Pack(0xE0, {}, "video"));
    add(Pack(0xBD, {0x80, 1, 0, 1}, "ac3-0-2"));
    add(Pack(0xC0, {}, "mpa0-2"));
    add(Pack(0xBD, {0x21}, "spu1-2"));
    Bytes tail = Pack(0xC0, {}, "never complete");
    stream.insert(stream.end(), tail.begin(), tail.begin() + 1000);

    const std::string base = Folder();
    for (int piece : {1, 777, 2048, 5000}) {
        SCOPED_TRACE(piece);
        VobDemux demux;
        ASSERT_EQ(demux.addAudio(base + "a.ac3", 0, 0, false), 0);
        ASSERT_EQ(demux.addAudio(base + "a.mp2", 2, 0, true), 0);
        ASSERT_EQ(demux.addSubpicture(base + "s1.sup", 1, false), 0);
        EXPECT_EQ(demux.addAudio(base + "a.lpcm", 1, 0, false), 1);
        for (size_t at = 0; at < stream.size(); at += size_t(piece))
            demux.write(stream.data() + at, int(std::min(stream.size() - at, size_t(piece))));
        EXPECT_EQ(demux.close(), 0);
        EXPECT_EQ(demux.outputCount(), 0);
        EXPECT_EQ(Text(base + "a.ac3"), "ac3-0-1 ac3-0-2");
        EXPECT_EQ(Text(base + "a.mp2"), "mpa0-1 mpa0-2");
        EXPECT_EQ(Text(base + "s1.sup"), "spu1-1 spu1-2");
        EXPECT_EQ(Text(base + "a.mp2.timing"), "0 0\n7 0\n");
        EXPECT_FALSE(mvxtest::readWholeFile(base + "a.ac3.timing").size());
    }
}

TEST(VobDemux, FailedWriteIsLoggedAndReportedByClose)
{
    g_log.clear();
    VobDemux demux(Log);
    // Writes to the full device fail with "disk full".
    ASSERT_EQ(demux.addAudio("Z:\\dev\\full", 2, 0, false), 0);
    const Bytes pack = Pack(0xC0, {}, "audio");
    EXPECT_EQ(demux.write(pack.data(), int(pack.size())), 0);
    EXPECT_EQ(demux.write(pack.data(), int(pack.size())), 0);
    EXPECT_EQ(demux.close(), 1);
    ASSERT_EQ(g_log.size(), 1u) << "once per output";
    EXPECT_NE(g_log[0].find("Z:\\dev\\full"), std::string::npos);
    // An output that cannot be created is refused at once.
    EXPECT_EQ(demux.addSubpicture("Z:\\no\\such\\folder\\s.sup", 0, false), 1);
    EXPECT_EQ(demux.outputCount(), 0);
}
