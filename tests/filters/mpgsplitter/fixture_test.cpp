// Headers, streams and program maps read from ffmpeg-made files, compared
// with what ffprobe says about the same files; and every file cut short or
// damaged at random points must parse without a fault.
#include "MemoryAsyncReader.h"
#include "ProbeReference.h"

#include <MpegStreamParser.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

// Filled by LOAD_FIXTURE, which declares the variable itself and then uses ASSERT macros. Those
// return from the function they stand in, so the macro works only in functions that return void.
struct Fixture {
    std::vector<BYTE> data;
    ProbeReference probe;
};

// Loads a fixture and its ffprobe view, or fails the calling test.
#define LOAD_FIXTURE(var, name)                                                                                        \
    Fixture var;                                                                                                       \
    var.data = LoadFixture(name);                                                                                      \
    ASSERT_FALSE(var.data.empty()) << "missing fixture " << (name) << " in " << FixturePath("");                       \
    ASSERT_TRUE(var.probe.Load(name)) << "missing ffprobe output of " << (name)

// The order of the members matters. hr must get its E_FAIL before the reader's constructor writes
// the real result into it; declared after the reader, it would overwrite that result. The source
// comes first so that it is still alive when the reader is destroyed and lets go of it.
struct ReaderOn {
    explicit ReaderOn(const std::vector<BYTE>& data) : source(data), reader(&source, hr, 2048, false) {}
    MemoryAsyncReader source;
    HRESULT hr = E_FAIL;
    MpegHeaderReader reader;
};

// Maps ffprobe's profile name to the code in the sequence header, where a higher profile has the
// lower number. An unknown name gives -1, which matches no code, so the comparison fails instead
// of passing unnoticed.
int ProfileCode(const std::string& name)
{
    static const std::map<std::string, int> mpeg2 = {
        {"High", 1}, {"Spatially Scalable", 2}, {"SNR Scalable", 3}, {"Main", 4}, {"Simple", 5}};
    const auto it = mpeg2.find(name);
    return it == mpeg2.end() ? -1 : it->second;
}

int AvcProfileCode(const std::string& name)
{
    // Both Baseline names share 66 because the constrained form differs only in a constraint flag,
    // not in the profile number.
    static const std::map<std::string, int> avc = {
        {"Baseline", 66}, {"Constrained Baseline", 66}, {"Main", 77}, {"High", 100}};
    const auto it = avc.find(name);
    return it == avc.end() ? -1 : it->second;
}

// Stays all zero when FactsOf knows no layout for the format type, so the size checks then fail.
// The period is in units of 100 ns.
struct VideoFacts {
    LONG width = 0, height = 0;
    REFERENCE_TIME period = 0;
    double aspect = 0;
    DWORD profile = 0, level = 0;
};

VideoFacts FactsOf(const CMediaType& mt)
{
    VideoFacts f;
    // H.264 types must come in this layout too: ExpectStreamMatches compares their profile and
    // level, and only this branch fills those.
    if (mt.formattype == FORMAT_MPEG2Video) {
        const MPEG2VIDEOINFO* info = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.Format());
        f.width = info->hdr.bmiHeader.biWidth;
        f.height = info->hdr.bmiHeader.biHeight;
        f.period = info->hdr.AvgTimePerFrame;
        f.aspect = static_cast<double>(info->hdr.dwPictAspectRatioX) / info->hdr.dwPictAspectRatioY;
        f.profile = info->dwProfile;
        f.level = info->dwLevel;
    } else if (mt.formattype == FORMAT_MPEGVideo) {
        const MPEG1VIDEOINFO* info = reinterpret_cast<const MPEG1VIDEOINFO*>(mt.Format());
        f.width = info->hdr.bmiHeader.biWidth;
        f.height = info->hdr.bmiHeader.biHeight;
        f.period = info->hdr.AvgTimePerFrame;
        // The MPEG-1 format has no picture aspect, so it is derived from the pixel densities: more
        // pixels per metre downwards than across means wide pixels. With X = 2000, Y = 2200 and
        // 352x240 this gives 1.1 * 352 / 240, about 1.61.
        f.aspect = static_cast<double>(info->hdr.bmiHeader.biYPelsPerMeter) / info->hdr.bmiHeader.biXPelsPerMeter *
                   f.width / f.height;
    }
    return f;
}

