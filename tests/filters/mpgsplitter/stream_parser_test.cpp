// Container detection, stream identification, time stamps and program
// tables of the stream parser, on small synthetic streams.
#include "MemoryAsyncReader.h"
#include "MpegTestStreams.h"

#include <MpegStreamParser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace mpegtest;

namespace {

// Builds small program, PES, transport and PVA streams in memory, runs the stream parser over them
// and compares container type, stream lists, time stamps, byte rate and program tables. The parser
// detects and scans within its constructor, so many tests only assemble bytes, check hr and read
// the results. Others go on to move the reader with Seek and then identify a stream, read a packet
// header or search for a time stamp; these calls work from the current position, so the Seek has
// to come first. Stamps go in as 90 kHz ticks and come out in 100 ns units: 90000 becomes
// 10000000.
constexpr REFERENCE_TIME kSecond = 10000000;

// The parser keeps working on the source by address, so the two live and die together: members are
// built in order of declaration and destroyed in reverse, which puts the source first and last.
struct ParserOver {
    explicit ParserOver(std::vector<BYTE> bytes) : source(std::move(bytes)), parser(&source, hr) {}
    MemoryAsyncReader source;
    // Must stay above parser. The parser's constructor writes its result here; declared below it,
    // this initialiser would run afterwards and turn every result into E_FAIL.
    HRESULT hr = E_FAIL;
    MpegStreamParser parser;
};

// The parts are joined without gaps, so the size of everything in front of a part is its offset.
// Several tests compute positions that way.
std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The rate counts units of 50 bytes per second: 25200 * 50 = 1260000 bytes per second, the pack
// rate that the byte rate tests expect.
std::vector<BYTE> Pack()
{
    return PackHeader2(0, 0, 25200);
}

// The head is a list of int so that hex and character literals can be mixed without narrowing
// errors; each value is cut to a byte.
std::vector<BYTE> Payload(std::initializer_list<int> head, const std::vector<BYTE>& tail = {})
{
    std::vector<BYTE> p;
    for (int b : head)
        p.push_back(static_cast<BYTE>(b));
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}

// Walks by index until GetStream refuses one. The order is kept, so comparing the result with a
// vector also checks the sorting of the list.
std::vector<DWORD> Tracks(MpegStreamParser& parser, MpegStreamKind kind)
{
    std::vector<DWORD> tracks;
    MpegStreamEntry e;
    for (size_t i = 0; parser.GetStream(kind, i, e); ++i)
        tracks.push_back(StreamTrackId(e));
    return tracks;
}

const std::vector<BYTE> kVideo = Mpeg2SequenceStart();
// The leading bytes FF A0 00 01 are the four-byte form of a private stream header, and their last
// part gives the track A001 instead of one that starts with BD.
const std::vector<BYTE> kSsAudio =
    Payload({0xFF, 0xA0, 0x00, 0x01, 'S', 'S', 'h', 'd', 0, 0, 0,   16,  1,   0,   0, 0, 0x80, 0xBB,
             0,    0,    2,    0,    0,   0,   0,   0,   0, 0, 'S', 'S', 'b', 'd', 0, 0, 0,    0});

}  // namespace

