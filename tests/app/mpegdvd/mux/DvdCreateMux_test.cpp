/*
 * Runs the DVD multiplexing calls on small fixture files and reads the VOBs they write back as
 * packs and elementary streams. A Vob object parses one file; the tests assert clean() first and
 * then compare whole streams with the inputs, because at() throws when a stream is absent. Stream
 * keys are 0xE0 for video, 0xC0 for MPEG audio, 0x180 for AC-3 and 0x120 for the sub-picture. The
 * two calls report differently: dvdcreate_multiplexFiles returns 0 on success,
 * dvdcreate_multiplexFile returns the number of packs and 0 on failure.
 */
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "BlackStill.h"
#include "DvdCreateMux.h"
#include "FileUtil.h"

#include <gtest/gtest.h>

using namespace qorv;
using namespace mpegdvdtest;

namespace {

// The fields are initialised in the order of their declaration: packs is parsed from bytes, and
// streams is collected from both. Reordering them would read a field that is not built yet.
struct Vob {
    std::vector<u8> bytes;
    std::vector<PackInfo> packs;
    std::map<int, std::vector<u8>> streams;
    explicit Vob(const std::string& name)
        : bytes(mvxtest::readWholeFile(name)), packs(parsePacks(bytes)), streams(collectStreams(bytes, packs))
    {}
    // True when no pack has a parse error and the file opens with a navigation pack. The empty
    // test stands before packs[0], so an empty file gives false instead of a read outside the
    // vector.
    bool clean() const
    {
        for (const PackInfo& p : packs)
            if (!p.error.empty())
                return false;
        return !packs.empty() && packs[0].nav;
    }
    // Walks the packets in file order and returns the first time stamp of one stream, in 90 kHz
    // ticks. Packets without a PTS are passed over; -1 means that the stream has no stamp or is
    // absent.
    long long firstPts(int key) const
    {
        for (const PackInfo& p : packs)
            for (const PesInfo& pes : p.packets)
                if (streamKey(pes) == key && pes.pts)
                    return pes.ptsTicks;
        return -1;
    }
};

}  // namespace