// ffprobe's facts of stream `i` against a media type the parser built.
void ExpectStreamMatches(const ProbeReference& probe, int i, const CMediaType& mt)
{
    const std::string type = probe.Stream(i, "codec_type");
    const std::string codec = probe.Stream(i, "codec_name");
    // The ASSERTs below leave only this helper and the caller goes on with its next stream, so the
    // trace is what tells which stream a failure belongs to.
    SCOPED_TRACE("stream " + std::to_string(i) + " " + codec);
    if (type == "video") {
        ASSERT_EQ(mt.majortype, MEDIATYPE_Video);
        const VideoFacts f = FactsOf(mt);
        if (codec == "h264") {
            EXPECT_EQ(mt.subtype, MEDIASUBTYPE_AVC1);
            // ffprobe reports the cropped size, the parser the coded one. A height of 180 becomes
            // (180 + 15) / 16 * 16 = 192, while 320 stays 320.
            EXPECT_EQ(f.width, (probe.StreamInt(i, "width") + 15) / 16 * 16);  // whole macroblocks
            EXPECT_EQ(f.height, (probe.StreamInt(i, "height") + 15) / 16 * 16);
            EXPECT_EQ(static_cast<int>(f.profile), AvcProfileCode(probe.Stream(i, "profile")));
            EXPECT_EQ(f.level, probe.StreamInt(i, "level"));
            // Frame rate and aspect are therefore not compared for H.264.
            return;
        }
        EXPECT_EQ(mt.subtype, codec == "mpeg2video" ? MEDIASUBTYPE_MPEG2_VIDEO : MEDIASUBTYPE_MPEG1Payload);
        EXPECT_EQ(f.width, probe.StreamInt(i, "width"));
        EXPECT_EQ(f.height, probe.StreamInt(i, "height"));
        const double rate = probe.GetRatio("streams.stream." + std::to_string(i) + ".r_frame_rate");
        // Guards the division below. At 25 frames per second the period is 400000, and 1e7 /
        // 400000 gives 25 again.
        ASSERT_GT(f.period, 0);
        EXPECT_NEAR(1e7 / f.period, rate, rate * 0.001);
        const double aspect = probe.GetRatio("streams.stream." + std::to_string(i) + ".display_aspect_ratio");
        EXPECT_NEAR(f.aspect, aspect, aspect * 0.01);
        if (codec == "mpeg2video") {
            EXPECT_EQ(static_cast<int>(f.profile), ProfileCode(probe.Stream(i, "profile")));
            EXPECT_EQ(f.level, probe.StreamInt(i, "level"));
        }
    } else {
        ASSERT_EQ(mt.majortype, MEDIATYPE_Audio);
        ASSERT_GE(mt.FormatLength(), sizeof(WAVEFORMATEX));
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
        EXPECT_EQ(static_cast<long long>(wf->nSamplesPerSec), std::atoll(probe.Stream(i, "sample_rate").c_str()));
        EXPECT_EQ(wf->nChannels, probe.StreamInt(i, "channels"));
        static const std::map<std::string, WORD> tags = {
            {"mp2", 0x50}, {"mp3", 0x55}, {"ac3", 0x2000}, {"dts", 0x2001}, {"aac", 0xFF}};
        // Must come before tags.at(), which throws for a codec that isn't in the table.
        ASSERT_EQ(tags.count(codec), 1u);
        EXPECT_EQ(wf->wFormatTag, tags.at(codec));
        // A rate that ffprobe doesn't know is not a number, so atoll gives 0 and the check is
        // skipped. The factor 8LL makes the product 64 bits wide, so a large byte rate can't wrap.
        const long long bitRate = std::atoll(probe.Stream(i, "bit_rate").c_str());
        if (bitRate > 0 && codec != "aac") {
            EXPECT_EQ(wf->nAvgBytesPerSec * 8LL, bitRate);
        }
        if (codec == "aac") {
            // WAVEFORMATEX takes 18 bytes, so this is the first byte behind it, and its top five
            // bits are the object type: 0x12 >> 3 is 2. For a profile other than LC the expected
            // value is -1, which no BYTE equals, so only LC passes.
            const BYTE objectType = mt.Format()[18] >> 3;  // AudioSpecificConfig
            EXPECT_EQ(objectType, probe.Stream(i, "profile") == "LC" ? 2 : -1);
        }
    }
}

}  // namespace