TEST(StreamParser, IdentifiesTheStreamsOfAProgramStream)
{
    const std::vector<BYTE> head =
        Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xC1, Mp2Frame(), 91000), Pes2(0xC0, Mp2Frame(), 92000),
             Pes2(0xBD, Payload({0x80, 1, 0, 1}, Ac3Frame()), 93000),
             Pes2(0xBD, Payload({0xA0, 1, 0, 4, 0x01, 0x81, 0x80, 0, 0, 0, 0}), 93500),
             Pes2(0xBD, Payload({0x21, 0, 0x10, 0, 0, 0}), 94000), Pack(), Pes2(0xBD, kSsAudio, 94500)});
    // The last packet holds only zeros and identifies nothing, but its stamp still counts as the
    // end of the stream.
    const std::vector<BYTE> data = Cat({head, Pes2(0xE0, std::vector<BYTE>(40, 0), 180000)});
    ParserOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    EXPECT_EQ(in.parser.GetContainerType(), MpegContainerType::ProgramStream);
    // Measured over one second between the first and the last stamp; far
    // below the pack rate, so it replaces that.
    const LONGLONG firstStampEnd = static_cast<LONGLONG>(Pack().size()) + 14;
    // The 14 bytes are the start code (4), the length (2), the flags and header length (3) and the
    // stamp (5). The stamps 90000 and 180000 are exactly one second apart, so the distance between
    // the two ends is the byte rate itself.
    const LONGLONG lastStampEnd = static_cast<LONGLONG>(head.size()) + 14;
    EXPECT_EQ(in.parser.GetByteRate(), lastStampEnd - firstStampEnd);
    EXPECT_EQ(in.parser.GetFirstTimestamp(), 10000000);
    EXPECT_EQ(in.parser.GetLastTimestamp(), 20000000);
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Video), (std::vector<DWORD>{0xE000}));
    // A track of a program stream is the PES id in the high byte and the sub-id in the low one, BD
    // and 80 giving BD80. The result is sorted by that number: C100 comes after C000 although its
    // packet came first.
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Audio), (std::vector<DWORD>{0xA001, 0xBD80, 0xBDA0, 0xC000, 0xC100}));
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Subpicture), (std::vector<DWORD>{0, 0xBD21}));
    // The scan in the constructor must leave the reader back at the start.
    EXPECT_EQ(in.parser.GetPosition(), 0);

    MpegStreamEntry e;
    ASSERT_TRUE(in.parser.GetStream(MpegStreamKind::Audio, 1, e));
    EXPECT_EQ(e.mt.subtype, MEDIASUBTYPE_DOLBY_AC3);
    EXPECT_EQ(e.pesId, 0xBD);
    EXPECT_EQ(e.subId, 0x80);
    ASSERT_TRUE(in.parser.GetStream(MpegStreamKind::Audio, 0, e));
    EXPECT_EQ(e.pid, 0xA001);  // keyed by the four-byte form
    EXPECT_EQ(e.mt.subtype, FourCCSubtype(0xF521));
    ASSERT_TRUE(in.parser.GetStream(MpegStreamKind::Subpicture, 0, e));
    EXPECT_EQ(e.mt.subtype, MEDIASUBTYPE_DVD_SUBPICTURE);
    EXPECT_FALSE(in.parser.GetStream(MpegStreamKind::Subpicture, 2, e));
}

TEST(StreamParser, PrivateStreamFormsAndWhatTheyConsume)
{
    // Raw payloads behind a small program stream; IdentifyStream is called
    // at each of them as the demultiplexer would.
    const std::vector<BYTE> base =
        Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xBD, Payload({0x80, 1, 0, 1}, Ac3Frame()), 91000),
             Pes2(0xBD, Payload({0xA0, 1, 0, 4, 0x01, 0x81, 0x80, 0, 0}), 91500),
             Pes2(0xBD, Payload({0x20, 0, 0}), 92000), Pes2(0xE0, {0, 0}, 180000)});
    struct Case {
        std::vector<BYTE> payload;
        DWORD track;
        LONGLONG consumed;  // -1: not checked
        MpegStreamKind kind;
        bool listed;  // in its list afterwards
    };
    std::vector<BYTE> ff90Ac3 = Payload({0xFF, 0x90, 0x00, 0x02}, Ac3Frame());
    // The order of the cases matters. Track 9002 is first offered bytes without an audio frame and
    // must not be listed, then offered an AC-3 frame and listed; the other way round, the first
    // case would find it there already. The consumed bytes are the header in front of the data:
    // four for 80, one for 20, seven for A0, and none for bare AC-3, whose 0B 77 belongs to the
    // frame.
    const Case cases[] = {
        {Payload({0x80, 0, 0, 0, 0}), 0xBD80, 4, MpegStreamKind::Audio, true},     // known: no probe
        {Payload({0x0B, 0x77, 0, 0, 0}), 0xBD80, 0, MpegStreamKind::Audio, true},  // bare AC-3
        {Payload({0x20, 0, 0, 0, 0}), 0xBD20, 1, MpegStreamKind::Subpicture, true},
        {Payload({0xA0, 0, 0, 0, 0x03, 0x03, 0}), 0xBDA0, 7, MpegStreamKind::Audio, true},  // probed first
        {Payload({0xFF, 0x90, 0x00, 0x02, 0x12, 0x34, 0, 0}), 0x9002, -1, MpegStreamKind::Audio, false},
        {ff90Ac3, 0x9002, -1, MpegStreamKind::Audio, true},
        {Payload({0xFF, 0x90, 0x00, 0x00, 0x00, 0x00, 0, 0}), 0x9000, -1, MpegStreamKind::Subpicture, true},
        {Payload({0x45, 0x00, 0x00, 0x00}), 0xBD00, 0, MpegStreamKind::Audio, false},  // no form at all
    };
    std::vector<BYTE> data = base;
    std::vector<LONGLONG> offsets;
    for (const Case& c : cases) {
        offsets.push_back(static_cast<LONGLONG>(data.size()));
        data.insert(data.end(), c.payload.begin(), c.payload.end());
    }
    // Zeros behind the last payload keep a probe there from running into the end of the data.
    data.resize(data.size() + 16, 0);
    ParserOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // IdentifyStream moves the reader past the header it recognises, so each case has to be
        // positioned afresh.
        in.parser.Seek(offsets[i]);
        // The track is returned even when the payload is not recognised; whether the stream was
        // also added shows only in the list, checked below.
        EXPECT_EQ(in.parser.IdentifyStream(0, 0xBD, static_cast<int>(c.payload.size())), c.track) << i;
        if (c.consumed >= 0) {
            EXPECT_EQ(in.parser.GetPosition() - offsets[i], c.consumed) << i;
        }
        const std::vector<DWORD> list = Tracks(in.parser, c.kind);
        EXPECT_EQ(std::find(list.begin(), list.end(), c.track) != list.end(), c.listed) << i;
    }
}

