// Graph building with kit filters in Wine's graph manager: the log lines of
// adding, connecting and removing, refused and impossible connections, and
// taking a graph apart; pins, owners and media types of filters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MediaGraph.h"
#include "MediaGraphTestSupport.h"

#include "CaptureSink.h"
#include "PushSource.h"

namespace {

using DirectShow::iBaseFilter;
using DirectShow::iPin;
using DirectShow::nFilterGraph;

// A base-class filter starts with a reference count of zero, so this query takes the first
// reference. It is written straight into the wrapper, which then owns it and ends the filter's
// life when it lets go. A null filter gives an empty wrapper.
iBaseFilter Wrap(CBaseFilter* filter)
{
    iBaseFilter wrapper;
    IBaseFilter* raw = nullptr;
    if (filter)
        filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&raw));
    *wrapper.HeldAddress() = raw;
    return wrapper;
}

iBaseFilter KitSource(std::vector<CMediaType> types)
{
    kit::PushSourceConfig config;
    config.types = std::move(types);
    config.samples = kit::CountingSamples(2, 16, 100000);
    HRESULT hr = S_OK;
    return Wrap(kit::PushSource::Create(config, &hr));
}

iBaseFilter KitSink(std::vector<GUID> subtypes)
{
    kit::CaptureSinkConfig config;
    config.subtypes = std::move(subtypes);
    HRESULT hr = S_OK;
    return Wrap(kit::CaptureSink::Create(config, &hr));
}

std::string PinName(IPin* pin)
{
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    // QueryPinInfo adds a reference to the owning filter, which would leak if it were not released
    // here.
    if (info.pFilter)
        info.pFilter->Release();
    char name[MAX_PIN_NAME];
    WideCharToMultiByte(CP_ACP, 0, info.achName, -1, name, sizeof(name), nullptr, nullptr);
    return name;
}

// Lists the names in the order in which the graph enumerates its filters; the removal test relies
// on that order.
std::vector<std::string> FilterNames(nFilterGraph& graph)
{
    std::vector<std::string> names;
    IEnumFilters* filters = nullptr;
    graph.GetGraphBuilder()->EnumFilters(&filters);
    IBaseFilter* raw = nullptr;
    while (filters->Next(1, &raw, nullptr) == S_OK) {
        // A new wrapper for each turn takes over the reference from Next and releases it at the
        // end of the turn.
        iBaseFilter filter;
        *filter.HeldAddress() = raw;
        names.push_back(std::string(filter.GetName()));
    }
    filters->Release();
    return names;
}

}  // namespace

// The source offers only subtype KitA and the sink takes only KitB, so the pins exist but cannot
// agree on a type.
TEST(GraphBuilding, RefusedConnectionLogsConnectingThenConnectFailed)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    iBaseFilter source = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter sink = KitSink({kit::MEDIASUBTYPE_KitB});
    ASSERT_TRUE(graph.AddFilter(source, "Kit Source"));
    ASSERT_TRUE(graph.AddFilter(sink, "Kit Sink"));
    iPin output = source.GetOutputPin(0);
    iPin input = sink.GetInputPin(0);
    ASSERT_TRUE(output.IsValid() && input.IsValid());

    // Drops the two lines about adding the filters, so that the indexes below count only the
    // connection attempt.
    log.lines.clear();
    EXPECT_FALSE(graph.ConnectFilters(source, sink));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "Connecting: Kit Source/" + PinName(output) + " -> Kit Sink/" + PinName(input));
    EXPECT_EQ(log.lines[0].level, 0);
    const std::string failed = log.lines[1].text;
    EXPECT_EQ(log.lines[1].level, 1);
    ASSERT_EQ(failed.rfind("Connect failed. (", 0), 0u) << failed;
    // The prefix up to the bracket has 17 characters, so the number starts at index 17, and
    // parsing stops at the blank behind it. The code is taken from the line because the graph
    // manager chooses it; the whole line is then rebuilt from the code and its description.
    HRESULT hr = static_cast<HRESULT>(std::stoul(failed.substr(17), nullptr, 16));
    EXPECT_TRUE(FAILED(hr));
    char code[16];
    std::snprintf(code, sizeof(code), "%x", static_cast<unsigned>(hr));
    EXPECT_EQ(failed,
              "Connect failed. (" + std::string(code) + " . " + std::string(nDXError::GetErrorDescription(hr)) + ")");
    EXPECT_EQ(FilterNames(graph).size(), 2u);  // both stay, unconnected
    EXPECT_FALSE(source.IsConnected());
}

