/*
 * Checks the order, layout and clock values of the packs that PackScheduler builds from its
 * streams. Most tests add ScriptedStream objects, whose packet sizes, times and stamps are set by
 * hand, so the expected packs can be worked out exactly; the last uses real video and audio
 * streams. runScheduler() pulls packs until the scheduler ends and joins them, and parsePacks()
 * takes the result apart again. Pack 0 is the navigation pack, so the first scripted packet is
 * found in pack 1.
 */
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "AudioStream.h"
#include "PackScheduler.h"
#include "VideoStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qorv;
using namespace mpegdvdtest;

namespace {

// Pulls every pack as the multiplexer does; each must serialise to 2048 bytes.
std::vector<u8> runScheduler(PackScheduler& s, int maxPacks = 100000)
{
    // The buffer is handed over before the first nextPack() and has to live until the last one, so
    // it belongs to this function.
    std::vector<u8> work(0x10005, 0);
    s.setWorkBuffer(work.data(), int(work.size()));
    std::vector<u8> out;
    std::vector<u8> buffer(10000);
    // The limit turns a scheduler that does not end into a test failure instead of an endless
    // loop.
    for (int i = 0; i < maxPacks; ++i) {
        prs::Pack pack;
        if (!s.nextPack(pack)) {
            // The pack must come back without packets at the end, or data left in it would be lost
            // unseen.
            EXPECT_TRUE(pack.packets().empty());
            return out;
        }
        const int n = pack.read(buffer.data(), int(buffer.size()));
        EXPECT_EQ(2048, n) << "pack " << i;
        // A wrong size ends the run at once, because the tests find pack i at byte i * 2048.
        if (n != 2048)
            return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    ADD_FAILURE() << "the scheduler did not end";
    return out;
}

// Builds a script with times 200 apart: three sizes get the times 200, 400 and 600. A test changes
// single times or stamps afterwards.
std::vector<ScriptedStream::Item> items(std::initializer_list<int> sizes)
{
    std::vector<ScriptedStream::Item> v;
    unsigned t = 0;
    for (int size : sizes) {
        ScriptedStream::Item it;
        it.size = size;
        it.time = t += 200;
        v.push_back(it);
    }
    return v;
}

// Counts the places where the pattern occurs. Writing i + n on the left keeps the unsigned
// arithmetic right when the data is shorter than the pattern, where a subtraction would wrap
// round.
int count(const std::vector<u8>& bytes, const u8* pattern, size_t n)
{
    int c = 0;
    for (size_t i = 0; i + n <= bytes.size(); ++i)
        c += std::memcmp(bytes.data() + i, pattern, n) == 0;
    return c;
}

}  // namespace

TEST(PackScheduler, FirstPackIsTheNavigationPackByteForByte)
{
    // A first packet with a time stamp holds the SCR at 0.
    std::vector<ScriptedStream::Item> script = items({2034});
    script[0].dts = 20145;
    PackScheduler s;
    s.addStream(new ScriptedStream(script, 'A', 1000000));
    const std::vector<u8> vob = runScheduler(s);
    // The one scripted packet fills a pack, and the navigation pack before it makes two. The
    // comparisons below rely on this size.
    ASSERT_EQ(2u * 2048, vob.size());

    static const u8 kHeaders[38] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
                                    0xF8, 0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,
                                    0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    std::vector<u8> want(2048, 0);
    std::memcpy(want.data(), kHeaders, sizeof kHeaders);
    static const u8 kPci[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    static const u8 kDsi[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    std::memcpy(want.data() + 38, kPci, 7);
    std::memcpy(want.data() + 1024, kDsi, 7);
    // Steps of 4 from 1265 write 42 groups of 3F FF FF FF, the last one at bytes 1429 to 1432.
    // Bytes not set here or copied in above stay zero.
    for (int at = 1265; at <= 1432; at += 4) {
        want[size_t(at)] = 0x3F;
        want[size_t(at) + 1] = want[size_t(at) + 2] = want[size_t(at) + 3] = 0xFF;
    }
    EXPECT_TRUE(std::equal(want.begin(), want.end(), vob.begin()));
    // Names the first differing byte and stops there, since the comparison above only tells that
    // the packs differ.
    for (size_t i = 0; i < 2048; ++i)
        if (vob[i] != want[i]) {
            ADD_FAILURE() << "navigation pack differs first at byte " << i;
            break;
        }
}

TEST(PackScheduler, PacketSizesGiveNoStuffingHeaderStuffingOrPadding)
{
    struct Case {
        int size;
        int stuffing;       // 0xFF bytes in the packet's header
        int paddingLength;  // -1: no padding packet
    };
    // A pack has 2048 - 14 = 2034 bytes for packets. Up to 6 free bytes become header stuffing,
    // because a padding packet needs 6 bytes for its own header. From 7 on a padding packet is
    // used: 2027 leaves 7, so 6 + 1, and 100 leaves 1934, so 6 + 1928.
    static const Case kCases[] = {{2034, 0, -1}, {2033, 1, -1}, {2030, 4, -1}, {2028, 6, -1},
                                  {2027, 0, 1},  {2000, 0, 28}, {100, 0, 1928}};
    // Each call of items() starts its times anew, so all these packets have the time 200. With a
    // single stream they still come out in script order.
    std::vector<ScriptedStream::Item> script;
    for (const Case& c : kCases)
        script.push_back(items({c.size})[0]);
    PackScheduler s;
    s.addStream(new ScriptedStream(script, 'A', 1000000));
    const std::vector<u8> vob = runScheduler(s);
    const std::vector<PackInfo> packs = parsePacks(vob);
    ASSERT_EQ(1 + std::size(kCases), packs.size());
    EXPECT_TRUE(packs[0].nav && packs[0].systemHeader);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        const PackInfo& p = packs[i + 1];
        SCOPED_TRACE("packet of " + std::to_string(c.size) + " bytes");
        EXPECT_EQ("", p.error);
        EXPECT_FALSE(p.systemHeader);
        ASSERT_GE(p.packets.size(), 1u);
        EXPECT_EQ(0xE0, p.packets[0].streamId);
        EXPECT_EQ(c.size + c.stuffing, p.packets[0].length);
        EXPECT_EQ(c.stuffing, p.packets[0].stuffing);
        // Without time stamps the packet header takes 9 bytes: 6 for start code and length, 3 for
        // the flags and the header length. Stuffing lengthens the header and leaves the payload as
        // it was.
        EXPECT_EQ(c.size - 9, p.packets[0].payloadLength);
        if (c.paddingLength < 0) {
            EXPECT_EQ(1u, p.packets.size());
        } else {
            // The parsed length counts the 6 header bytes of the padding packet as well. Case i
            // lies in pack i + 1, which ends at (i + 2) * 2048, so the padding bytes are counted
            // back from there.
            ASSERT_EQ(2u, p.packets.size());
            EXPECT_EQ(0xBE, p.packets[1].streamId);
            EXPECT_EQ(c.paddingLength + 6, p.packets[1].length);
            for (int k = 0; k < c.paddingLength; ++k)
                ASSERT_EQ(0xFF, vob[(i + 2) * 2048 - size_t(c.paddingLength) + size_t(k)]);
        }
    }
}

TEST(PackScheduler, EqualTimesGoToTheStreamAddedFirstAndEarlierTimesGoFirst)
{
    PackScheduler s;
    std::vector<ScriptedStream::Item> a = items({1000, 1000, 1000});
    std::vector<ScriptedStream::Item> b = items({1000, 1000});
    b[0].time = 100;  // before everything of the first stream
    b[1].time = 200;  // the time of the first stream's first packet
    s.addStream(new ScriptedStream(a, 'A', 1000000));
    s.addStream(new ScriptedStream(b, 'B', 1000000));
    const std::vector<u8> vob = runScheduler(s);
    const std::vector<PackInfo> packs = parsePacks(vob);
    std::string order;
    // The payload of a scripted stream begins with its letter, so one byte per pack tells which
    // stream was chosen. Starting at 1 skips the navigation pack.
    for (size_t i = 1; i < packs.size(); ++i)
        order += char(vob[i * 2048 + size_t(packs[i].packets[0].payloadAt)]);
    // B at 100, then A and B at 200 (A first), A at 400 and 600.
    EXPECT_EQ("BABAA", order);
}

TEST(PackScheduler, NewTimeStampHoldsTheScrForOnePackThenMovesItUp)
{
    std::vector<ScriptedStream::Item> script = items({2034, 2034, 2034, 2034, 2034});
    // This is the third packet, and it travels in packs[3] because the navigation pack takes index
    // 0.
    script[2].dts = 900000;
    PackScheduler s;
    s.addStream(new ScriptedStream(script, 'A', 8000000));
    const std::vector<PackInfo> packs = parsePacks(runScheduler(s));
    ASSERT_EQ(6u, packs.size());
    // Pack time at 8 Mbit/s: 16384 bits = 55296 SCR units.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(55296 * (i + 1), packs[size_t(i)].scr);
    // The stamped packet was fetched for pack 3: its SCR holds still, the
    // next one is at least 12500 ticks before the time stamp.
    EXPECT_TRUE(packs[3].packets[0].dts);
    // In numbers, packs 2 and 3 both have 3 x 55296 = 165888. Pack 4 then jumps to 887500 x 300 =
    // 266250000, and pack 5 goes on from there by the normal step.
    EXPECT_EQ(packs[2].scr, packs[3].scr);
    EXPECT_EQ((900000 - 12500) * 300LL, packs[4].scr);
    EXPECT_EQ(packs[4].scr + 55296, packs[5].scr);
    // The field counts in units of 50 bytes per second: 25200 x 50 x 8 = 10.08 Mbit/s. It is the
    // same in each pack although the stream itself runs at 8 Mbit/s.
    for (const PackInfo& p : packs)
        EXPECT_EQ(25200u, p.muxRate);
}

TEST(PackScheduler, StreamsWithoutBitRateAreTimedAtTheMuxRate)
{
    PackScheduler s;
    s.addStream(new ScriptedStream(items({2034, 2034, 2034}), 'A', 0));
    const std::vector<PackInfo> packs = parsePacks(runScheduler(s));
    ASSERT_EQ(4u, packs.size());
    // 16384 bits at 10.08 Mbit/s.
    const long long step = (long long)(16384.0 / 10080000.0 * 27000000.0);
    // The step of 43885.71 is cut to 43885, and the same whole number must be added for each pack,
    // so the fraction may not build up into an extra unit.
    for (size_t i = 1; i < packs.size(); ++i)
        EXPECT_EQ(packs[i - 1].scr + step, packs[i].scr);
}

TEST(PackScheduler, NoStreamsGiveNoPack)
{
    PackScheduler s;
    // Without a stream not even the navigation pack is produced.
    EXPECT_TRUE(runScheduler(s).empty());
}

TEST(PackScheduler, NavigationPackBeforeEveryGroupOfPicturesAlsoAfterTheAudioEnded)
{
    const std::vector<u8> video = loadFixture("video.m2v");
    std::vector<u8> audio = loadFixture("audio.mp2");
    // The cut takes no account of audio frames, and still the check at the end wants all the
    // remaining bytes back.
    audio.resize(audio.size() / 5);  // the audio ends early
    PackScheduler s;
    s.addStream(new pes::VideoStream(ownedInput(video), 0, 20145, 0, nullptr, nullptr));
    s.addStream(new pes::AudioStream(ownedInput(audio), 0, 20145));
    const std::vector<u8> vob = runScheduler(s);
    const std::vector<PackInfo> packs = parsePacks(vob);

    static const u8 kGop[4] = {0, 0, 1, 0xB8};
    // Counting start codes in the source gives the expected number of navigation packs
    // independently of the scheduler.
    const int gops = count(video, kGop, 4);
    ASSERT_GT(gops, 3);
    int navs = 0;
    for (size_t i = 0; i < packs.size(); ++i) {
        ASSERT_EQ("", packs[i].error) << "pack " << i;
        if (!packs[i].nav)
            continue;
        ++navs;
        EXPECT_TRUE(packs[i].systemHeader);
        if (i == 0)
            continue;
        // The next video packet starts the group of pictures, with its stamps.
        for (size_t k = i + 1; k < packs.size(); ++k) {
            // Audio packs may lie between the navigation pack and its video, so they are passed
            // over until the first video packet is reached.
            const PesInfo& p = packs[k].packets[0];
            if (p.streamId != 0xE0)
                continue;
            EXPECT_TRUE(p.pts && p.dts && p.pstd) << "pack " << k;
            break;
        }
    }
    // The first navigation pack comes before the first group of pictures,
    // and every other one before the next.
    EXPECT_EQ(gops, navs);
    const auto streams = collectStreams(vob, packs);
    EXPECT_TRUE(streams.at(0xE0) == video);
    EXPECT_TRUE(streams.at(0xC0) == audio);
}