namespace {

std::vector<BYTE> TsPes(int pid, int streamId, const std::vector<BYTE>& payload, long long pts, int cc = 0)
{
    return TsPacket(pid, true, Pes2(streamId, payload, pts), cc);
}

// The PIDs count up from 0x100, so 20 streams reach 0x113, more than the 16 that a program entry
// holds.
std::vector<Elementary> ManyStreams(int count)
{
    std::vector<Elementary> s;
    for (int i = 0; i < count; ++i)
        s.push_back({2, 0x100 + i});
    return s;
}

// Tests address these packets by number, at multiples of 188: packet 2 is the first video packet
// and packet 4 the continuation of PID 0x100. Inserting a packet before those shifts the positions
// the tests seek to.
std::vector<BYTE> TransportBase()
{
    return Cat({TsPacket(0, true, Pat({{1, 0x1000}})), TsPacket(0x1000, true, Pmt(1, ManyStreams(20))),
                TsPes(0x101, 0xE0, kVideo, 90000), TsPes(0x100, 0xBD, Ac3Frame(), 99000),
                TsPacket(0x100, false, std::vector<BYTE>(184, 0x00), 1),
                TsPes(0x101, 0xC0, Mp2Frame(), 135000, 1),             // the video PID, now audio
                TsPes(0x102, 0xE0, std::vector<BYTE>(20, 0), 144000),  // nothing to recognise yet
                TsPes(0x102, 0xE0, kVideo, 180000, 1)});
}

// The key is the PID of the program map, not the program number, because one program can have two
// entries after its map has moved.
std::map<WORD, MpegProgram> Programs(MpegStreamParser& parser)
{
    std::map<WORD, MpegProgram> out;
    parser.ForEachProgram([&](WORD pid, const MpegProgram& p) { out[pid] = p; });
    return out;
}

}  // namespace

TEST(StreamParser, TransportStreamStreamsAndProgramMap)
{
    ParserOver in(TransportBase());
    ASSERT_EQ(in.hr, S_OK);
    EXPECT_EQ(in.parser.GetContainerType(), MpegContainerType::TransportStream);
    // PID 0x101 stays video although a later packet carries audio, since the first identification
    // holds. PID 0x102 is listed thanks to its second packet, the first having nothing to
    // recognise.
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Video), (std::vector<DWORD>{0x101, 0x102}));
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Audio), (std::vector<DWORD>{0x100}));
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Subpicture), (std::vector<DWORD>{0}));

    // A continuation packet of PID 0x100 is attributed through the PID map.
    in.parser.Seek(4 * 188);
    TransportPacketHeader h;
    // With false there is no search for a sync byte: a packet has to start exactly at the position
    // set above.
    ASSERT_TRUE(in.parser.ReadTransportPacketHeader(h, false));
    EXPECT_FALSE(h.payloadUnitStart);
    EXPECT_EQ(in.parser.IdentifyStream(h.pid, 0, h.payloadBytes), 0x100u);

    const auto programs = Programs(in.parser);
    ASSERT_EQ(programs.size(), 1u);
    const MpegProgram& p = programs.at(0x1000);
    EXPECT_EQ(p.number, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.pids[i], 0x100 + i);  // 16 of the 20 streams
    MpegProgram found;
    // 0x10F is the sixteenth PID and the last one kept. 0x110 is in the map too, but as the
    // seventeenth it has no slot, so the lookup below fails.
    EXPECT_TRUE(in.parser.FindProgramOfPid(0x10F, found));
    EXPECT_EQ(found.number, 1);
    EXPECT_FALSE(in.parser.FindProgramOfPid(0x110, found));
}

