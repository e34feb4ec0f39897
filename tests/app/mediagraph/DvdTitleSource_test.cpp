#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "CDVDSource.h"
#include "DvdTitleSource.h"
#include "SourceSelection.h"

using DirectShow::iPin;
using DirectShow::nFilterGraph;
namespace S = DirectShow::SourceClass;

namespace {

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

// A title: list file, title 3, program chain 1, the given audio tracks
// (stream index, type) and sub-picture streams.
CDVDSource Title(std::vector<std::pair<int, int>> tracks, std::vector<int> subpictures)
{
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.listfile = "C:\\work\\movie.lst";
    dvd.title = 3;
    dvd.pgc = 1;
    dvd.shortname = "movie";
    dvd.targetfolder = "C:\\work\\ac3";
    for (auto& t : tracks) {
        CDVDAudioSource* track = dvd.AddAudioTrack();
        track->streamindex = t.first;
        track->type = t.second;
    }
    for (int id : subpictures)
        dvd.subpicturestreams.Add(id);
    return dvd;
}

// The multiple-file source stand-in (recording into calls) and an MPEG-2
// Splitter stand-in with the given outputs.
struct DvdClasses {
    // By default the source offers its interface and the splitter has one video and one audio
    // output; each inner list holds the media types of one output pin.
    explicit DvdClasses(bool withInterface = true,
                        std::vector<std::vector<CMediaType>> outputs = {{standin::VideoType()}, {standin::AudioType()}})
        : calls(std::make_shared<std::vector<std::string>>()),
          source(CLSID_MultiFileSource, standin::MultiFileSourceCreator(calls, withInterface)),
          splitter(S::Mpeg2Splitter, standin::SplitterCreator(S::Mpeg2Splitter, Config(std::move(outputs))))
    {}
    // Static because the constructor's initialiser list calls it while the object is still being
    // built.
    static standin::SplitterConfig Config(std::vector<std::vector<CMediaType>> outputs)
    {
        standin::SplitterConfig config;
        config.outputs = std::move(outputs);
        return config;
    }
    // Must stay the first member: members are initialised in declaration order, and the source's
    // creator is built from this list.
    standin::CallLog calls;
    kit::ClassRegistration source;
    kit::ClassRegistration splitter;
};

}  // namespace

TEST(DvdTitleSource, OneAudioTrackIsReadFromTheVobs)
{
    // Declared first and so destroyed last, after the pins, the graph and the registrations have
    // gone.
    ComScope com;
    DvdClasses classes;
    RecordingLog log;
    nFilterGraph graph;
    iPin video, audio;
    // One track with stream index 1 and type 0; the sub-picture ids 0x20 and 0x22 appear in the
    // recorded calls as decimal 32 and 34.
    CDVDSource dvd = Title({{1, 0}}, {0x20, 0x22});
    ASSERT_TRUE(graph.AddDvdSource("movie", &video, &audio, dvd, "C:\\work\\spu"));
    // A single track is passed without a file name. The two numbers after it are the type and then
    // the stream index, so the pair {1, 0} is recorded as 0,1.
    std::vector<std::string> expected = {
        "Load(C:\\work\\movie.lst)",
        "ResetStreams()",
        "SetTitle(3)",
        "SetPgc(1)",
        "SetReadMode(1)",
        "AddAudioStream(<null>,0,1)",
        // Named by list position; the ids go beside them.
        "AddSubtitleStream(C:\\work\\spu\\DVD_0.spu,32)",
        "AddSubtitleStream(C:\\work\\spu\\DVD_1.spu,34)",
    };
    EXPECT_EQ(*classes.calls, expected) << Join(*classes.calls);
    EXPECT_EQ(AddedFilters(log),
              (std::vector<std::string>{"Tervalis Multiple Filesource-Filter", "MPEG-2 Splitter-Filter"}));
    EXPECT_TRUE(HasLine(log, "Connecting: Tervalis Multiple Filesource-Filter/Output -> MPEG-2 Splitter-Filter/Input"))
        << Join(Texts(log));
    // Both pins belong to the splitter and not to the source, since the source's only connection
    // goes into the splitter.
    EXPECT_EQ(OwnerName(video), "MPEG-2 Splitter-Filter");
    EXPECT_EQ(OwnerName(audio), "MPEG-2 Splitter-Filter");
    EXPECT_TRUE(FirstMajorType(video) == MEDIATYPE_Video);
    EXPECT_TRUE(FirstMajorType(audio) == MEDIATYPE_Audio);
}