TEST(GraphBuilding, MissingPinsAreRefusedWithoutConnecting)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    iBaseFilter source = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter other = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    graph.AddFilter(source, "A");
    graph.AddFilter(other, "B");
    log.lines.clear();

    iPin output = source.GetOutputPin(0);
    // A null pin is refused before anything is logged, unlike a pin that a filter could not
    // supply.
    EXPECT_FALSE(graph.ConnectPins(output, nullptr));
    EXPECT_TRUE(log.lines.empty());

    // A destination without input pins, a source without a second output.
    EXPECT_FALSE(graph.ConnectPinToFilter(output, other));
    EXPECT_FALSE(graph.ConnectFilters(source, other, 1, 0));
    // One failure comes from the filter without an input. Two come from the next call, which looks
    // up both ends even though output 1 is already missing.
    EXPECT_EQ(log.Starting("Filter::GetPin failed").size(), 3u);
    EXPECT_EQ(log.Starting("Filter::GetPin failed")[0].level, 1);
    EXPECT_TRUE(log.Starting("Connecting").empty());

    // The switch is global: while it is set, the same null pin raises nDXError with E_POINTER
    // instead of returning false. It has to be turned off again or later tests would throw as
    // well.
    DirectShow::g_ThrowErrors = true;
    try {
        graph.ConnectPins(nullptr, output);
        ADD_FAILURE() << "no exception";
    } catch (const nDXError& error) {
        EXPECT_EQ(error.m_Code, E_POINTER);
    }
    DirectShow::g_ThrowErrors = false;
}

TEST(GraphBuilding, NamesInLogLinesAreCutTo99Characters)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    // 120 characters are more than the log keeps for a connection but still fit into the graph's
    // own name field of 128.
    const std::string longName(120, 'n');
    iBaseFilter source = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter sink = KitSink({kit::MEDIASUBTYPE_KitA});
    ASSERT_TRUE(graph.AddFilter(source, longName.c_str()));
    ASSERT_TRUE(graph.AddFilter(sink, nullptr));  // the graph manager names it
    // The line for adding prints the name uncut; only the line for connecting shortens it.
    EXPECT_EQ(log.lines[0].text, "Adding filter: " + longName);
    EXPECT_EQ(log.lines[1].text, "Adding filter: (null)");
    EXPECT_FALSE(sink.GetName().IsEmpty());
    ASSERT_TRUE(graph.ConnectFilters(source, sink));
    auto connecting = log.Starting("Connecting: ");
    ASSERT_EQ(connecting.size(), 1u);
    // Searching backwards from position 0 tests for a prefix. The rest of the line is left open
    // because the graph manager picked the sink's name.
    EXPECT_EQ(connecting[0].text.rfind("Connecting: " + std::string(99, 'n') + "/Output -> ", 0), 0u);
    EXPECT_TRUE(source.IsConnected());
}