// A packet whose transport header marks it scrambled is skipped by the
// scan and the time-stamp search as the demultiplexer skips it: its PID
// is no stream and its stamp no time.
TEST(StreamParser, TransportScrambledPacketsAreSkippedByEveryWalk)
{
    std::vector<BYTE> scrambled = TsPes(0x103, 0xC0, Mp2Frame(), 170000);
    // Sets the upper of the two scrambling bits in the fourth header byte; the mask 0x3F further
    // down clears both.
    scrambled[3] |= 0x80;
    ParserOver in(Cat({TransportBase(), scrambled}));
    ASSERT_EQ(in.hr, S_OK);
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Audio), (std::vector<DWORD>{0x100}));
    in.parser.Seek(0);
    EXPECT_EQ(in.parser.FindNextTimestamp(0x103), -1);
    scrambled[3] &= 0x3F;
    ParserOver clear(Cat({TransportBase(), scrambled}));
    EXPECT_EQ(Tracks(clear.parser, MpegStreamKind::Audio), (std::vector<DWORD>{0x100, 0x103}))
        << "the same packet in the clear";
}

TEST(StreamParser, ProgramAssociationChanges)
{
    const std::vector<BYTE> two = Cat({TransportBase(), TsPacket(0, true, Pat({{1, 0x1000}, {2, 0x1001}})),
                                       TsPacket(0x1001, true, Pmt(2, {{3, 0x200}}))});
    {
        ParserOver in(two);
        ASSERT_EQ(in.hr, S_OK);
        const auto programs = Programs(in.parser);
        ASSERT_EQ(programs.size(), 2u);
        EXPECT_EQ(programs.at(0x1001).pids[0], 0x200);
        // This overload returns a pointer into the parser's own table, so it may be used only
        // while ProgramLock is held. The overload with an output argument fills a copy and needs
        // no lock from the caller.
        const MpegProgram* of = nullptr;
        {
            CComCritSecLock<CComAutoCriticalSection> lock(in.parser.ProgramLock());
            of = in.parser.FindProgramOfPid(0x200);
            ASSERT_NE(of, nullptr);
            EXPECT_EQ(of->number, 2);
        }
    }
    {
        // Program 2 moves to a new map PID: a second entry, the old one kept.
        ParserOver in(Cat({two, TsPacket(0, true, Pat({{1, 0x1000}, {2, 0x1002}}))}));
        const auto programs = Programs(in.parser);
        ASSERT_EQ(programs.size(), 3u);
        EXPECT_EQ(programs.at(0x1002).number, 2);
        // No map has arrived on the new PID yet, so the entry has its number but no streams.
        EXPECT_EQ(programs.at(0x1002).pids[0], 0);
        EXPECT_EQ(programs.at(0x1001).pids[0], 0x200);
    }
    {
        // Program 2 is no longer listed: both its entries go; a network PID is passed over.
        ParserOver in(Cat({two, TsPacket(0, true, Pat({{1, 0x1000}, {2, 0x1002}})),
                           TsPacket(0, true, Pat({{0, 0x10}, {1, 0x1000}}))}));
        const auto programs = Programs(in.parser);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(programs.count(0x1000), 1u);
    }
}

TEST(StreamParser, TransportDetection)
{
    // 1660 is not a multiple of 188, so the packets behind this header are not aligned to the
    // start of the input and have to be searched for.
    std::vector<BYTE> recorder(1660, 0x00);
    recorder[0] = 'T';
    recorder[1] = 'F';
    recorder[2] = 'r';
    recorder[3] = 'c';
    ParserOver withHeader(Cat({recorder, TransportBase()}));
    EXPECT_EQ(withHeader.hr, S_OK);
    EXPECT_EQ(withHeader.parser.GetContainerType(), MpegContainerType::TransportStream);

    // Three packets and then garbage are not enough.
    const std::vector<BYTE> base = TransportBase();
    std::vector<BYTE> three(base.begin(), base.begin() + 3 * 188);
    // The filler contains neither the sync byte 0x47 nor a start code, so no other container can
    // match in place of the transport stream.
    three.resize(three.size() + 4000, 0x5A);
    ParserOver short3(three);
    EXPECT_EQ(short3.hr, E_FAIL);
}