TEST(DvdTitleSource, SeveralAudioTracksComeFromTheirExtractedFiles)
{
    ComScope com;
    DvdClasses classes;
    nFilterGraph graph;
    iPin audio;
    CDVDSource dvd = Title({{1, 0}, {2, 2}}, {});
    // A null pin argument means that the caller does not want that pin; the call still succeeds.
    ASSERT_TRUE(graph.AddDvdSource("movie", nullptr, &audio, dvd, nullptr));
    // With two tracks each one names its own file in the target folder, built from the short name.
    // The order title, program chain, read mode, streams is the same as for a single track.
    std::vector<std::string> expected = {
        "Load(C:\\work\\movie.lst)",
        "ResetStreams()",
        "SetTitle(3)",
        "SetPgc(1)",
        "SetReadMode(1)",
        "AddAudioStream(C:\\work\\ac3\\movie_1.ac3,0,1)",
        "AddAudioStream(C:\\work\\ac3\\movie_2.ac3,2,2)",
    };
    EXPECT_EQ(*classes.calls, expected) << Join(*classes.calls);
    EXPECT_TRUE(audio.IsValid());
}

TEST(DvdTitleSource, SubpictureFolderWithOrWithoutBackslash)
{
    struct Case {
        const char* folder;
        const char* first;
    } cases[] = {
        {"C:\\spu", "C:\\spu\\DVD_0.spu"},
        {"C:\\spu\\", "C:\\spu\\DVD_0.spu"},
        {"", "\\DVD_0.spu"},
        {nullptr, "\\DVD_0.spu"},
    };
    // A backslash is added only where the folder does not end in one. Null counts as empty, and
    // both give a name that starts with the backslash.
    for (const Case& c : cases)
        EXPECT_STREQ(DirectShow::SubpictureFileName(c.folder, 0), c.first) << (c.folder ? c.folder : "(null)");
    // The position is written in plain decimal without padding.
    EXPECT_STREQ(DirectShow::SubpictureFileName("C:\\spu", 12), "C:\\spu\\DVD_12.spu");

    ComScope com;
    DvdClasses classes;
    nFilterGraph graph;
    iPin video;
    ASSERT_TRUE(graph.AddDvdSource("movie", &video, nullptr, Title({{1, 0}}, {0x21}), "C:\\spu\\"));
    // Sub-pictures are added after the audio, so the last call is the one to look at; 0x21 is
    // recorded as 33, while the name uses position 0.
    EXPECT_EQ(classes.calls->back(), "AddSubtitleStream(C:\\spu\\DVD_0.spu,33)");
}

TEST(DvdTitleSource, NoAudioTrackAndNoInterfaceStillPlaceTheSplitter)
{
    ComScope com;
    {
        // The inner block ends these registrations and this graph before the second half registers
        // the same class ids again.
        DvdClasses classes;
        RecordingLog log;
        nFilterGraph graph;
        iPin video, audio;
        ASSERT_TRUE(graph.AddDvdSource("movie", &video, &audio, Title({}, {}), nullptr));
        // A title without audio tracks is reported with E_FAIL at level 0, yet the call returns
        // true and the video pin is usable.
        auto missing = log.Starting("AddDvd: No Audio Track");
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(missing[0].level, 0);
        EXPECT_EQ(missing[0].code, E_FAIL);
        // Reading ends with the read mode: with no tracks and no sub-pictures no stream call
        // follows.
        EXPECT_EQ(classes.calls->back(), "SetReadMode(1)");
        EXPECT_TRUE(video.IsValid());
    }
    {
        // A source without IMultiFileSource: nothing is set, the splitter
        // still comes.
        DvdClasses classes(false);
        RecordingLog log;
        nFilterGraph graph;
        iPin video;
        ASSERT_TRUE(graph.AddDvdSource("movie", &video, nullptr, Title({{1, 0}}, {0x20}), nullptr));
        // Loading the list file does not depend on the missing interface, so it is the one call
        // left; title, chain and streams are skipped without failing.
        EXPECT_EQ(*classes.calls, std::vector<std::string>{"Load(C:\\work\\movie.lst)"});
        EXPECT_EQ(OwnerName(video), "MPEG-2 Splitter-Filter");
    }
}