TEST(DvdCreateMux, MultiplexFilesWritesTheMenusAndTitlesAndListsThem)
{
    TempDir dir("create");
    DvdAuthorParams params;
    params.workFolder = dir.file("work");
    params.log = &LogCapture::fn;
    DvdTrack menu0 = makeTrack(2, fixture("video.m2v"), {makeStream(1, fixture("audio.mp2"))});
    menu0.buttons = {makeButton(100, 100, 300, 160, 0x80), makeButton(100, 200, 300, 260, 0x80)};
    // This menu has neither audio nor buttons, so its sub-picture can come from nothing but the
    // file pushed below.
    DvdTrack menu1 = makeTrack(2, fixture("video.m2v"));
    DvdSubpicture pgm;
    pgm.file = fixture("small.pgm");
    menu1.subpictures.push_back(pgm);
    params.menuTracks = {menu0, menu1};
    // The middle title is a VOB already and is expected in the list under its own path. The third
    // one still becomes track2.vob, because the number is the index of the track and not a count
    // of the files written.
    params.titleTracks = {makeTrack(2, fixture("video.m2v"), {makeStream(1, fixture("audio.mp2"))}),
                          makeTrack(3, fixture("program.vob")),
                          makeTrack(2, fixture("video.m2v"), {makeStream(3, fixture("audio.ac3"))})};
    DvdVobList vobs;
    // An entry made before the call shows that titles are appended and the list is not cleared.
    vobs.titleVobs.push_back("kept.vob");
    LogCapture capture;
    ASSERT_EQ(0, dvdcreate_multiplexFiles(&params, &vobs));

    const std::string work = params.workFolder;
    EXPECT_EQ(work + "/video_ts.vob", vobs.vmgMenuVob);
    EXPECT_EQ((std::vector<std::string>{work + "/menu0.vob", work + "/menu1.vob"}), vobs.menuVobs);
    EXPECT_EQ(
        (std::vector<std::string>{"kept.vob", work + "/track0.vob", fixture("program.vob"), work + "/track2.vob"}),
        vobs.titleVobs);
    EXPECT_EQ(2, LogCapture::find("creating menu"));
    EXPECT_EQ(2, LogCapture::find("creating movie"));

    const Vob vmg(vobs.vmgMenuVob);
    ASSERT_TRUE(vmg.clean());
    // No track is given for the video manager menu; its whole video stream is the black still
    // picture.
    EXPECT_TRUE(vmg.streams.at(0xE0) == std::vector<u8>(blackStill(), blackStill() + kBlackStillSize));

    // The first menu: video, audio and the sub-picture painted from its buttons.
    const Vob m0(vobs.menuVobs[0]);
    ASSERT_TRUE(m0.clean());
    EXPECT_TRUE(m0.streams.at(0xE0) == loadFixture("video.m2v"));
    EXPECT_TRUE(m0.streams.at(0xC0) == loadFixture("audio.mp2"));
    // 23745 is 20145 + 3600: the sub-picture starts 3600 ticks, or 40 ms, after 20145, the start
    // of an undelayed stream in the delay test below.
    EXPECT_EQ(23745, m0.firstPts(0x120));
    const std::vector<u8>& unit = m0.streams.at(0x120);
    std::vector<u8> codes;
    ASSERT_TRUE(decodeUnit(unit.data(), int(unit.size()), 720, 480, codes));
    // Row y1 is painted but column x1 is not: y0 100 with y1 160 gives 61 rows, x0 100 with x1 300
    // gives 200 columns. Painted pixels have code 2, the rest stay 0.
    std::vector<u8> want(720 * 480, 0);
    for (const DvdMenuButton& b : menu0.buttons)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x)
                want[size_t(y) * 720 + size_t(x)] = 2;
    EXPECT_TRUE(codes == want);

    // The second menu's sub-picture comes from its PGM (64 x 32, grey 128).
    const Vob m1(vobs.menuVobs[1]);
    ASSERT_TRUE(m1.clean());
    const std::vector<u8>& pgmUnit = m1.streams.at(0x120);
    // codes is used again, so the decoder has to leave exactly 64 x 32 = 2048 entries and none of
    // the 345600 from the first menu.
    ASSERT_TRUE(decodeUnit(pgmUnit.data(), int(pgmUnit.size()), 64, 32, codes));
    EXPECT_EQ(std::vector<u8>(64 * 32, 2), codes);
    EXPECT_EQ(0u, m1.streams.count(0xC0));

    const Vob t0(work + "/track0.vob"), t2(work + "/track2.vob");
    ASSERT_TRUE(t0.clean() && t2.clean());
    EXPECT_TRUE(t0.streams.at(0xE0) == loadFixture("video.m2v"));
    EXPECT_TRUE(t0.streams.at(0xC0) == loadFixture("audio.mp2"));
    EXPECT_TRUE(t2.streams.at(0x180) == loadFixture("audio.ac3"));
}

TEST(DvdCreateMux, MenuWithoutButtonsGetsNoSubpictureStream)
{
    TempDir dir("create4");
    DvdAuthorParams params;
    params.workFolder = dir.file("work");
    params.menuTracks = {makeTrack(2, fixture("video.m2v"))};
    DvdVobList vobs;
    ASSERT_EQ(0, dvdcreate_multiplexFiles(&params, &vobs));
    ASSERT_EQ(1u, vobs.menuVobs.size());
    EXPECT_TRUE(vobs.titleVobs.empty());
    const Vob menu(vobs.menuVobs[0]);
    ASSERT_TRUE(menu.clean());
    // One stream in total and one under 0xE0 together prove that nothing but video was written.
    EXPECT_EQ(1u, menu.streams.size());
    EXPECT_EQ(1u, menu.streams.count(0xE0));
}