TEST(StreamParser, ProgramStreamDetectionWindow)
{
    // An end code is a valid start code but no pack, so it keeps the search alive without settling
    // the container.
    auto endCode = [] { return std::vector<BYTE>{0, 0, 1, 0xB9}; };
    // Pads with AA, which cannot form a start code, up to pos and then appends. Nothing is
    // overwritten: if the data is already longer than pos, the new bytes land at its end, so
    // positions must be given in rising order.
    auto at = [](std::vector<BYTE>& data, size_t pos, const std::vector<BYTE>& what) {
        if (data.size() < pos)
            data.resize(pos, 0xAA);
        data.insert(data.end(), what.begin(), what.end());
    };
    const std::vector<BYTE> stream = Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xE0, {0}, 180000)});
    {
        std::vector<BYTE> data;  // two start codes, then the pack behind 65536
        // Start codes at 30000 and 60000 lie inside the first 65536 bytes, and that is enough for
        // the pack at 70000 to be found. The last block but one has the pack at the same place and
        // nothing before it, and fails.
        at(data, 30000, endCode());
        at(data, 60000, endCode());
        at(data, 70000, stream);
        ParserOver in(data);
        EXPECT_EQ(in.hr, S_OK);
        EXPECT_EQ(in.parser.GetContainerType(), MpegContainerType::ProgramStream);
    }
    {
        std::vector<BYTE> data;  // six start codes, the last behind 65536: detection gives up
        for (size_t pos : {10000, 20000, 30000, 40000, 60000, 66000})
            at(data, pos, endCode());
        at(data, 70000, stream);
        ParserOver in(data);
        EXPECT_EQ(in.hr, E_FAIL);
    }
    {
        std::vector<BYTE> data(70000, 0xAA);  // no start code in the first 65536 bytes
        data.insert(data.end(), stream.begin(), stream.end());
        ParserOver in(data);
        EXPECT_EQ(in.hr, E_FAIL);
    }
    {
        // PES packets without packs.
        ParserOver in(Cat({Pes2(0xE0, kVideo, 90000), Pes2(0xC0, Mp2Frame(), 95000), Pes2(0xE0, kVideo, 180000)}));
        EXPECT_EQ(in.hr, S_OK);
        EXPECT_EQ(in.parser.GetContainerType(), MpegContainerType::PesStream);
    }
}

TEST(StreamParser, PvaStreamsAreKeyedByTheirStreamNumber)
{
    ParserOver in(PvaVideoAudio(3));
    ASSERT_EQ(in.hr, S_OK);
    EXPECT_EQ(in.parser.GetContainerType(), MpegContainerType::PvaStream);
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Video), std::vector<DWORD>{1});
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Audio), std::vector<DWORD>{2});
    EXPECT_EQ(Tracks(in.parser, MpegStreamKind::Subpicture), std::vector<DWORD>{0});
    EXPECT_EQ(in.parser.GetFirstTimestamp(), kSecond);
    EXPECT_EQ(in.parser.GetLastTimestamp(), 3 * kSecond);
}

TEST(StreamParser, TimeStampsDecideWhetherTheInputIsUsable)
{
    struct Case {
        std::vector<long long> stamps;
        HRESULT hr;
        // In the usable case the first time is that of the first stamp, 900000 or 10 s, although
        // 891000 is lower; the last is the highest stamp, 6300000 or 70 s, and not the final
        // 2700000. The other cases have no stamp above the first, hence no duration, and the input
        // is refused.
        LONGLONG first, last;
    } cases[] = {
        {{900000, 891000, 1800000, 6300000, 2700000}, S_OK, 100000000, 700000000},  // B-frame stamps below the first
        {{900000}, E_FAIL, 0, 0},
        {{900000, 900000, 900000}, E_FAIL, 0, 0},
        {{900000, 800000}, E_FAIL, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> data = Pack();
        for (long long pts : c.stamps) {
            const std::vector<BYTE> pes = Pes2(0xE0, kVideo, pts);
            data.insert(data.end(), pes.begin(), pes.end());
        }
        ParserOver in(data);
        EXPECT_EQ(in.hr, c.hr);
        if (c.hr != S_OK)
            continue;
        EXPECT_EQ(in.parser.GetFirstTimestamp(), c.first);
        EXPECT_EQ(in.parser.GetLastTimestamp(), c.last);
    }
}

TEST(StreamParser, ScrambledInputIsRejected)
{
    // The last argument of the middle packet sets its PES scrambling field. One such packet
    // between clear ones is enough to refuse the input, while a packet scrambled at transport
    // level is merely skipped.
    ParserOver in(
        Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xE0, {1, 2, 3}, 100000, 1), Pes2(0xE0, kVideo, 180000)}));
    EXPECT_EQ(in.hr, E_FAIL);
}