TEST(GraphBuilding, TakingAGraphApartRemovesEveryFilterOnceDisconnected)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    iBaseFilter source = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter sink = KitSink({kit::MEDIASUBTYPE_KitA});
    iBaseFilter spare = KitSink({kit::MEDIASUBTYPE_KitA});
    graph.AddFilter(source, "Source");
    graph.AddFilter(sink, "Sink");
    ASSERT_TRUE(graph.ConnectFilters(source, sink));

    // Only the filter without a connection goes.
    graph.AddFilter(spare, "Spare");
    log.lines.clear();
    // Connected filters are left alone, so a graph is taken apart in two steps: disconnect
    // everything, then remove.
    EXPECT_TRUE(graph.RemoveUnconnectedFilters());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "Removing filter: Spare");
    EXPECT_TRUE(graph.RemoveUnconnectedFilters());  // fully connected: nothing
    EXPECT_EQ(log.lines.size(), 1u);

    // Taken before the removal, as the names cannot be read from the graph afterwards.
    std::vector<std::string> order = FilterNames(graph);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_TRUE(graph.DisconnectAllFilters());
    EXPECT_FALSE(source.IsConnected());
    EXPECT_FALSE(sink.IsConnected());
    log.lines.clear();
    EXPECT_TRUE(graph.RemoveUnconnectedFilters());
    // Two lines in the enumeration order show that removing one filter does not make the walk miss
    // the next.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "Removing filter: " + order[0]);
    EXPECT_EQ(log.lines[1].text, "Removing filter: " + order[1]);
    EXPECT_TRUE(FilterNames(graph).empty());
    EXPECT_FALSE(source.GetGraph().IsValid());  // in no graph any more
    EXPECT_FALSE(source.DisconnectAll());       // VFW_E_NOT_IN_GRAPH
}

TEST(GraphBuilding, SourceFiltersRemovalFromTheGraphAndDirectConnections)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    std::string file = FixturePath("short.wav");
    iBaseFilter source = graph.AddSourceFilter(file.c_str(), nullptr);
    ASSERT_TRUE(source.IsValid());
    EXPECT_STREQ(source.GetName(), file.c_str());  // named after the file
    // A file that does not exist and a null name both give an empty filter and no exception.
    EXPECT_FALSE(graph.AddSourceFilter("Z:\\no\\such\\file.wav", "x").IsValid());
    EXPECT_FALSE(graph.AddSourceFilter(nullptr, "x").IsValid());

    iBaseFilter kitSource = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter kitSink = KitSink({kit::MEDIASUBTYPE_KitA});
    graph.AddFilter(kitSource, "Kit Source");
    graph.AddFilter(kitSink, "Kit Sink");
    iPin output = kitSource.GetOutputPin(0);
    iPin input = kitSink.GetInputPin(0);
    log.lines.clear();
    CMediaType type = kit::MakeType(kit::MEDIASUBTYPE_KitA);
    // A direct connection is made with exactly the given type, without other filters being put in
    // between.
    EXPECT_TRUE(graph.ConnectDirect(output, input, &type));
    EXPECT_TRUE(log.lines.empty());  // no log line for a direct connection
    EXPECT_TRUE(kitSink.IsConnected());

    // Afterwards the wrapper is empty, so a second removal has nothing to work on and returns
    // false.
    EXPECT_TRUE(source.RemoveFromGraph(true));
    EXPECT_FALSE(source.IsValid());
    EXPECT_FALSE(source.RemoveFromGraph(false));  // nothing held
    // Only the file source has gone; the two connected kit filters stay.
    EXPECT_EQ(FilterNames(graph).size(), 2u);
}