TEST(DvdCreateMux, MultiplexFilesStopsAtTheFirstConfigurationError)
{
    TempDir dir("create1");
    struct Case {
        const char* name;
        std::vector<DvdTrack> menus, titles;
        std::string message;
    };
    const std::string missingMenu = dir.file("no_menu.m2v"), missingTitle = dir.file("no_title.m2v");
    // In the second case both files are missing and the menu is the one reported, so menus are
    // checked before titles. In the third the menu and the first title are good, yet the single
    // log line shows that not even "creating menu" was reached: the tracks are checked before the
    // first VOB is made.
    const Case kCases[] = {
        {"equal files",
         {},
         {makeTrack(2, fixture("video.m2v"), {makeStream(1, fixture("video.m2v"))})},
         "Config error. Video and Audio Files are equal."},
        {"menu and title missing",
         {makeTrack(2, missingMenu)},
         {makeTrack(2, missingTitle)},
         "Menu File \"" + missingMenu + "\" was not found."},
        {"title missing",
         {makeTrack(2, fixture("video.m2v"))},
         {makeTrack(2, fixture("video.m2v")), makeTrack(2, missingTitle)},
         "Video File \"" + missingTitle + "\" was not found."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DvdAuthorParams params;
        // The first letters give work_e, work_m and work_t. A new case needs another first letter
        // to get a folder of its own.
        params.workFolder = dir.file(std::string("work_") + c.name[0]);
        params.log = &LogCapture::fn;
        params.menuTracks = c.menus;
        params.titleTracks = c.titles;
        DvdVobList vobs;
        // A new capture has to start with an empty list, or the count of one below would include
        // the line of the case before.
        LogCapture capture;
        EXPECT_EQ(1, dvdcreate_multiplexFiles(&params, &vobs));
        ASSERT_EQ(1u, LogCapture::lines().size());
        EXPECT_EQ(0, LogCapture::lines()[0].first);
        EXPECT_EQ(c.message, LogCapture::lines()[0].second);
        EXPECT_TRUE(vobs.vmgMenuVob.empty() && vobs.menuVobs.empty() && vobs.titleVobs.empty());
    }
}

TEST(DvdCreateMux, MultiplexFileCopiesRemultiplexesAndDelays)
{
    TempDir dir("create2");
    LogCapture capture;

    // Type 4: a finished VOB copied byte for byte.
    const std::string copy = dir.file("copy.vob");
    DvdTrack vob = makeTrack(4, fixture("program.vob"));
    // The result is a pack count, so a plain copy gives the file size divided by 2048.
    EXPECT_EQ(int(fileSize(fixture("program.vob")) / 2048),
              dvdcreate_multiplexFile(&vob, copy, nullptr, nullptr, nullptr));
    EXPECT_TRUE(mvxtest::readWholeFile(copy) == loadFixture("program.vob"));

    // Type 3: the first video and MPEG audio streams taken out and put back.
    const std::string remux = dir.file("remux.vob");
    DvdTrack ps = makeTrack(3, fixture("program.vob"));
    const int packs = dvdcreate_multiplexFile(&ps, remux, &LogCapture::fn, nullptr, nullptr);
    ASSERT_GT(packs, 0);
    // The video taken out stays on disk beside the output, under the output's name with .m2v
    // added.
    EXPECT_TRUE(mvxtest::readWholeFile(remux + ".m2v") == loadFixture("video.m2v"));
    const Vob r(remux);
    // The returned count includes the navigation packs, since it equals the number of packs parsed
    // from the file.
    EXPECT_EQ(size_t(packs), r.packs.size());
    ASSERT_TRUE(r.clean());
    EXPECT_TRUE(r.streams.at(0xE0) == loadFixture("video.m2v"));
    EXPECT_TRUE(r.streams.at(0xC0) == loadFixture("audio.mp2"));
    EXPECT_EQ(0u, r.streams.count(0x180));

    // An MPEG-1 program stream cannot be demultiplexed: no VOB, a failure.
    DvdTrack mpeg1 = makeTrack(3, fixture("mpeg1.mpg"));
    EXPECT_EQ(0, dvdcreate_multiplexFile(&mpeg1, dir.file("mpeg1.vob"), &LogCapture::fn, nullptr, nullptr));
    EXPECT_EQ(0, LogCapture::find("demux: unsupported mpeg1 program stream detected."));
    EXPECT_FALSE(fileExists(dir.file("mpeg1.vob")));

    // Type 2 with a delay: the later streams start that much later.
    for (int delay : {3600, -3600}) {
        SCOPED_TRACE(delay);
        DvdTrack es = makeTrack(2, fixture("video.m2v"), {makeStream(1, fixture("audio.mp2"))});
        es.delay = delay;
        // Both passes write the same name, so the second must replace the file: firstPts() reads
        // from the front and would find the old stamps if the new packs were added at the end.
        const std::string out = dir.file("delay.vob");
        ASSERT_GT(dvdcreate_multiplexFile(&es, out, nullptr, nullptr, nullptr), 0);
        const Vob d(out);
        // A positive delay moves the video to 20145 + 3600 = 23745 and leaves the audio at 20145.
        // A negative one moves the audio later by the same amount instead of the video earlier, so
        // neither stream starts before 20145.
        EXPECT_EQ(delay > 0 ? 23745 : 20145, d.firstPts(0xE0));
        EXPECT_EQ(delay > 0 ? 20145 : 23745, d.firstPts(0xC0));
    }

    // Missing inputs are failures, not empty VOBs.
    DvdTrack missing = makeTrack(2, fixture("video.m2v"), {makeStream(1, dir.file("no_such.mp2"))});
    // One missing audio file is enough for a failure, although the video exists.
    EXPECT_EQ(0, dvdcreate_multiplexFile(&missing, dir.file("missing.vob"), nullptr, nullptr, nullptr));
    DvdTrack missingVob = makeTrack(4, dir.file("no_such.vob"));
    EXPECT_EQ(0, dvdcreate_multiplexFile(&missingVob, dir.file("missing4.vob"), nullptr, nullptr, nullptr));
}

TEST(DvdCreateMux, InputAndOutputChecksWarn)
{
    TempDir dir("create3");
    const std::string missing = dir.file("none.m2v");
    const std::string mp2 = fixture("audio.mp2"), ac3 = fixture("audio.ac3");
    // Video that is no video; mpa and ac3 swapped; a missing stream; DTS,
    // SDDS and LPCM (not checked); two good streams.
    DvdTrack t = makeTrack(2, mp2,
                           {makeStream(1, ac3), makeStream(3, mp2), makeStream(1, missing), makeStream(4, ac3),
                            makeStream(5, ac3), makeStream(2, ac3), makeStream(1, mp2), makeStream(3, ac3)});
    LogCapture capture;
    // One video and eight streams give six warnings, the video's first and then the streams' in
    // the order they were added. Warnings do not change the result, which stays 0.
    EXPECT_EQ(0, checkInputFile(&t, &LogCapture::fn));
    std::vector<std::string> texts;
    for (const auto& l : LogCapture::lines()) {
        EXPECT_EQ(1, l.first);
        texts.push_back(l.second);
    }
    EXPECT_EQ(
        (std::vector<std::string>{"File \"" + fixture("audio.mp2") + "\" is not a m2v file.",
                                  "File \"" + fixture("audio.ac3") + "\" is not a mpa file.",
                                  "File \"" + fixture("audio.mp2") + "\" is not a ac3 file.",
                                  "File \"" + missing + "\" does not exist.", "DTS unsupported", "SDDS unsupported"}),
        texts);

    // Each output setting is put in the state that brings a warning: the DVD folder and the image
    // file exist already, while the work folder does not.
    DvdAuthorParams params;
    params.log = &LogCapture::fn;
    params.dvdFolder = dir.path();
    params.workFolder = dir.file("no_work");
    params.imageFile = fixture("program.vob");
    params.titleTracks = {makeTrack(2, missing), makeTrack(2, fixture("video.m2v"))};
    LogCapture again;
    // The result is 0 here too. The warnings follow the order DVD folder, work folder, image file,
    // titles, and the second title adds none because its file exists.
    EXPECT_EQ(0, checkOutputFile(&params));
    texts.clear();
    for (const auto& l : LogCapture::lines())
        texts.push_back(l.second);
    EXPECT_EQ((std::vector<std::string>{"A file named \"" + dir.path() + "\" exists.",
                                        "tmdir \"" + params.workFolder + "\" does not exists",
                                        "A file named \"" + fixture("program.vob") + "\" exists.",
                                        "File \"" + missing + "\" does not exist."}),
              texts);
}