TEST(StreamParser, EmptySubpictureEntryOnlyWithVideo)
{
    // Without video the list stays empty, whereas the streams with video above have an entry with
    // track 0 at its head.
    ParserOver audio(Cat({Pack(), Pes2(0xC0, Mp2Frame(), 90000), Pes2(0xC0, Mp2Frame(), 180000)}));
    ASSERT_EQ(audio.hr, S_OK);
    EXPECT_EQ(audio.parser.GetStreamCount(MpegStreamKind::Subpicture), 0u);
    EXPECT_EQ(audio.parser.GetStreamCount(MpegStreamKind::Audio), 1u);
}

TEST(ByteRate, MeasuredRateAgainstThePackRate)
{
    // The first argument is the pack rate, the second the measured one. The pack rate survives
    // only where the measurement is higher both by ratio and by distance: 1500000 fails on both
    // counts, while 150000 is 1.5 times the pack rate but just 50000 above it and is taken.
    EXPECT_EQ(ChooseByteRate(1260000, 1300000), 1300000);  // ratio below 1.1
    EXPECT_EQ(ChooseByteRate(1260000, 1500000), 1260000);  // 1.19 and 240000 apart
    EXPECT_EQ(ChooseByteRate(1260000, 600000), 600000);
    EXPECT_EQ(ChooseByteRate(100000, 150000), 150000);  // less than 51200 apart
    EXPECT_EQ(ChooseByteRate(0, 777), 777);
}

// Two stamps one 90 kHz tick apart with 35000 bytes between them measure
// about 3.2 GB/s, more than the 32-bit rate holds: that is no rate, and the
// input keeps the one it had (none without packs, the pack rate with them).
TEST(ByteRate, AMeasurementTooLargeForTheRateIsNotTaken)
{
    // The gap packet has no stamp of its own, so the whole 35000 bytes fall between the two
    // stamps: 35000 * 90000 is 3150000000, above the 2147483647 that a LONG can hold.
    const std::vector<BYTE> gap(35000, 0x11);
    const std::vector<BYTE> body = Cat({Pes2(0xE0, kVideo, 90000), Pes2(0xE0, gap), Pes2(0xE0, kVideo, 90001)});
    struct Case {
        bool packs;
        LONG rate;
    } cases[] = {{false, 0}, {true, 1260000}};
    for (const Case& c : cases) {
        ParserOver in(c.packs ? Cat({Pack(), body}) : body);
        ASSERT_EQ(in.hr, S_OK) << c.packs;
        EXPECT_EQ(in.parser.GetByteRate(), c.rate) << c.packs;
    }
}

TEST(StreamParser, FindNextTimestampPerTrack)
{
    const std::vector<BYTE> data = Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xE0, {0, 0}, 99000),
                                        Pes2(0xC0, Mp2Frame(), 108000), Pes2(0xE0, kVideo, 180000)});
    ParserOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    // A stamp takes five bytes whatever its value, so sizes worked out with a stamp of 0 match the
    // packets in the data.
    const LONGLONG audioPes =
        static_cast<LONGLONG>(Pack().size() + Pes2(0xE0, kVideo, 0).size() + Pes2(0xE0, {0, 0}, 0).size());
    // Times are relative to the first stamp: 108000 - 90000 is 18000 ticks, or 0.2 s, which gives
    // 2000000. The video packets in between are passed over.
    EXPECT_EQ(in.parser.FindNextTimestamp(0xC000), 2000000);  // 1.2 s after the first stamp
    EXPECT_EQ(in.parser.GetPosition(), audioPes);
    EXPECT_EQ(in.parser.FindNextTimestamp(0xC000), 2000000);  // found again from its start code
    // Four bytes further on, the start code of the audio packet is behind the reader, so the
    // search goes on to the video packet stamped 180000, one second after the first.
    in.parser.Seek(audioPes + 4);
    EXPECT_EQ(in.parser.FindNextTimestamp(0xE000), 10000000);
    // A track that does not occur gives -1, which cannot be mistaken for the valid time 0.
    EXPECT_EQ(in.parser.FindNextTimestamp(0xEE00), -1);
}

