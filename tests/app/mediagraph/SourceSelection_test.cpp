#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GraphDiagnostics.h"
#include "SourceSelection.h"
#include "PushSource.h"
#include "nBaseFilter.h"

using DirectShow::iBaseFilter;
using DirectShow::iPin;
using DirectShow::nFilterGraph;
namespace S = DirectShow::SourceClass;
namespace T = DirectShow::SourceType;

namespace {

std::string Dump(const RecordingLog& log)
{
    std::string text;
    for (const LoggedLine& line : log.lines)
        text += "  [" + std::to_string(line.level) + "] " + line.text + "\n";
    return text;
}

// One source section: a graph, the log it wrote and what it handed out.
struct Section {
    // The order of these members matters. The log is installed before the graph exists and is
    // removed last, so lines written while pins, source and graph are released still reach a live
    // sink. The pins and the source in turn go before the graph they belong to. The log's
    // destructor clears the sink altogether, so two Sections should not be alive together.
    RecordingLog log;
    nFilterGraph graph;
    iBaseFilter source;
    iPin video;
    iPin audio;
    bool ok = false;

    bool Open(const char* fixture, int choice, bool wantVideo = true, bool wantAudio = true)
    {
        // A null pin pointer is how the caller says that it does not want that stream; the wrapper
        // itself stays invalid in that case.
        ok = graph.AddSourceFilter(FixturePath(fixture).c_str(), &source, wantVideo ? &video : nullptr,
                                   wantAudio ? &audio : nullptr, choice);
        return ok;
    }
    bool Has(const std::string& text) const { return HasLine(log, text); }
    // Whether the lines appear in this order (others may lie between).
    bool InOrder(const std::vector<std::string>& texts) const
    {
        // A single forward pass matches whole lines, and each log line can satisfy just one
        // expected text. Listing "Finding Pins..." twice therefore demands two separate passes
        // over the pins, and an empty list is met by any log.
        size_t next = 0;
        for (const LoggedLine& line : log.lines)
            if (next < texts.size() && line.text == texts[next])
                ++next;
        return next == texts.size();
    }
    bool InGraph(const char* name)
    {
        IBaseFilter* filter = nullptr;
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
        IGraphBuilder* builder = graph.GetGraphBuilder();
        // A missing graph builder counts as "not in the graph", just like a name that is not
        // found.
        if (!builder || FAILED(builder->FindFilterByName(wide, &filter)) || !filter)
            return false;
        // FindFilterByName hands out a counted reference; without this release the filter would
        // outlive its graph.
        filter->Release();
        return true;
    }
};

// A splitter stand-in with the given output pins, registered under clsid.
kit::ClassRegistration* OfferSplitter(const CLSID& clsid, std::vector<std::vector<CMediaType>> outputs)
{
    // Each inner vector describes one output pin and holds the media types that pin offers, so
    // {{video}, {audio}} makes two pins. The caller owns the returned registration, and the class
    // stays registered until it is deleted, which is why the tests keep it in a unique_ptr.
    standin::SplitterConfig config;
    config.outputs = std::move(outputs);
    return new kit::ClassRegistration(clsid, standin::SplitterCreator(clsid, config));
}

CMediaType WmType(const GUID& subtype)
{
    // Builds a Windows Media stream type without a format block; the subtype alone tells the
    // source section which codec handler the pin needs.
    CMediaType mt(&T::WMStream);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

// The diagnostic graph files of the failure paths can only be there when
// the platform's graph can write itself (Wine's cannot); the saving itself
// is tested over a persistent stand-in graph.
bool PlatformGraphSavesItself()
{
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return false;
    IPersistStream* persist = nullptr;
    // The ability to save is judged by whether the graph offers IPersistStream; nothing is written
    // here. The interface is released before the graph, and only the answer is kept.
    bool saves = SUCCEEDED(graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    if (persist)
        persist->Release();
    graph->Release();
    return saves;
}

void ExpectGraphFile(const char* name)
{
    // Where the platform's graph cannot save itself this returns without checking anything, so a
    // passing test there says nothing about the diagnostic file.
    if (!PlatformGraphSavesItself())
        return;
    // The name is joined directly to the folder text, so that text has to end with its own
    // separator.
    std::string path = std::string(DirectShow::GetGraphFileFolder()) + name;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

}  // namespace

// The extension starts at the last dot of the last path component: the dot in "C:\media.dir\clip"
// belongs to a folder and gives an empty text, "b.tar.GZ" gives ".gz", and a name that is nothing
// but an extension, ".M2V", still counts as one.
TEST(SourceSelection, ExtensionIsLoweredAndTakenFromTheLastComponent)
{
    struct Case {
        const char* file;
        const char* extension;
    } cases[] = {
        {"C:\\media\\Clip.WMV", ".wmv"}, {"C:\\media\\clip.mpg", ".mpg"}, {"C:\\media.dir\\clip", ""}, {"clip", ""},
        {"C:\\a\\b.tar.GZ", ".gz"},      {"C:\\a\\.M2V", ".m2v"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DirectShow::SourceExtension(c.file), c.extension) << c.file;
    // A null name gives an empty text and not a null pointer, so callers can compare the result at
    // once.
    EXPECT_STREQ(DirectShow::SourceExtension(nullptr), "");
}

// One row per line of the splitter-choice table: the MPEG-2 step creates
// the class the choice names when it can be created, and otherwise falls
// back as the table says.
TEST(SourceSelection, Mpeg2StreamTakesTheSplitterOfTheChoice)
{
    // COM is entered first so that it is left last; the registrations and the Section's interface
    // pointers below are released while it is still initialised.
    ComScope com;
    struct Row {
        const char* line;
        int choice;
        std::vector<CLSID> offered;
        CLSID expected;
        bool notFound;  // "MPEG-2 Splitter not found, trying other."
    } rows[] = {
        {"0: MS Demuxer", 0, {S::Mpeg2Demultiplexer, S::Mpeg2Splitter}, S::Mpeg2Demultiplexer, false},
        {"negative: MS Demuxer", -2, {S::Mpeg2Demultiplexer}, S::Mpeg2Demultiplexer, false},
        {"0 without the demuxer: MS Splitter", 0, {S::Mpeg2Splitter}, S::Mpeg2Splitter, true},
        {"1: MS Splitter", 1, {S::Mpeg2Demultiplexer, S::Mpeg2Splitter, S::MpgSplitter}, S::Mpeg2Splitter, false},
        {"2: the outside splitter",
         2,
         {S::OutsideSplitter, S::MpgSplitter, S::Mpeg2Splitter},
         S::OutsideSplitter,
         false},
        {"2 without it: mpgsplitter", 2, {S::MpgSplitter, S::Mpeg2Splitter}, S::MpgSplitter, false},
        {"2 without either: MS Splitter", 2, {S::Mpeg2Splitter}, S::Mpeg2Splitter, false},
        {"3: as 2", 3, {S::OutsideSplitter, S::Mpeg2Splitter}, S::OutsideSplitter, false},
        {"4: mpgsplitter", 4, {S::OutsideSplitter, S::MpgSplitter, S::Mpeg2Splitter}, S::MpgSplitter, false},
        {"above 4: mpgsplitter", 9, {S::MpgSplitter}, S::MpgSplitter, false},
        {"4 without it: MS Splitter", 4, {S::OutsideSplitter, S::Mpeg2Splitter}, S::Mpeg2Splitter, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The offered classes are set up anew for each row and declared before the Section, so
        // they stay registered until its graph is gone and do not leak into the next row.
        SplitterClasses classes(row.offered);
        // Two kinds of fallback are told apart here. With choice 2 and no outside splitter,
        // Mpeg2SplitterClass already answers mpgsplitter, so nothing is reported. With choice 0
        // and no demultiplexer, its answer is not the splitter that ends up in use; the change
        // happens later, when creation fails, and that is when the "not found" line is written.
        EXPECT_EQ(DirectShow::Mpeg2SplitterClass(row.choice) == row.expected, !row.notFound);
        Section section;
        ASSERT_TRUE(section.Open("mpeg2.mpg", row.choice)) << Dump(section.log);
        // Only the splitter is added by name (the lookup adds the file
        // source itself); the probed candidates are never added.
        EXPECT_EQ(AddedFilters(section.log), std::vector<std::string>{"MPEG-2 Splitter"}) << Dump(section.log);
        EXPECT_EQ(section.Has("MPEG-2 Splitter not found, trying other."), row.notFound);
        EXPECT_TRUE(section.InOrder({"MPEG-2 detected: Using default splitter: ", "Adding filter: MPEG-2 Splitter",
                                     "MPEG-2 Splitter connected.", "Finding Pins..."}))
            << Dump(section.log);
        EXPECT_FALSE(section.Has("MPEG-2 Splitter connection not possible."));
        // The source handed out is the splitter itself, not the file reader in front of it, and
        // both pins must belong to that same filter.
        EXPECT_TRUE(ClassOf(section.source) == row.expected);
        ASSERT_TRUE(section.video.IsValid());
        ASSERT_TRUE(section.audio.IsValid());
        EXPECT_TRUE(OwnerClassOf(section.video) == row.expected);
        EXPECT_TRUE(OwnerClassOf(section.audio) == row.expected);
        EXPECT_EQ(OwnerName(section.video), "MPEG-2 Splitter");
        EXPECT_TRUE(FirstMajorType(section.video) == MEDIATYPE_Video);
        EXPECT_TRUE(FirstMajorType(section.audio) == MEDIATYPE_Audio);
    }
}

// With no splitter on offer, the MPEG-2 step still logs its attempt to add one, reports that the
// connection is not possible, and passes on to the automatic search. Only when that search fails
// too does the call return false, with both pins left unset.
TEST(SourceSelection, Mpeg2StepWithoutAnySplitterFallsBackAndGivesUp)
{
    ComScope com;
    SplitterClasses classes({});  // as on Wine: neither platform filter
    Section section;
    EXPECT_FALSE(section.Open("mpeg2.mpg", 0));
    EXPECT_TRUE(section.InOrder(
        {"MPEG-2 detected: Using default splitter: ", "MPEG-2 Splitter not found, trying other.",
         "Adding filter: MPEG-2 Splitter", "MPEG-2 Splitter connection not possible.",
         "AutoAddSplitter for MEDIATYPE_Stream  MEDIASUBTYPE_MPEG2_PROGRAM", "Error: Auto-find and add splitter"}))
        << Dump(section.log);
    EXPECT_FALSE(section.Has("MPEG-2 Splitter connected."));
    // The file source of the failed section is taken out again.
    EXPECT_FALSE(section.InGraph(FixturePath("mpeg2.mpg").c_str()));
    ExpectGraphFile("mpeg2.grf");
    EXPECT_FALSE(section.video.IsValid());
    EXPECT_FALSE(section.audio.IsValid());
}

TEST(SourceSelection, Mpeg2FlagWithChoiceThreeForcesTheMpeg2Step)
{
    ComScope com;
    // Only the outside splitter is offered, so a successful MPEG-2 step can be told by its class.
    SplitterClasses classes({S::OutsideSplitter});
    {
        // The probe sees MPEG-2 video; the lookup only an AVI stream.
        Section section;
        EXPECT_TRUE(section.Open("mpeg2video.avi", 3)) << Dump(section.log);
        EXPECT_EQ(AddedFilters(section.log), std::vector<std::string>{"MPEG-2 Splitter"});
        EXPECT_TRUE(ClassOf(section.source) == S::OutsideSplitter);
    }
    {
        Section section;
        // The result of this call is not checked: what counts is the route. With choice 2 the
        // lookup's AVI type wins over the probe, so the log must show the automatic search and no
        // MPEG-2 connection.
        section.Open("mpeg2video.avi", 2);
        EXPECT_FALSE(section.Has("MPEG-2 Splitter connected.")) << Dump(section.log);
        EXPECT_TRUE(section.Has("AutoAddSplitter for MEDIATYPE_Stream  MEDIASUBTYPE_Avi")) << Dump(section.log);
    }
}

// Opens an ordinary AVI file through the automatic splitter search and follows it to both pins. It
// also covers a side effect of that stage, the change to the outside splitter's registry setting.
TEST(SourceSelection, AviOpensThroughWinesOwnFilters)
{
    ComScope com;
    HKEY key = nullptr;
    const char* splitterKey = "Software\\MainConcept\\DirectShow\\MPEGSplitter";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, splitterKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The setting starts as 1, so the 0 read at the end can only be the work of the splitter
        // stage. The key is created here because it need not exist where that splitter is not
        // installed.
        DWORD on = 1;
        RegSetValueExA(key, "FastSeeking", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
        RegCloseKey(key);
    }

    Section section;
    ASSERT_TRUE(section.Open("av.avi", 0)) << Dump(section.log);
    EXPECT_TRUE(
        section.InOrder({"AutoAddSplitter for MEDIATYPE_Stream  MEDIASUBTYPE_Avi", "Using splitter: AVI Splitter",
                         "Adding filter: AVI Splitter", "ConnectDirect", "Finding Pins..."}))
        << Dump(section.log);
    EXPECT_FALSE(section.Has("No Video Pin Found!"));
    EXPECT_FALSE(section.Has("No Audio Pin Found!"));
    ASSERT_TRUE(section.video.IsValid());
    ASSERT_TRUE(section.audio.IsValid());
    EXPECT_TRUE(FirstMajorType(section.video) == MEDIATYPE_Video);
    EXPECT_TRUE(FirstMajorType(section.audio) == MEDIATYPE_Audio);
    EXPECT_EQ(OwnerName(section.video), "AVI Splitter");
    EXPECT_EQ(OwnerName(section.audio), "AVI Splitter");
    EXPECT_EQ(static_cast<const char*>(section.source.GetName()), std::string("AVI Splitter"));
    // Every media type met is described in the log.
    EXPECT_TRUE(section.Has("MediaType: MEDIATYPE_Audio  MEDIASUBTYPE_PCM - WMFORMAT_WaveFormatEx - "))
        << Dump(section.log);
    // A prefix is used because the rest of the line depends on the video format; exactly one match
    // means that the type was described once and not repeated.
    EXPECT_EQ(section.log.Starting("MediaType: MEDIATYPE_Video").size(), 1u);

    // The splitter stage turned the outside splitter's fast seeking off.
    DWORD value = 7, size = sizeof(value);
    // The variable starts at 7, a value that neither side writes, so a read that left it untouched
    // could not pass for a cleared setting.
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, splitterKey, "FastSeeking", RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
}

TEST(SourceSelection, MissingPinsAreReported)
{
    ComScope com;
    {
        // Video only, both asked for: true, and the audio pin is missing.
        Section section;
        // One of the two requested pins is enough for success; the missing one is only logged, so
        // callers have to test each pin before they use it.
        EXPECT_TRUE(section.Open("video.avi", 0));
        EXPECT_TRUE(section.video.IsValid());
        EXPECT_FALSE(section.audio.IsValid());
        EXPECT_TRUE(section.Has("No Audio Pin Found!"));
        EXPECT_FALSE(section.Has("No Video Pin Found!"));
    }
    {
        // No pin asked for: the source is placed and handed out, but the
        // call fails with the string-table text.
        Section section;
        // This is a failure that still fills the source: the splitter was placed before the pins
        // were considered. A false result therefore does not mean that the source wrapper is
        // empty.
        EXPECT_FALSE(section.Open("av.avi", 0, false, false));
        EXPECT_TRUE(section.InOrder({"No Video or Audio Pin!", "Could not find any video or audio data."}));
        EXPECT_EQ(static_cast<const char*>(section.source.GetName()), std::string("AVI Splitter"));
        // The line is fetched again to check its level and code, which InOrder does not look at.
        // The count is asserted first because the next checks index into the result.
        auto failures = section.log.Starting("Could not find any video or audio data.");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].level, 1);
        EXPECT_EQ(failures[0].code, E_FAIL);
        // The hint about encryption is kept for ".vob" files, so an AVI that fails for the same
        // reason must not show it.
        EXPECT_FALSE(section.Has("Maybe the file is encrypted or an incorrect decoder is installed."));
    }
    {
        // A splitter that describes none of its streams (Wine's, on an AVI
        // whose one stream is text): nothing found.
        Section section;
        EXPECT_FALSE(section.Open("textonly.avi", 0));
        EXPECT_TRUE(section.InOrder({"Finding Pins for Media Types: 0", "No Video Pin Found!", "No Audio Pin Found!",
                                     "Could not find any video or audio data."}))
            << Dump(section.log);
    }
}

// Both calls have to give up before a section starts. They share one set of wrappers, which works
// as a check because neither call may fill them, and the log must show no filter added.
TEST(SourceSelection, MissingOrNamelessFileGivesFalseWithoutASection)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    iBaseFilter source;
    iPin video, audio;
    EXPECT_FALSE(graph.AddSourceFilter(nullptr, &source, &video, &audio, 0));
    EXPECT_FALSE(graph.AddSourceFilter(FixturePath("no such file.mpg").c_str(), &source, &video, &audio, 0));
    EXPECT_FALSE(source.IsValid());
    EXPECT_FALSE(video.IsValid());
    EXPECT_FALSE(audio.IsValid());
    EXPECT_TRUE(AddedFilters(log).empty());
}

TEST(SourceSelection, RealMediaAndAc3StepsPlaceTheirSplitters)
{
    ComScope com;
    SplitterClasses classes({});
    {
        std::unique_ptr<kit::ClassRegistration> rm(
            OfferSplitter(S::RealMediaSplitter, {{standin::VideoType()}, {standin::AudioType()}}));
        Section section;
        // The content is noise, so the extension and the registered splitter decide the result
        // here, not anything found in the file.
        EXPECT_TRUE(section.Open("noise.rm", 0)) << Dump(section.log);
        EXPECT_TRUE(
            section.InOrder({"Detected RealMedia File", "Adding filter: RealMedia Splitter", "Finding Pins..."}));
        // A RealMedia splitter that was placed ends the search, so the AC3 guess must not be tried
        // after it.
        EXPECT_FALSE(section.Has("Maybe AC3?"));
        EXPECT_EQ(OwnerName(section.video), "RealMedia Splitter");
        EXPECT_EQ(OwnerName(section.audio), "RealMedia Splitter");
    }
    {
        // A RealMedia splitter that cannot be had leaves the automatic step.
        kit::ClassRegistration refused(S::RealMediaSplitter, standin::RefusingCreator());
        Section section;
        // The add is logged before the filter is created, so "Adding filter: RealMedia Splitter"
        // appears even though creation is refused. The automatic step then finds nothing for noise
        // and ends the call.
        EXPECT_FALSE(section.Open("noise.rm", 0));
        EXPECT_TRUE(section.InOrder(
            {"Detected RealMedia File", "Adding filter: RealMedia Splitter", "Error: Auto-find and add splitter"}))
            << Dump(section.log);
    }
    {
        std::unique_ptr<kit::ClassRegistration> ac3(
            OfferSplitter(S::Ac3Parser, {{standin::AudioType(MEDIASUBTYPE_DOLBY_AC3)}}));
        Section section;
        // The parser has one audio pin and no video, which still counts as success under the rule
        // that one pin is enough.
        EXPECT_TRUE(section.Open("noise.ac3", 0)) << Dump(section.log);
        EXPECT_TRUE(
            section.InOrder({"Maybe AC3?", "Adding filter: AC3 Splitter", "Finding Pins...", "No Video Pin Found!"}));
        EXPECT_FALSE(section.video.IsValid());
        EXPECT_EQ(OwnerName(section.audio), "AC3 Splitter");
    }
}

TEST(SourceSelection, VobWithoutVideoOrAudioAddsTheEncryptionHint)
{
    ComScope com;
    // An MPEG-2 splitter that finds nothing but a text stream.
    std::unique_ptr<kit::ClassRegistration> demux(
        OfferSplitter(S::Mpeg2Demultiplexer, {{CMediaType(&MEDIATYPE_Text)}}));
    // Both names run through the same splitter and end with the same missing pins, so the file
    // extension is the only thing left that can decide whether the hint is logged.
    for (const char* name : {"mpeg2.vob", "mpeg2.mpg"}) {
        SCOPED_TRACE(name);
        Section section;
        EXPECT_FALSE(section.Open(name, 0));
        EXPECT_TRUE(section.InOrder({"MPEG-2 Splitter connected.", "No Video Pin Found!", "No Audio Pin Found!",
                                     "Could not find any video or audio data."}))
            << Dump(section.log);
        bool vob = std::string(name) == "mpeg2.vob";
        auto hint = section.log.Starting("Maybe the file is encrypted or an incorrect decoder is installed.");
        // One hint is expected for the ".vob" name and none for ".mpg"; the assertion also guards
        // the hint[0] reads below.
        ASSERT_EQ(hint.size(), vob ? 1u : 0u);
        if (vob) {
            EXPECT_EQ(hint[0].level, 1);
            EXPECT_EQ(hint[0].code, E_FAIL);
        }
    }
}

// The reader's two pins carry subtypes that ask for a codec handler each. The blocks below show
// what comes back when the handlers are refused, when they connect, and when the older source is
// selected instead of the reader.
TEST(SourceSelection, WindowsMediaSourceAndItsCodecHandlers)
{
    ComScope com;
    // This registration stays for all three blocks, so the last one shows that the setting alone
    // turns the section away from a reader that is available.
    std::unique_ptr<kit::ClassRegistration> reader(
        OfferSplitter(S::WMAsfReader, {{WmType(T::WMVideoNeedsIcm)}, {WmType(T::WMAudioNeedsAcm)}}));
    {
        // Handlers that cannot be had: the reader's own pins are taken.
        kit::ClassRegistration icm(S::WMIcmHandler, standin::RefusingCreator());
        kit::ClassRegistration acm(S::WMAcmHandler, standin::RefusingCreator());
        Section section;
        EXPECT_TRUE(section.Open("clip.WMV", 0)) << Dump(section.log);
        // "Connect Failed" is listed twice, so each handler has to fail on its own: a failed video
        // handler does not stop the attempt for audio. The call still succeeds, since the reader's
        // own pins are left to hand out.
        EXPECT_TRUE(
            section.InOrder({"Adding Windows Media Format Source (AsfReader)", "Incorrect Windows Media Version",
                             "Adding filter: Windows Media Source", "Finding Pins...",
                             "Trying to connect WM ICM Handler", "Adding filter: WM ICM Handler", "Connect Failed",
                             "Trying to connect WM ACM Handler", "Adding filter: WM ACM Handler", "Connect Failed"}))
            << Dump(section.log);
        EXPECT_EQ(section.log.Starting("Incorrect Windows Media Version")[0].level, 2);
        EXPECT_EQ(section.log.Starting("Connect Failed")[0].level, 1);
        EXPECT_EQ(OwnerName(section.video), "Windows Media Source");
        EXPECT_EQ(OwnerName(section.audio), "Windows Media Source");
        ExpectGraphFile("fail1.grf");
        ExpectGraphFile("fail2.grf");
    }
    {
        // Handlers that connect hand out their own output pins.
        std::unique_ptr<kit::ClassRegistration> icm(OfferSplitter(S::WMIcmHandler, {{standin::VideoType()}}));
        std::unique_ptr<kit::ClassRegistration> acm(OfferSplitter(S::WMAcmHandler, {{standin::AudioType()}}));
        Section section;
        EXPECT_TRUE(section.Open("clip.asf", 0)) << Dump(section.log);
        EXPECT_FALSE(section.Has("Connect Failed"));
        EXPECT_EQ(OwnerName(section.video), "WM ICM Handler");
        EXPECT_EQ(OwnerName(section.audio), "WM ACM Handler");
        // The handlers only replace the pins. The source stays the Windows Media reader, so source
        // and pins belong to different filters here.
        EXPECT_EQ(static_cast<const char*>(section.source.GetName()), std::string("Windows Media Source"));
    }
    {
        // The older source filter, when the program is set to it; not there.
        kit::ClassRegistration old(S::WMSource, standin::RefusingCreator());
        // This is a program-wide setting, so it is raised just for the one Open call and put back
        // before the checks; left at 1 it would change the route of every later Windows Media
        // test.
        DirectShow::g_UseWMSource = 1;
        Section section;
        EXPECT_FALSE(section.Open("clip.wma", 0));
        DirectShow::g_UseWMSource = 0;
        EXPECT_TRUE(section.InOrder({"Adding Windows Media Format Source (WmSource)", "EnumPins Failed"}))
            << Dump(section.log);
        EXPECT_EQ(section.log.Starting("EnumPins Failed")[0].code, E_FAIL);
        // The version line belongs to the reader's route, so its absence confirms that the reader
        // was not tried after the older source had failed.
        EXPECT_FALSE(section.Has("Incorrect Windows Media Version"));
    }
}

// A DV stream that carries picture and sound together is neither a video nor an audio pin. The
// first pass over the AVI source therefore finds no video, a DV splitter is attached behind it,
// and a second pass over that splitter finds both pins.
TEST(SourceSelection, InterleavedDvGetsTheDvSplitterAndASecondPass)
{
    ComScope com;
    CMediaType dv(&MEDIATYPE_Interleaved);
    dv.SetSubtype(&MEDIASUBTYPE_dvsd);
    dv.SetFormatType(&FORMAT_DvInfo);
    std::unique_ptr<kit::ClassRegistration> avi(OfferSplitter(S::AviFileSource, {{dv}}));
    std::unique_ptr<kit::ClassRegistration> splitter(OfferSplitter(
        S::DVSplitter, {{standin::VideoType(MEDIASUBTYPE_dvsd)}, {standin::AudioType(MEDIASUBTYPE_PCM)}}));
    Section section;
    EXPECT_TRUE(section.Open("clip.avs", 0)) << Dump(section.log);
    EXPECT_TRUE(section.InOrder({"Adding filter: AVI Source", "Finding Pins...",
                                 "MediaType: MEDIATYPE_Interleaved  MEDIASUBTYPE_dvsd - FORMAT_DvInfo - ",
                                 "No Video Pin Found!", "Trying to connect to DV Splitter",
                                 "Adding filter: DV Splitter", "Finding Pins..."}))
        << Dump(section.log);
    // The audio report must not appear at all: the first pass turns to the DV splitter after the
    // missing video, and the second pass does find audio.
    EXPECT_FALSE(section.Has("No Audio Pin Found!"));
    // Unlike the Windows Media handlers, the DV splitter takes the place of the source that is
    // handed out, not only of its pins.
    EXPECT_TRUE(ClassOf(section.source) == S::DVSplitter);
    EXPECT_EQ(OwnerName(section.video), "DV Splitter");
    EXPECT_EQ(OwnerName(section.audio), "DV Splitter");
}

TEST(SourceSelection, M2vTakesThePushSourceOrTheLookup)
{
    ComScope com;
    // An MPEG-2 splitter is on offer in both blocks, so the first block also shows that the push
    // source is preferred when it can be created.
    SplitterClasses classes({S::Mpeg2Splitter});
    {
        kit::PushSourceConfig config;
        config.types = {standin::VideoType()};
        // The configuration is copied into the creator, which may run at any time while the
        // registration lives.
        kit::ClassRegistration push(S::PushSource, [config](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return kit::PushSource::Create(config, phr);
        });
        Section section;
        EXPECT_TRUE(section.Open("mpeg2.m2v", 1)) << Dump(section.log);
        // One entry means that no splitter follows: the push source delivers the video stream
        // itself.
        EXPECT_EQ(AddedFilters(section.log), std::vector<std::string>{"PushSource"});
        EXPECT_EQ(static_cast<const char*>(section.source.GetName()), std::string("PushSource"));
        EXPECT_EQ(OwnerName(section.video), "PushSource");
        EXPECT_TRUE(section.Has("No Audio Pin Found!"));
    }
    {
        // Without it: the lookup names MPEG-1 video, the probe MPEG-2, so the
        // MPEG-2 step splits it.
        kit::ClassRegistration refused(S::PushSource, standin::RefusingCreator());
        Section section;
        EXPECT_TRUE(section.Open("mpeg2.m2v", 1)) << Dump(section.log);
        // The refused push source must not be listed, so the splitter is the only filter added by
        // name.
        EXPECT_EQ(AddedFilters(section.log), std::vector<std::string>{"MPEG-2 Splitter"});
        EXPECT_TRUE(ClassOf(section.source) == S::Mpeg2Splitter);
    }
}

TEST(SourceSelection, QuickTimeFamilyTakesOurSourceOrTheLookup)
{
    ComScope com;
    SplitterClasses classes({S::Mpeg2Splitter});
    {
        kit::PushSourceConfig config;
        config.types = {standin::VideoType(MEDIASUBTYPE_RGB24)};
        kit::ClassRegistration source(S::QuickTimeSource, [config](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return kit::PushSource::Create(config, phr);
        });
        // One registration serves all five names, and each Section creates its own source from it.
        // "clip.M4V" is there to show that the extension is compared without regard to case.
        for (const char* name : {"phone.mp4", "clip.M4V", "clip.mov", "clip.3gp", "clip.3g2"}) {
            SCOPED_TRACE(name);
            Section section;
            EXPECT_TRUE(section.Open(name, 1)) << Dump(section.log);
            EXPECT_EQ(AddedFilters(section.log), std::vector<std::string>{"QuickTime Source"});
            EXPECT_EQ(OwnerName(section.video), "QuickTime Source");
        }
    }
    {
        // A file it does not load goes the lookup's way, which reports it.
        kit::ClassRegistration refused(S::QuickTimeSource, standin::RefusingCreator());
        Section section;
        // With the source refused, the damaged file goes to the lookup and fails there. No filter
        // is added by name, although an MPEG-2 splitter is on offer.
        EXPECT_FALSE(section.Open("damaged.mp4", 1));
        EXPECT_TRUE(AddedFilters(section.log).empty()) << Dump(section.log);
    }
}

TEST(SourceSelection, FailureTextsComeFromTheStringTableInTheThreadsLanguage)
{
    // The text is chosen by the thread's locale at the time of each call, so the locale is
    // switched between calls. The texts are kept in CString objects, and the saved locale is put
    // back before the first check.
    LCID saved = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    CString german = DirectShow::SourceSelectionText(DirectShow::IDS_NO_VIDEO_OR_AUDIO);
    // This is fetched while the thread is still German, so the English answer below shows the
    // fallback and not a match for the language.
    CString fallback = DirectShow::SourceSelectionText(DirectShow::IDS_MAYBE_ENCRYPTED);
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
    CString english = DirectShow::SourceSelectionText(DirectShow::IDS_NO_VIDEO_OR_AUDIO);
    SetThreadLocale(saved);
    EXPECT_STREQ(german, "Video- oder Audiodaten konnten nicht gefunden werden.");
    EXPECT_STREQ(english, "Could not find any video or audio data.");
    // An entry the program's table lacks: the toolkit's own English text.
    EXPECT_STREQ(fallback, "Maybe the file is encrypted or an incorrect decoder is installed.");
}

// The MPEG kinds users have, through the filters the prefix registers (no
// stand-in of the test kit): every splitter choice opens each with our own
// splitter or push source, never with the platform's MPEG-I Stream
// Splitter, whose connection fails for system streams with video.
TEST(SourceSelection, EveryMpegKindOpensWithOurOwnFiltersForEveryChoice)
{
    ComScope com;
    struct Row {
        const char* fixture;
        const char* connected;  // the splitter step's success line, or none
        CLSID owner;
        bool audio;
    } rows[] = {
        {"mpeg1.mpg", "MPEG-1 Splitter connected.", S::MpgSplitter, true},
        {"vcd.mpg", "MPEG-1 Splitter connected.", S::MpgSplitter, true},
        {"mpeg2sys.mpg", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mpeg2.mpg", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mplex.mpg", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mpeg2.vob", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mpeg2.ts", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mpeg2.m2ts", "MPEG-2 Splitter connected.", S::MpgSplitter, true},
        {"mpeg1.mpv", nullptr, S::PushSource, false},
        {"mpeg2.m2v", nullptr, S::PushSource, false},
    };
    // Ten fixtures with five choices make 50 openings, each with a fresh graph and log. The trace
    // names both values, since the assertions alone would not tell which pair failed.
    for (const Row& row : rows) {
        for (int choice : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(row.fixture) + " with choice " + std::to_string(choice));
            Section section;
            ASSERT_TRUE(section.Open(row.fixture, choice)) << Dump(section.log);
            // The two elementary streams have no success line to look for: the push source takes
            // them without a splitter step, and the owner check below covers them.
            if (row.connected)
                EXPECT_TRUE(section.Has(row.connected)) << Dump(section.log);
            EXPECT_FALSE(section.Has("Error: Auto-find and add splitter"));
            ASSERT_TRUE(section.video.IsValid()) << Dump(section.log);
            EXPECT_TRUE(FirstMajorType(section.video) == MEDIATYPE_Video);
            // The expected owner does not depend on the choice: a choice may change which class is
            // tried first, but the same filter has to end up with the pin.
            EXPECT_TRUE(OwnerClassOf(section.video) == row.owner) << Dump(section.log);
            // Checked in both directions: the system streams must give audio, and the elementary
            // streams, which hold video alone, must leave the audio pin unset.
            EXPECT_EQ(section.audio.IsValid(), row.audio) << Dump(section.log);
            if (row.audio)
                EXPECT_TRUE(FirstMajorType(section.audio) == MEDIATYPE_Audio);
        }
    }
}