TEST(FfmpegFixtures, ElementaryStreamHeadersMatchFfprobe)
{
    const char* files[] = {"video_mpeg2.m2v",  "video_mpeg1.m1v", "video_h264.h264", "audio_layer2.mp2",
                           "audio_layer3.mp3", "audio.ac3",       "audio.dts",       "audio.aac"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        LOAD_FIXTURE(f, name);
        ReaderOn in(f.data);
        ASSERT_EQ(in.hr, S_OK);
        const int limit = static_cast<int>(std::min<size_t>(f.data.size(), 65536));
        // ffprobe's codec name, not the file name, picks the header reader. A codec without a
        // branch leaves ok false and fails at the ASSERT below.
        const std::string codec = f.probe.Stream(0, "codec_name");
        CMediaType mt;
        bool ok = false;
        if (codec == "mpeg2video" || codec == "mpeg1video") {
            SequenceHeader h;
            ok = in.reader.ReadSequenceHeader(h, limit, &mt);
        } else if (codec == "h264") {
            AvcHeader h;
            ok = in.reader.ReadAvcHeader(h, limit, &mt);
        } else if (codec == "mp2" || codec == "mp3") {
            MpegAudioHeader h;
            ok = in.reader.ReadMpegAudioHeader(h, limit, false, &mt);
        } else if (codec == "ac3") {
            Ac3Header h;
            ok = in.reader.ReadAc3Header(h, limit, &mt);
        } else if (codec == "dts") {
            DtsHeader h;
            ok = in.reader.ReadDtsHeader(h, limit, &mt);
        } else if (codec == "aac") {
            AacHeader h;
            ok = in.reader.ReadAacHeader(h, limit, &mt);
        }
        ASSERT_TRUE(ok) << codec;
        ExpectStreamMatches(f.probe, 0, mt);
    }
}

namespace {

// The track number a stream of ffprobe's list has in the parser.
DWORD ExpectedTrack(const ProbeReference& probe, int i, bool transport)
{
    // A transport stream's id is its PID and is used as it is. In a program stream 0x1E0 is a
    // start code and becomes 0xE000, while an id below 0x100 is a substream of private stream 1:
    // 0x80 becomes 0xBD80.
    const long long id = probe.StreamInt(i, "id");
    if (transport)
        return static_cast<DWORD>(id);
    return id >= 0x100 ? static_cast<DWORD>((id & 0xFF) << 8) : static_cast<DWORD>(0xBD00 | id);
}

// Every entry of the parser's lists by track number, without the empty
// sub-picture entry.
std::map<DWORD, std::pair<MpegStreamKind, MpegStreamEntry>> Entries(MpegStreamParser& parser)
{
    // Two entries with the same track number would collapse into one here, and the caller's
    // comparison of the counts then shows the loss.
    std::map<DWORD, std::pair<MpegStreamKind, MpegStreamEntry>> out;
    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        const MpegStreamKind kind = static_cast<MpegStreamKind>(k);
        MpegStreamEntry e;
        for (size_t i = 0; parser.GetStream(kind, i, e); ++i)
            if (StreamTrackId(e))
                out[StreamTrackId(e)] = {kind, e};
    }
    return out;
}

}  // namespace