// PVA too: the stamp of the track asked for, not of the next packet, and
// the reader at the start of the packet that carried it.
TEST(StreamParser, FindNextTimestampPerTrackInPva)
{
    const std::vector<BYTE> video = PvaPacket(1, true, 90000, Mpeg2SequenceStart());
    const std::vector<BYTE> audio = PvaPacket(2, false, 0, Pes2(0xC0, Mp2Frame(), 360000));
    ParserOver in(Cat({video, audio, PvaPacket(1, true, 180000, Mpeg2SequenceStart()), audio}));
    ASSERT_EQ(in.hr, S_OK);
    in.parser.Seek(0);
    // The audio stamp sits in the PES header inside the PVA packet: 360000 - 90000 is 270000
    // ticks, or 3 s. Taking the video packet at the reader's position would have given 0.
    EXPECT_EQ(in.parser.FindNextTimestamp(2), 30000000);
    EXPECT_EQ(in.parser.GetPosition(), static_cast<LONGLONG>(video.size()));
    // One byte into the audio packet its start no longer matches, so the search has to find the
    // next packet by itself.
    in.parser.Seek(static_cast<LONGLONG>(video.size()) + 1);
    EXPECT_EQ(in.parser.FindNextTimestamp(1), 10000000);
    EXPECT_EQ(in.parser.GetPosition(), static_cast<LONGLONG>(video.size() + audio.size()));
}