TEST(FiltersAndPins, PinsOwnersAndMediaTypes)
{
    ComScope com;
    RecordingLog log;
    nFilterGraph graph;
    // The first type has no subtype and 8 format bytes starting with 0x10; the second has a real
    // subtype and 4 bytes. The sizes and first bytes tell the two apart below.
    CMediaType untyped = kit::MakeType(GUID_NULL, 1, 8, 0x10);
    CMediaType typed = kit::MakeType(kit::MEDIASUBTYPE_KitB, 1, 4, 0x20);
    iBaseFilter source = KitSource({untyped, typed});
    iBaseFilter sink = KitSink({});
    graph.AddFilter(source, "Typed Source");
    graph.AddFilter(sink, "Kit Sink");

    EXPECT_FALSE(source.GetInputPin(0).IsValid());
    iPin output = source.GetOutputPin(0);
    ASSERT_TRUE(output.IsValid());
    EXPECT_FALSE(source.GetOutputPin(1).IsValid());
    // One line for the missing input and one for the missing second output; the valid pin in
    // between logs nothing.
    EXPECT_EQ(log.Starting("Filter::GetPin failed").size(), 2u);

    iBaseFilter owner = output.GetFilter();
    // The owner wrapper keeps no reference of its own here, so it must not be used after the
    // filter has gone.
    EXPECT_EQ(owner.GetHeld(), nullptr);  // attached only
    EXPECT_STREQ(owner.GetName(), "Typed Source");
    EXPECT_EQ(source.GetGraph().GetOwner() != nullptr, true);
    EXPECT_TRUE(source.QueryVendorInfo().IsEmpty());

    nArray<DirectShow::nMediaType> types;
    ASSERT_TRUE(output.GetMediaTypes(types));
    ASSERT_EQ(types.GetSize(), 2);
    EXPECT_EQ(types[0].cbFormat, 8u);
    EXPECT_EQ(types[0].pbFormat[0], 0x10);
    EXPECT_EQ(types[1].subtype, kit::MEDIASUBTYPE_KitB);
    // With true, the first type whose subtype is not GUID_NULL is chosen, here the second; with
    // false it is simply the first.
    EXPECT_EQ(output.GetPreferredMediaType(true).subtype, kit::MEDIASUBTYPE_KitB);
    EXPECT_EQ(output.GetPreferredMediaType(false).subtype, GUID_NULL);
    EXPECT_EQ(output.GetPreferredMediaType(false).cbFormat, 8u);

    iBaseFilter bare = KitSource({});
    iPin barePin = bare.GetOutputPin(0);
    // Three leftover entries show that the call empties the array even when the pin offers no
    // types.
    types.SetSize(3);
    ASSERT_TRUE(barePin.GetMediaTypes(types));
    EXPECT_EQ(types.GetSize(), 0);
    EXPECT_TRUE(barePin.GetPreferredMediaType(true).IsEmpty());

    // Interfaces of filters, found through the graph.
    IBaseFilter* flagged = graph.FindFilterInterface(IID_IAMFilterMiscFlags);
    // What comes back is the filter that offers the interface, not the interface itself, so it
    // equals the pointer held for the sink.
    EXPECT_EQ(flagged, sink.GetHeld());
    EXPECT_EQ(graph.FindFilterInterface(IID_IAMStreamConfig), nullptr);  // a pin's interface, not a filter's
}

TEST(GraphBuilding, SeekingReportNamesTheFiltersAndIsCutAt480Characters)
{
    ComScope com;
    nFilterGraph graph;
    iBaseFilter source = KitSource({kit::MakeType(kit::MEDIASUBTYPE_KitA)});
    iBaseFilter sink = KitSink({kit::MEDIASUBTYPE_KitA});
    graph.AddFilter(source, "Source");
    graph.AddFilter(sink, "Sink");
    ASSERT_TRUE(graph.ConnectFilters(source, sink));
    // Text already present must survive, since the report is appended to the caller's string.
    CString report = "Graph:\n";
    graph.CheckSeekingSupport(report);
    std::string text(report);
    EXPECT_EQ(text.rfind("Graph:\n", 0), 0u);  // appended to
    // The sink passes seeking to the source's pin, which reports its position;
    // the source filter itself offers no seeking.
    EXPECT_NE(text.find("Sink\nIMediaSeeking support.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Source\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Source\nIMediaSeeking"), std::string::npos) << text;

    // Filters with long names make the report longer than 480 characters.
    for (int i = 0; i < 8; ++i) {
        // The wrapper ends with each turn, so from then on the graph alone keeps the filter alive.
        iBaseFilter extra = KitSink({});
        char name[80];
        // Each name has 57 characters, so eight with their line ends make 464. The lines for
        // Source and Sink, with the sink's seeking line, add 35 and bring the report to at least
        // 499.
        std::snprintf(name, sizeof(name), "Sink %d with a name long enough to fill the report quickly", i);
        ASSERT_TRUE(graph.AddFilter(extra, name));
    }
    CString full;
    graph.CheckSeekingSupport(full);
    // The report keeps 480 characters, and the six of the closing mark come on top, 486 in all.
    ASSERT_EQ(full.GetLength(), 480 + 6);
    EXPECT_STREQ(full.Right(6), " [...]");
}