TEST(DvdTitleSource, MissingFiltersLeaveEmptyPinsOrFail)
{
    ComScope com;
    {
        // The class is registered but refuses to create an object, which makes adding the source
        // fail.
        kit::ClassRegistration refused(CLSID_MultiFileSource, standin::RefusingCreator());
        RecordingLog log;
        nFilterGraph graph;
        iPin video;
        EXPECT_FALSE(graph.AddDvdSource("movie", &video, nullptr, Title({{1, 0}}, {}), nullptr));
        // The log line names the list file, not the filter, and carries the code of the failure.
        auto lines = log.Starting("Could not add: C:\\work\\movie.lst");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].code, E_FAIL);
        EXPECT_TRUE(AddedFilters(log).empty());
        EXPECT_FALSE(video.IsValid());
    }
    {
        // The platform's MPEG-2 Splitter is not there (as on Wine): true,
        // with no pins.
        auto calls = std::make_shared<std::vector<std::string>>();
        kit::ClassRegistration source(CLSID_MultiFileSource, standin::MultiFileSourceCreator(calls));
        kit::ClassRegistration refused(S::Mpeg2Splitter, standin::RefusingCreator());
        nFilterGraph graph;
        iPin video, audio;
        // A true result alone does not promise pins, so a caller has to test each pin before
        // connecting it.
        EXPECT_TRUE(graph.AddDvdSource("movie", &video, &audio, Title({{1, 0}}, {}), nullptr));
        EXPECT_FALSE(video.IsValid());
        EXPECT_FALSE(audio.IsValid());
    }
}

TEST(DvdTitleSource, FirstOutputPinOfTheMajorTypeWins)
{
    ComScope com;
    // Audio comes first and two video outputs follow, so taking the first pin, or the last video
    // pin, would show up below.
    DvdClasses classes(true, {{standin::AudioType()},
                              {standin::VideoType(MEDIASUBTYPE_MPEG2_VIDEO)},
                              {standin::VideoType(MEDIASUBTYPE_MPEG1Payload)}});
    nFilterGraph graph;
    iPin video, audio;
    ASSERT_TRUE(graph.AddDvdSource("movie", &video, &audio, Title({{1, 0}}, {}), nullptr));
    nArray<DirectShow::nMediaType> types;
    ASSERT_TRUE(video.GetMediaTypes(types));
    // One media type of subtype MPEG2_VIDEO identifies the second output, the earlier of the two
    // video pins.
    ASSERT_EQ(types.GetSize(), 1);
    EXPECT_TRUE(types[0].subtype == MEDIASUBTYPE_MPEG2_VIDEO);

    // Without a filter, or without anywhere to put the pin.
    iPin none;
    // Only the missing filter makes the search fail. A null destination, or a major type that no
    // output has, still returns true, so the pin and not the result tells whether something was
    // found.
    EXPECT_FALSE(graph.FindOutputPinByMajorType(nullptr, &none, MEDIATYPE_Video));
    DirectShow::iBaseFilter splitter = video.GetFilter();
    EXPECT_TRUE(graph.FindOutputPinByMajorType(splitter, nullptr, MEDIATYPE_Video));
    EXPECT_TRUE(graph.FindOutputPinByMajorType(splitter, &none, MEDIATYPE_Text));
    EXPECT_FALSE(none.IsValid());
}