TEST(StreamParser, AGrowingInputIsRescannedWhenComplete)
{
    std::vector<BYTE> padding(65000, 0xFF);
    const std::vector<BYTE> first = Cat({Pack(), Pes2(0xE0, kVideo, 90000), Pes2(0xC0, Mp2Frame(), 90000),
                                         Pes2(0xBE, padding), Pes2(0xBE, padding), Pes2(0xE0, kVideo, 270000)});
    const std::vector<BYTE> data = Cat({first, Pes2(0xC1, Mp2Frame(), 360000), Pes2(0xE0, kVideo, 450000)});
    MemoryAsyncReader source(data);
    // Only the first part is available for now. The stream C1 and the stamp 450000 lie behind it
    // and must stay unknown until Complete.
    source.SetGrowing(static_cast<LONGLONG>(first.size()));
    HRESULT hr = E_FAIL;
    MpegStreamParser parser(&source, hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(parser.IsStreaming());
    EXPECT_EQ(Tracks(parser, MpegStreamKind::Audio), (std::vector<DWORD>{0xC000}));
    EXPECT_EQ(parser.GetLastTimestamp(), 30000000);

    // The pack start code is 00 00 01 BA, so this read takes the upper half of BA and leaves the
    // reader in the middle of a byte. The next eight bits are the A and the 4 that opens the
    // MPEG-2 pack header; the rescan must therefore restore the bit position as well as the byte
    // position.
    parser.Seek(3);
    EXPECT_EQ(parser.ReadBits(4), 0xBu);  // 0xBA
    source.Complete();
    EXPECT_EQ(parser.ReadBits(8), 0xA4u);  // the rescan runs inside this read, which goes on unharmed
    EXPECT_TRUE(parser.IsRandomAccess());
    EXPECT_EQ(Tracks(parser, MpegStreamKind::Audio), (std::vector<DWORD>{0xC000, 0xC100}));
    EXPECT_EQ(parser.GetLastTimestamp(), 50000000);
}

TEST(StreamParser, ALargeInputIsSampledNotReadThrough)
{
    // 24 MB of program stream: a pack and a 64 KB video packet 25 times a
    // second, the pack headers telling that rate.
    std::vector<BYTE> data;
    const std::vector<BYTE> filler(65000, 0x00);
    // Bytes per pack and packet, times 25 per second, divided by the 50 byte unit of the pack
    // header.
    const unsigned muxRate = static_cast<unsigned>((Pack().size() + Pes2(0xE0, filler, 0).size()) * 25 / 50);
    long long pts = 90000;
    while (data.size() < 24u * 1024 * 1024) {
        const std::vector<BYTE> pack = PackHeader2(0, 0, muxRate);
        // Only the first packet has the sequence header that identifies the video; the samples
        // taken further on supply stamps alone.
        const std::vector<BYTE> pes = Pes2(0xE0, data.empty() ? Cat({kVideo, filler}) : filler, pts);
        data.insert(data.end(), pack.begin(), pack.end());
        data.insert(data.end(), pes.begin(), pes.end());
        pts += 3600;
    }
    ParserOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    const LONGLONG length = in.source.Size();
    // The slack lets a read start behind a sampled window when a packet of about 65000 bytes,
    // begun inside it, is followed to its end.
    const LONGLONG mb5 = 5242880, kb128 = 131072, slack = 70000;
    const LONGLONG ranges[][2] = {{0, mb5},
                                  {mb5, mb5 + kb128},
                                  {length * 2 / 5, length * 2 / 5 + kb128},
                                  {length * 3 / 5, length * 3 / 5 + kb128},
                                  {length * 4 / 5, length * 4 / 5 + kb128},
                                  {length - kb128, length}};
    LONGLONG total = 0;
    for (const auto& r : in.source.Reads()) {
        total += r.length;
        bool inside = false;
        for (const auto& range : ranges)
            inside |= r.position >= range[0] && r.position < range[1] + slack;
        EXPECT_TRUE(inside) << "read at " << r.position;
    }
    // Being within the ranges is not enough, as a range could be read repeatedly. The total must
    // stay below 5898240 bytes, less than a quarter of the input.
    EXPECT_LT(total, mb5 + 5 * kb128);
    // The duration the filter derives from the byte rate.
    const double seconds = static_cast<double>(length) / in.parser.GetByteRate();
    // After the loop pts is one step of 3600 past the last packet, so the difference covers the
    // duration of every packet including the last.
    const double expected = static_cast<double>(pts - 90000) / 90000;
    EXPECT_NEAR(seconds, expected, expected * 0.01);
}

TEST(StreamParser, StreamListsCanBeReadWhileStreamsAreAdded)
{
    const std::vector<BYTE> data = TransportBase();
    ParserOver in(data);
    ASSERT_EQ(in.hr, S_OK);
    const size_t before = in.parser.GetStreamCount(MpegStreamKind::Video);
    // The payload of the first video packet, whose sequence header makes
    // every new PID a new video stream.
    in.parser.Seek(2 * 188);
    TransportPacketHeader h;
    ASSERT_TRUE(in.parser.ReadTransportPacketHeader(h, false));
    // Reading the header has left the reader at the payload, and this position is reused for every
    // stream added below.
    const LONGLONG payload = in.parser.GetPosition();

    std::atomic<bool> done(false);
    std::atomic<int> walks(0);
    std::thread reader([&] {
        MpegStreamEntry e;
        while (!done) {
            for (size_t i = 0; in.parser.GetStream(MpegStreamKind::Video, i, e); ++i) {
            }
            // GetStream copies one entry per call, but Streams exposes the list itself, so walking
            // it needs StreamLock for the whole walk.
            CComCritSecLock<CComAutoCriticalSection> lock(in.parser.StreamLock());
            DWORD last = 0;
            const auto& list = in.parser.Streams(MpegStreamKind::Video);
            for (POSITION pos = list.GetHeadPosition(); pos;) {
                const DWORD track = StreamTrackId(list.GetNext(pos));
                EXPECT_GT(track, last);  // always whole and in order
                last = track;
            }
            ++walks;
        }
    });
    // Waits for one complete walk, so that the reader thread is known to be running before the
    // first stream is added.
    while (walks == 0)
        Sleep(1);  // the reader walks while streams are added
    for (int i = 0; i < 400; ++i) {
        in.parser.Seek(payload);
        // 7919 and 4000 have no common factor, so the 400 PIDs are all different, and they come in
        // scattered order: 0x1200, then 3919 above it, then 3838. New entries therefore land in
        // the middle of the sorted list and not just at its end, which is what the reader's order
        // check is exposed to.
        in.parser.IdentifyStream(static_cast<WORD>(0x1200 + (i * 7919) % 4000), 0xE0, h.payloadBytes);
    }
    done = true;
    reader.join();
    EXPECT_EQ(in.parser.GetStreamCount(MpegStreamKind::Video), before + 400);
}
