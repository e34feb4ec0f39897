/*
 * Drives a CDVDSource through naming its audio files, joining its track names, copying and
 * storing. The naming and text tests build a source by hand and compare strings; the copy test
 * checks that both sources point at the same track records. The storing tests write into an
 * archive, switch it to loading and read it back through Serialize, so one archive carries the
 * values from the writing to the reading side.
 */
#include <gtest/gtest.h>

#include <string>

#include "CDVDSource.h"
#include "nArchive.h"

namespace {

// Owns the reference from CreateArchive and gives it back at the end of the scope, also when an
// ASSERT leaves the test early. Keep it uncopied: every copy would release the same pointer.
struct Archive {
    Archive() : ar(CreateArchive()) {}
    ~Archive() { ar->Release(); }
    nArchive* operator->() { return ar; }
    nArchive* ar;
};

// Stream printing leaves out line breaks and indentation, so the tests can search for exact runs
// of tags and values.
std::string Xml(nArchive* ar)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    ar->GetCurrentElement()->Accept(&printer);
    return printer.CStr();
}

// The substream id follows from the stream number: stream 2 gets 0x82. The round trip test relies
// on this when it expects 0x80 + i.
CDVDSource::AudioTrack Track(int stream, int type, const char* name)
{
    auto track = std::make_shared<CDVDAudioSource>();
    track->streamindex = stream;
    track->type = type;
    track->substreamid = 0x80 + stream;
    track->displayname = name;
    return track;
}

}  // namespace

