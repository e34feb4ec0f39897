// A disc-project track as a list row (columns, icons, order), as a thumbnail
// source and archive track, and its editing through the track editor.
#include <gtest/gtest.h>

#include "DiscTestSupport.h"
#include "kstArchiveTrack.h"

using namespace disctest;

namespace {

// Every track gets the title "Holiday", which the title checks below count on. Without an audio
// argument the audio file name is empty.
kstArchiveTrack Track(const char* video, bool multiplexed, const char* audio = "")
{
    kstArchiveTrack track;
    track.m_VideoFile = video;
    track.m_bMultiplexed = multiplexed;
    track.m_AudioFile = audio;
    track.m_Title = "Holiday";
    return track;
}

}  // namespace

TEST(ArchiveTrack, ColumnsShowTheFilesByKind)
{
    // A multiplexed file shows in column 0 and leaves "-" in 1 and 2. An elementary pair does the
    // reverse, video in 1 and audio in 2. The folder is cut off in both.
    struct Case {
        bool multiplexed;
        const char* audio;
        const char* columns[6];
    } cases[] = {
        {true, "", {"title1.vob", "-", "-", "Holiday", "", ""}},
        {false, "C:\\in\\elem.mp2", {"-", "title1.vob", "elem.mp2", "Holiday", "", ""}},
    };
    for (const Case& c : cases) {
        kstArchiveTrack track = Track("C:\\in\\title1.vob", c.multiplexed, c.audio);
        for (int column = 0; column < 6; ++column)
            EXPECT_STREQ(track.GetText(column), c.columns[column]) << column;
        // The name is the text of column 0, so an elementary track is named "-".
        EXPECT_STREQ(track.GetName(), c.columns[0]);
    }
}

TEST(ArchiveTrack, IconsBelongToTheColumnOfTheirFile)
{
    kstArchiveTrack elementary = Track(In("elem.m2v").c_str(), false);
    EXPECT_EQ(elementary.GetNumber(0), -1);
    EXPECT_EQ(elementary.GetNumber(5), -1);
    EXPECT_EQ(elementary.GetNumber(2), -1) << "no audio file";
    kstArchiveTrack multiplexed = Track(In("title1.vob").c_str(), true);
    EXPECT_EQ(multiplexed.GetNumber(1), -1);
    // Compared with what the file name object reports, not with a fixed number.
    EXPECT_EQ(multiplexed.GetNumber(0), multiplexed.m_VideoFile.GetIconIndex());
}

TEST(ArchiveTrack, FacesAsThumbSourceAndArchiveTrackAreEmpty)
{
    kstArchiveTrack track = Track("C:\\in\\a.mpg", true, "C:\\in\\a.mp2");
    // The calls go through the interface, where the title is empty although the track itself holds
    // "Holiday".
    iArchiveTrack& archive = track;
    EXPECT_STREQ(archive.GetTitle(), "");
    EXPECT_EQ(archive.GetThumbnail(), nullptr);
    for (int stream : {-1, 0, 1, 2}) {
        EXPECT_STREQ(archive.GetInfoText(stream), "");
        EXPECT_EQ(archive.GetInfo(stream), 1);
    }
    EXPECT_EQ(archive.GetConvertTrack(), nullptr);
}

TEST(ArchiveTrack, CompareIsByteWiseOnTheColumnText)
{
    kstArchiveTrack a = Track("C:\\a.mpg", true), b = Track("C:\\B.mpg", true);
    // 'a' is 97 and 'B' is 66, so the byte order puts B.mpg first; ignoring case would turn this
    // round.
    EXPECT_GT(a.Compare(&b, 0), 0) << "\"a\" sorts after \"B\"";
    EXPECT_LT(b.Compare(&a, 0), 0);
    EXPECT_EQ(a.Compare(&b, 3), 0) << "same titles";
}

TEST(ArchiveTrack, EditTakesBackTitleAndThumbnailOnlyWhenConfirmed)
{
    TestHost host("edit");
    kstArchiveTrack track = Track("C:\\in\\a.mpg", true);
    track.m_Options.thumbTime = 50;
    // The host has not been told to confirm, so this edit counts as cancelled: the editor sees the
    // track's values, but nothing comes back.
    track.Edit(0);
    EXPECT_EQ(host.m_EditorCalls, 1);
    EXPECT_STREQ(host.m_Seen.file, "C:\\in\\a.mpg");
    EXPECT_STREQ(host.m_Seen.title, "Holiday");
    EXPECT_EQ(host.m_Seen.thumbTime, 50);
    EXPECT_EQ(host.m_Seen.dvdSource, nullptr);
    EXPECT_EQ(track.m_Options.thumbTime, 50) << "cancelled";
    EXPECT_STREQ(track.m_Title, "Holiday");

    host.m_Confirm = true;
    host.m_NewThumbTime = 70000000;
    // Title and thumbnail are taken back separately: with no new title given, only the time
    // changes.
    track.Edit(0);
    EXPECT_EQ(track.m_Options.thumbTime, 70000000);
    EXPECT_STREQ(track.m_Title, "Holiday") << "title untouched in the editor";
    host.m_NewTitle = "Beach";
    // m_Confirm is still set from the edit before.
    track.Edit(0);
    EXPECT_STREQ(track.m_Title, "Beach");
}

TEST(ArchiveTrack, CopyTakesEveryField)
{
    kstArchiveTrack source = Track("C:\\in\\a.m2v", false, "C:\\in\\a.mp2");
    source.m_VideoKind = 2;
    source.m_AudioKind = 3;
    source.m_Length = "00:01";
    source.m_Options.thumbTime = 9;
    source.m_Options.title = "t";
    kstArchiveTrack copy;
    // Assigns to a track that already exists, so this checks assignment and not construction. The
    // two kinds differ, 2 and 3, so that a mix-up between them would show.
    copy = source;
    EXPECT_STREQ(copy.m_VideoFile, "C:\\in\\a.m2v");
    EXPECT_STREQ(copy.m_AudioFile, "C:\\in\\a.mp2");
    EXPECT_FALSE(copy.m_bMultiplexed);
    EXPECT_EQ(copy.m_VideoKind, 2);
    EXPECT_EQ(copy.m_AudioKind, 3);
    EXPECT_STREQ(copy.m_Length, "00:01");
    EXPECT_EQ(copy.m_Options.thumbTime, 9);
    EXPECT_STREQ(copy.m_Options.title, "t");
}