TEST(FfmpegFixtures, StreamListsProgramsAndDurationMatchFfprobe)
{
    struct Case {
        const char* name;
        MpegContainerType type;
        int packetLength;
    } cases[] = {
        {"mpeg1_system.mpg", MpegContainerType::ProgramStream, 0},
        {"mpeg2_program.mpg", MpegContainerType::ProgramStream, 0},
        {"mpeg2_two_audio.mpg", MpegContainerType::ProgramStream, 0},
        {"transport_188.ts", MpegContainerType::TransportStream, 188},
        {"transport_192.m2ts", MpegContainerType::TransportStream, 192},
        {"transport_h264.ts", MpegContainerType::TransportStream, 188},
        {"transport_two_programs.ts", MpegContainerType::TransportStream, 188},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOAD_FIXTURE(f, c.name);
        MemoryAsyncReader source(f.data);
        HRESULT hr = E_FAIL;
        MpegStreamParser parser(&source, hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(parser.GetContainerType(), c.type);
        // Zero marks the program streams, which have no fixed packet length to check.
        if (c.packetLength) {
            EXPECT_EQ(parser.GetTransportPacketLength(), c.packetLength);
        }
        const bool transport = c.type == MpegContainerType::TransportStream;

        const auto entries = Entries(parser);
        const int count = f.probe.StreamCount();
        // Equal counts here, together with the lookup of each ffprobe stream below, rule out
        // streams that the parser found but ffprobe didn't.
        EXPECT_EQ(entries.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const DWORD track = ExpectedTrack(f.probe, i, transport);
            const auto it = entries.find(track);
            ASSERT_NE(it, entries.end()) << "track " << std::hex << track;
            const bool video = f.probe.Stream(i, "codec_type") == "video";
            EXPECT_EQ(it->second.first, video ? MpegStreamKind::Video : MpegStreamKind::Audio);
            if (transport) {
                EXPECT_EQ(it->second.second.pid, track);
            }
            ExpectStreamMatches(f.probe, i, it->second.second.mt);
        }
        // With video there is the empty sub-picture entry first.
        MpegStreamEntry first;
        ASSERT_TRUE(parser.GetStream(MpegStreamKind::Subpicture, 0, first));
        EXPECT_EQ(StreamTrackId(first), 0u);

        // Programs: keyed by map PID, with the number and the PIDs in order.
        std::map<WORD, MpegProgram> programs;
        parser.ForEachProgram([&](WORD pid, const MpegProgram& p) { programs[pid] = p; });
        EXPECT_EQ(programs.size(), static_cast<size_t>(f.probe.ProgramCount()));
        for (int p = 0; p < f.probe.ProgramCount(); ++p) {
            const WORD pmt = static_cast<WORD>(std::atoi(f.probe.Program(p, "pmt_pid").c_str()));
            // Without this check programs[pmt] would quietly insert an empty program for a missing
            // PID, and the failures below would mislead.
            ASSERT_EQ(programs.count(pmt), 1u) << pmt;
            EXPECT_EQ(programs[pmt].number, std::atoi(f.probe.Program(p, "program_num").c_str()));
            const int n = std::atoi(f.probe.Program(p, "nb_streams").c_str());
            // Goes through all 16 slots, not just the used ones: those from n on must be 0, so a
            // leftover PID fails.
            for (int s = 0; s < 16; ++s) {
                const long long id = s < n ? f.probe.GetInt("programs.program." + std::to_string(p) +
                                                            ".streams.stream." + std::to_string(s) + ".id")
                                           : 0;
                EXPECT_EQ(programs[pmt].pids[s], id) << "program " << p << " slot " << s;
            }
        }

        // Duration from the byte rate, as the filter will derive it.
        ASSERT_GT(parser.GetByteRate(), 0);
        // Bytes divided by bytes per second give seconds: 1000000 at 250000 is 4. The rate is an
        // estimate, so a reference of 10 s accepts 9.7 to 10.3.
        const double duration = static_cast<double>(parser.GetLength()) / parser.GetByteRate();
        const double reference = std::atof(f.probe.Get("format.duration").c_str());
        EXPECT_NEAR(duration, reference, reference * 0.03);
    }
}

TEST(FfmpegFixtures, DamagedAndTruncatedInputsParseWithoutFault)
{
    const char* files[] = {"mpeg1_system.mpg",          "mpeg2_program.mpg", "transport_188.ts", "transport_192.m2ts",
                           "transport_two_programs.ts", "transport_h264.ts", "video_h264.h264",  "audio.aac"};
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced. The
    // seeks below draw from the same generator once per track found, so a parser change that finds
    // more or fewer tracks also changes the damage of all later variants.
    std::mt19937 random(20);
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> data = LoadFixture(name);
        ASSERT_FALSE(data.empty());
        for (int variant = 0; variant < 16; ++variant) {
            // The cut length runs from 0 to one byte less than the whole file, so an empty input
            // can occur. That is why the overwriting loop below tests for empty before it takes a
            // remainder by the size.
            std::vector<BYTE> damaged(data.begin(), data.begin() + random() % data.size());
            if (variant % 2)  // every other variant also gets random bytes in random places
                for (int i = 0; i < 200 && !damaged.empty(); ++i)
                    damaged[random() % damaged.size()] = static_cast<BYTE>(random());
            MemoryAsyncReader source(damaged);
            HRESULT hr = E_FAIL;
            MpegStreamParser parser(&source, hr);
            EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
            if (hr == S_OK) {
                // What the demultiplexer and a seek would do next.
                std::set<DWORD> tracks;
                for (const auto& e : Entries(parser))
                    tracks.insert(e.first);
                for (DWORD track : tracks) {
                    // The + 1 lets the seek also land exactly at the end of the input.
                    parser.Seek(static_cast<LONGLONG>(random() % (damaged.size() + 1)));
                    parser.FindNextTimestamp(track);
                }
                parser.Seek(0);
                // The cap of 300 steps is needed because damaged data may keep the position from
                // advancing; a failed packet header also uses up a step.
                for (int i = 0; i < 300 && parser.GetLength() - parser.GetPosition() > 0; ++i) {
                    TransportPacketHeader h;
                    BYTE code;
                    if (parser.GetContainerType() == MpegContainerType::TransportStream) {
                        if (!parser.ReadTransportPacketHeader(h, true))
                            continue;
                        // Reading the tables may move the position, so the payload start is kept
                        // for IdentifyStream, which has to begin at the same byte.
                        const LONGLONG payload = parser.GetPosition();
                        if (h.payloadUnitStart)
                            parser.ParseProgramTables(h);
                        parser.Seek(payload);
                        parser.IdentifyStream(h.pid, 0, h.payloadBytes);
                        // Goes on from the header's own idea of the next packet, wherever
                        // IdentifyStream stopped.
                        parser.Seek(h.nextPacketPos);
                    } else if (parser.NextStartCode(code, 65536)) {
                        PesHeader pes;
                        if (parser.ReadPesHeader(pes, code))
                            parser.IdentifyStream(0, code, pes.length);
                    }
                }
            }
            // The header readers on their own, at the damaged start.
            MemoryAsyncReader raw(damaged);
            MpegHeaderReader reader(&raw, hr, 2048, false);
            // Can be 0, as an empty input gets this far too; the readers must then find nothing
            // and return.
            const int limit = static_cast<int>(damaged.size());
            SequenceHeader sh;
            AvcHeader avc;
            AacHeader aac;
            CMediaType mt;
            reader.ReadSequenceHeader(sh, limit, &mt);
            // A header reader leaves the position where its search ended, so each of them needs
            // its own return to the start.
            reader.Seek(0);
            reader.ReadAvcHeader(avc, limit, &mt);
            reader.Seek(0);
            reader.ReadAacHeader(aac, limit, &mt);
            // The parser is still in scope and holds the one reference, whether or not its
            // construction succeeded. A higher count would mean a leaked reference.
            EXPECT_EQ(source.References(), 1);
        }
    }
}