TEST(CDVDSource, AudioFileNameJoinsFolderShortNameAndTrack)
{
    // The track number goes into the name unchecked: with two tracks, asking for 7 gives
    // movie_7.ac3. Without tracks only the folder and its backslash come back, and a folder that
    // already ends in a backslash gets no second one.
    struct Case {
        const char* folder;
        int tracks;
        int track;
        const char* expected;
    } cases[] = {
        {"C:\\temp", 1, 1, "C:\\temp\\movie_1.ac3"},
        {"C:\\temp\\", 1, 1, "C:\\temp\\movie_1.ac3"},
        {"C:\\temp", 2, 7, "C:\\temp\\movie_7.ac3"},
        {"C:\\temp", 0, 1, "C:\\temp\\"},
        {"", 1, 0, "\\movie_0.ac3"},
        {"", 0, 0, "\\"},
    };
    for (const Case& c : cases) {
        CDVDSource dvd;
        dvd.shortname = "movie";
        for (int i = 0; i < c.tracks; ++i)
            dvd.AddAudioTrack();
        EXPECT_STREQ(dvd.GetAudioFileName(c.track, c.folder), c.expected) << c.folder << " " << c.tracks;
        // The other form fills the caller's string, replacing what it held, and returns a
        // reference to that same string.
        CString out = "old";
        CString& same = dvd.GetAudioFileName(out, c.track, c.folder);
        EXPECT_EQ(&same, &out);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(CDVDSource, TheFirstAudioFileIsNamedAfterTheFirstTracksStream)
{
    CDVDSource dvd;
    dvd.shortname = "movie";
    EXPECT_STREQ(dvd.GetFirstAudioFileName("C:\\temp"), "C:\\temp\\");
    // Stream 2 is added before stream 0, so the expected movie_2 shows that the order of adding
    // decides, not the lowest stream.
    dvd.AddAudioTrack()->streamindex = 2;
    dvd.AddAudioTrack()->streamindex = 0;
    EXPECT_STREQ(dvd.GetFirstAudioFileName("C:\\temp"), "C:\\temp\\movie_2.ac3");
}

TEST(CDVDSource, AudioFileNameStaysInItsFolderWhateverTheStoredShortName)
{
    // Separators, colons and control characters each become an underscore, so E:\x turns into
    // E__x. Windows takes the part before the first dot as a device name: nul_1.ac3 is an ordinary
    // file, but nul._1.ac3 would be the device, hence the underscore in front.
    const struct {
        const char* shortname;
        const char* expected;
    } cases[] = {
        {"DVD_in_D", "C:\\temp\\DVD_in_D_1.ac3"}, {"..\\..\\evil", "C:\\temp\\.._.._evil_1.ac3"},
        {"E:\\x", "C:\\temp\\E__x_1.ac3"},        {"nul", "C:\\temp\\nul_1.ac3"},
        {"nul.", "C:\\temp\\_nul._1.ac3"},        {"a/b\x01", "C:\\temp\\a_b__1.ac3"},
    };
    for (const auto& c : cases) {
        CDVDSource dvd;
        dvd.shortname = c.shortname;
        dvd.AddAudioTrack();
        EXPECT_STREQ(dvd.GetAudioFileName(1, "C:\\temp"), c.expected) << c.shortname;
    }
}

TEST(CDVDSource, AudioTracksTextJoinsDisplayNames)
{
    CDVDSource dvd;
    // Without tracks the caller's string is left alone, not cleared.
    CString text = "unchanged";
    dvd.GetAudioTracksText(text);
    EXPECT_STREQ(text, "unchanged");

    dvd.AddAudioTrack(Track(0, 0, "English AC3"));
    dvd.AddAudioTrack(Track(1, 0, "Deutsch AC3"));
    dvd.GetAudioTracksText(text);
    EXPECT_STREQ(text, "English AC3;Deutsch AC3");

    CDVDSource single;
    // A lone track with an empty name gives the word Empty in place of an empty string.
    single.AddAudioTrack(Track(0, 0, ""));
    single.GetAudioTracksText(text);
    EXPECT_STREQ(text, "Empty");
}

TEST(CDVDSource, CopiesShareAudioTrackRecords)
{
    CDVDSource original;
    original.isDVDSource = true;
    original.title = 3;
    original.pgc = 1;
    original.lengthinbytes = 5000000000LL;
    original.aspectcode = 3;
    original.vobfiles.Add("VTS_01_1.VOB");
    original.subpicturestreams.Add(0x20);
    original.chapterlist.Add(0);
    original.AddAudioTrack(Track(1, 0, "English AC3"));

    CDVDSource copy;
    // An entry that must vanish: assignment replaces the lists and does not append to them.
    copy.vobfiles.Add("stale.VOB");
    copy = original;
    EXPECT_TRUE(copy.isDVDSource);
    EXPECT_EQ(copy.title, 3);
    EXPECT_EQ(copy.pgc, 1);
    EXPECT_EQ(copy.lengthinbytes, 5000000000LL);
    EXPECT_EQ(copy.aspectcode, 3);
    ASSERT_EQ(copy.vobfiles.GetSize(), 1);
    EXPECT_STREQ(copy.vobfiles[0], "VTS_01_1.VOB");
    EXPECT_EQ(copy.subpicturestreams.GetSize(), 1);
    ASSERT_EQ(copy.GetAudioTrackCount(), 1);

    // Assignment copies the list of tracks but not the records, so a change made through one
    // source shows in the other.
    copy.GetAudioTrack(0)->streamindex = 5;
    EXPECT_EQ(original.GetAudioTrack(0)->streamindex, 5);
    // An index past the last track gives null.
    EXPECT_EQ(copy.GetAudioTrack(1), nullptr);

    // The records outlive the description that made them.
    CDVDAudioSource* shared = copy.GetAudioTrack(0);
    // The plain pointer stays valid only because copy still holds the record.
    original = CDVDSource();
    EXPECT_EQ(shared->streamindex, 5);
}

TEST(CDVDSource, StoredFormRoundTripsWithoutTheUnstoredFields)
{
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.useQuickCopy = true;
    dvd.useAudioTempFile = true;
    dvd.title = 2;
    dvd.pgc = 1;
    dvd.lengthinseconds = 5400;
    dvd.lengthinbytes = 0x123456789LL;
    dvd.shortname = "movie";
    dvd.listfile = "C:\\temp\\movie.lst";
    dvd.targetfolder = "C:\\temp";
    dvd.selectedvob = 2;
    dvd.aspectcode = 3;
    dvd.subpicturestreams.Add(0x21);
    dvd.vobfiles.Add("VTS_02_1.VOB");
    dvd.vobfiles.Add("VTS_02_2.VOB");
    dvd.chapterlist.Add(0);
    dvd.chapterlist.Add(1500);
    dvd.AddAudioTrack(Track(0, 0, "English AC3"));
    dvd.AddAudioTrack(Track(1, 2, "Deutsch MPEG-Audio"));
    dvd.AddAudioTrack(Track(2, 6, "Audio"));

    Archive ar;
    ar->SetStoring(1);
    ar->SerializeItem("m_DVDSource", &dvd);
    std::string xml = Xml(ar.ar);
    // Numbers are stored as the hex of their bytes, lowest first: 3 in four bytes is 03000000, and
    // 0x123456789 in eight is 8967452301000000.
    EXPECT_NE(xml.find("<countAudioTracks Size=\"4\">03000000</countAudioTracks>"), std::string::npos) << xml;
    for (const char* child :
         {"<AudioTracks0>", "<AudioTracks1>", "<AudioTracks2>", "<countVobFiles Size=\"4\">02000000",
          "<vobfiles1>VTS_02_2.VOB</vobfiles1>", "<chapterlist Count=\"2\">",
          "<isDVDSource Size=\"1\">01</isDVDSource>", "<lengthinbytes Size=\"8\">8967452301000000"})
        EXPECT_NE(xml.find(child), std::string::npos) << child;
    EXPECT_EQ(xml.find("AudioTracks3"), std::string::npos);

    ar->SetStoring(0);
    CDVDSource loaded;
    // Loading must drop this track; if it were kept, the count below would be 4, not 3.
    loaded.AddAudioTrack(Track(9, 9, "replaced"));
    ar->SerializeItem("m_DVDSource", &loaded);
    EXPECT_TRUE(loaded.isDVDSource);
    EXPECT_TRUE(loaded.useQuickCopy);
    EXPECT_TRUE(loaded.useAudioTempFile);
    EXPECT_EQ(loaded.title, 2);
    EXPECT_EQ(loaded.pgc, 1);
    EXPECT_EQ(loaded.lengthinseconds, 5400);
    EXPECT_EQ(loaded.lengthinbytes, 0x123456789LL);
    EXPECT_STREQ(loaded.shortname, "movie");
    EXPECT_STREQ(loaded.listfile, "C:\\temp\\movie.lst");
    EXPECT_EQ(loaded.selectedvob, 2);
    ASSERT_EQ(loaded.vobfiles.GetSize(), 2);
    EXPECT_STREQ(loaded.vobfiles[1], "VTS_02_2.VOB");
    ASSERT_EQ(loaded.chapterlist.GetSize(), 2);
    EXPECT_EQ(loaded.chapterlist[1], 1500);
    ASSERT_EQ(loaded.GetAudioTrackCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.GetAudioTrack(i)->streamindex, i);
        EXPECT_EQ(loaded.GetAudioTrack(i)->substreamid, 0x80 + i);
        EXPECT_STREQ(loaded.GetAudioTrack(i)->displayname, dvd.GetAudioTrack(i)->displayname);
    }
    EXPECT_EQ(loaded.GetAudioTrack(1)->type, 2);
    // Neither the sub-picture streams nor the aspect code are stored.
    EXPECT_EQ(loaded.subpicturestreams.GetSize(), 0);
    EXPECT_EQ(loaded.aspectcode, 0);
}

TEST(CDVDSource, LoadingKeepsMissingValuesAndRefusesAbsurdCounts)
{
    Archive ar;
    ar->SetStoring(1);
    int32_t title = 4;
    ar->WriteBinary("title", &title, 4);
    // A count below zero must load as no tracks, and the huge one below must not leave more than
    // 4096 files in the list.
    int32_t negative = -5;
    ar->WriteBinary("countAudioTracks", &negative, 4);
    int32_t huge = 0x7FFFFFFF;
    ar->WriteBinary("countVobFiles", &huge, 4);
    ar->SetStoring(0);

    CDVDSource dvd;
    dvd.shortname = "kept";
    dvd.pgc = 7;
    dvd.chapterlist.Add(1);
    // Called directly, not through SerializeItem, because the values were written straight into
    // the archive and not under an item's name.
    dvd.Serialize(ar.ar);
    EXPECT_EQ(dvd.title, 4);
    EXPECT_EQ(dvd.pgc, 7);
    EXPECT_STREQ(dvd.shortname, "kept");
    EXPECT_EQ(dvd.GetAudioTrackCount(), 0);
    EXPECT_LE(dvd.vobfiles.GetSize(), 4096);
    // No collection: the chapter list stays as it was.
    EXPECT_EQ(dvd.chapterlist.GetSize(), 1);
}
