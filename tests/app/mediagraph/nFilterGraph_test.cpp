// The filter graph on Wine's graph manager: a WAV file played through File
// Source, Wave Parser and Null Renderer with events arriving through the
// notify window, the progress tick, several events per message, the
// running object table, the seeking report and graph files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "MediaGraph.h"
#include "MediaGraphTestSupport.h"
#include "nFilePath.h"
#include "quartz_supplement.h"

#include "PushSource.h"

#include <shlobj.h>

namespace {

using DirectShow::nFilterGraph;

struct Recorder : DirectShow::iFilterGraphNotify {
    struct Event {
        long code;
        LONGLONG param1;
        LONGLONG param2;
        DWORD thread;
        DWORD time;
    };
    std::vector<Event> events;
    // Release the graph inside the handler on this code, as the conversion
    // profile does on completion.
    long releaseOn = 0;

    void OnGraphEvent(nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override
    {
        events.push_back({code, param1, param2, GetCurrentThreadId(), GetTickCount()});
        if (releaseOn && code == releaseOn) {
            graph->Stop();
            graph->Release();
        }
    }
    int Count(long code) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.code == code;
        return n;
    }
};

// File Source -> Wave Parser -> Null Renderer, built with the toolkit.
struct WavGraph {
    nFilterGraph graph;
    DirectShow::iBaseFilter source;
    DirectShow::nBaseFilter parser{CLSID_WAVEParser};
    DirectShow::nBaseFilter renderer{CLSID_NullRenderer};

    bool Build(const char* file)
    {
        source = graph.AddSourceFilter(FixturePath(file).c_str(), "Source");
        return source.IsValid() && parser.IsValid() && renderer.IsValid() && graph.AddFilter(parser, "Wave Parser") &&
               graph.AddFilter(renderer, "Null Renderer") && graph.ConnectFilters(source, parser) &&
               graph.ConnectFilters(parser, renderer);
    }
};

std::wstring RotName(IUnknown* graph)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"!FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(graph)),
                  static_cast<unsigned>(GetCurrentProcessId()));
    return name;
}

// The object registered under the display name, or null.
IUnknown* FindInRot(const std::wstring& displayName)
{
    IRunningObjectTable* table = nullptr;
    if (FAILED(GetRunningObjectTable(0, &table)))
        return nullptr;
    IBindCtx* context = nullptr;
    CreateBindCtx(0, &context);
    IEnumMoniker* monikers = nullptr;
    IUnknown* found = nullptr;
    if (SUCCEEDED(table->EnumRunning(&monikers))) {
        IMoniker* moniker = nullptr;
        while (!found && monikers->Next(1, &moniker, nullptr) == S_OK) {
            LPOLESTR name = nullptr;
            if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name) {
                if (displayName == name)
                    table->GetObject(moniker, &found);
                CoTaskMemFree(name);
            }
            moniker->Release();
        }
        monikers->Release();
    }
    context->Release();
    table->Release();
    return found;
}

// A graph manager stand-in that persists itself: what the platform's graph
// writes into a graph file is its IPersistStream content.
class FakePersistentGraph : public IGraphBuilder, public IPersistStream {
public:
    std::string content;
    HRESULT saveResult = S_OK;
    bool clearedDirty = false;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
            *ppv = static_cast<IGraphBuilder*>(this);
        else if (riid == IID_IPersist || riid == IID_IPersistStream)
            *ppv = static_cast<IPersistStream*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }
    STDMETHODIMP Connect(IPin*, IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Render(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Abort() override { return E_NOTIMPL; }
    STDMETHODIMP ShouldOperationContinue() override { return E_NOTIMPL; }
    STDMETHODIMP GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_FilterGraph;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_OK; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override
    {
        clearedDirty = clearDirty != FALSE;
        if (FAILED(saveResult))
            return saveResult;
        ULONG written = 0;
        return stream->Write(content.data(), static_cast<ULONG>(content.size()), &written);
    }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
};

// How many files are named like the file or start with its name (a target
// and whatever temporary files were left beside it).
int FilesBeside(const std::string& file)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((file + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do
        ++n;
    while (FindNextFileA(find, &found));
    FindClose(find);
    return n;
}

// The "ActiveMovieGraph" stream of a graph file, "" when there is none.
std::string ReadGraphStream(const std::string& file)
{
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    IStorage* storage = nullptr;
    if (StgOpenStorage(wide, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage) != S_OK)
        return "";
    std::string content;
    IStream* stream = nullptr;
    if (storage->OpenStream(L"ActiveMovieGraph", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
        char buffer[256];
        ULONG read = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0)
            content.append(buffer, read);
        stream->Release();
    }
    storage->Release();
    return content;
}

}  // namespace

TEST(nFilterGraph, PlaysAWavFileAndReportsCompletionOnceOnThisThread)
{
    ComScope com;
    RecordingLog log;
    WavGraph wav;
    ASSERT_TRUE(wav.Build("short.wav"));
    EXPECT_EQ(log.Starting("Adding filter: Wave Parser").size(), 1u);
    EXPECT_EQ(log.Starting("Connecting: Source/").size(), 1u);
    EXPECT_EQ(log.Starting("Connecting: Wave Parser/").size(), 1u);
    EXPECT_TRUE(log.Starting("Connect failed").empty());

    LONGLONG duration = wav.graph.GetDuration();
    EXPECT_NEAR(static_cast<double>(duration), 4000000.0, 10000.0);  // 0.4 s

    Recorder recorder;
    ASSERT_TRUE(wav.graph.SetNotifyWindow(&recorder, false));
    ASSERT_NE(wav.graph.GetNotifyWindow(), nullptr);
    EXPECT_EQ(wav.graph.GetReceiver(), &recorder);
    ASSERT_TRUE(wav.graph.Run());
    EXPECT_EQ(log.Starting("Filtergraph - Run()").size(), 1u);
    EXPECT_TRUE(PumpMessages(5000, [&] { return recorder.Count(EC_COMPLETE) > 0; }));
    PumpMessages(400);  // nothing more comes
    EXPECT_EQ(recorder.Count(EC_COMPLETE), 1);
    EXPECT_EQ(recorder.Count(DirectShow::EC_PROGRESS_TICK), 0);  // no timer asked for
    for (const Recorder::Event& e : recorder.events)
        EXPECT_EQ(e.thread, GetCurrentThreadId()) << DirectShow::GetEventName(e.code);
    EXPECT_TRUE(wav.graph.Stop());
    EXPECT_EQ(wav.graph.GetState(1000), 0);
}

TEST(nFilterGraph, TicksArriveEvery300msWhileRunningAndNoneAfterStop)
{
    ComScope com;
    WavGraph wav;
    ASSERT_TRUE(wav.Build("long.wav"));
    LONGLONG duration = wav.graph.GetDuration();
    Recorder recorder;
    wav.graph.SetNotifyWindow(&recorder, true);
    DWORD start = GetTickCount();
    ASSERT_TRUE(wav.graph.Run());
    // About a second, and at least two ticks however slow the machine is.
    EXPECT_TRUE(PumpMessages(
        10000, [&] { return recorder.Count(DirectShow::EC_PROGRESS_TICK) >= 2 && GetTickCount() - start >= 1000; }));
    DWORD elapsed = GetTickCount() - start;
    ASSERT_TRUE(wav.graph.Stop());
    int ticks = recorder.Count(DirectShow::EC_PROGRESS_TICK);
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, static_cast<int>(elapsed / 300) + 1);  // never faster than every 300 ms
    // The n-th tick comes no sooner than n periods after the start. Counted
    // from the start rather than from the tick before: a tick handled late on
    // a busy machine leaves the next one its original due time, nearer.
    DWORD n = 0;
    for (const Recorder::Event& e : recorder.events) {
        if (e.code != DirectShow::EC_PROGRESS_TICK)
            continue;
        EXPECT_EQ(e.param1, 0);  // the fraction, truncated, before the end
        EXPECT_EQ(e.param2, duration);
        ++n;
        EXPECT_GE(e.time - start, n * 300 - 50) << "tick " << n;
    }
    PumpMessages(700);
    EXPECT_EQ(recorder.Count(DirectShow::EC_PROGRESS_TICK), ticks);
    EXPECT_EQ(recorder.Count(EC_COMPLETE), 0);

    // Without the progress timer, Run starts no tick.
    recorder.events.clear();
    wav.graph.SetNotifyWindow(&recorder, false);
    ASSERT_TRUE(wav.graph.Run());
    PumpMessages(700);
    wav.graph.Stop();
    EXPECT_EQ(recorder.Count(DirectShow::EC_PROGRESS_TICK), 0);
}

// A finished track's handler may start the next track, which deletes the
// graph whose window delivered the event: neither the delivery nor the
// window may touch the graph afterwards.
TEST(nFilterGraph, AReceiverMayDeleteTheGraphInsideItsEvent)
{
    ComScope com;
    struct Deleter : DirectShow::iFilterGraphNotify {
        WavGraph* wav = nullptr;
        int events = 0;
        long deleteOn = 0;
        void OnGraphEvent(nFilterGraph*, long code, LONGLONG, LONGLONG) override
        {
            ++events;
            if (wav && code == deleteOn) {
                delete wav;
                wav = nullptr;
            }
        }
    };
    for (const long code : {long(EC_COMPLETE), long(DirectShow::EC_PROGRESS_TICK)}) {
        Deleter deleter;
        deleter.deleteOn = code;
        deleter.wav = new WavGraph;
        ASSERT_TRUE(deleter.wav->Build("short.wav"));
        ASSERT_TRUE(deleter.wav->graph.SetNotifyWindow(&deleter, code == DirectShow::EC_PROGRESS_TICK));
        const HWND window = deleter.wav->graph.GetNotifyWindow();
        ASSERT_TRUE(deleter.wav->graph.Run());
        EXPECT_TRUE(PumpMessages(10000, [&] { return deleter.wav == nullptr; })) << code;
        const int events = deleter.events;
        PumpMessages(400);
        EXPECT_EQ(deleter.events, events) << code;  // nothing after the graph is gone
        EXPECT_FALSE(IsWindow(window)) << code;
    }
}

TEST(nFilterGraph, OneMessageDeliversEveryQueuedEventInOrder)
{
    ComScope com;
    nFilterGraph graph;
    ASSERT_TRUE(graph.IsValid());
    Recorder recorder;
    graph.SetNotifyWindow(&recorder, false);
    IMediaEventSink* sink = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(graph.GetGraphUnknown()->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))));
    sink->Notify(EC_USER + 10, 1, 2);
    sink->Notify(EC_USER + 11, 3, -4);
    sink->Release();

    MSG msg;
    DWORD start = GetTickCount();
    bool got = false;
    while (!(got = PeekMessageA(&msg, graph.GetNotifyWindow(), DirectShow::WM_GRAPH_NOTIFY, DirectShow::WM_GRAPH_NOTIFY,
                                PM_REMOVE)) &&
           GetTickCount() - start < 2000)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    ASSERT_TRUE(got);
    DispatchMessageA(&msg);  // this one message drains both
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].code, EC_USER + 10);
    EXPECT_EQ(recorder.events[0].param1, 1);
    EXPECT_EQ(recorder.events[0].param2, 2);
    EXPECT_EQ(recorder.events[1].code, EC_USER + 11);
    EXPECT_EQ(recorder.events[1].param2, -4);  // sign-extended
    PumpMessages(200);                         // a second message finds nothing left
    EXPECT_EQ(recorder.events.size(), 2u);

    // A receiver that releases the graph inside the handler stops the pump.
    recorder.events.clear();
    recorder.releaseOn = EC_USER + 12;
    ASSERT_TRUE(
        SUCCEEDED(graph.GetGraphUnknown()->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))));
    sink->Notify(EC_USER + 12, 0, 0);
    sink->Notify(EC_USER + 13, 0, 0);
    sink->Release();
    PumpMessages(500, [&] { return !recorder.events.empty(); });
    PumpMessages(200);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].code, EC_USER + 12);
    EXPECT_FALSE(graph.IsValid());
    EXPECT_EQ(graph.GetReceiver(), nullptr);
}

TEST(nFilterGraph, CreateAndReleaseEndNotificationAndEmptyTheGraph)
{
    ComScope com;
    nFilterGraph graph;
    Recorder recorder;
    graph.SetNotifyWindow(&recorder, true);
    ASSERT_TRUE(graph.Create());
    EXPECT_EQ(graph.GetReceiver(), nullptr);  // an owner calls SetNotifyWindow again
    EXPECT_TRUE(graph.IsValid());
    EXPECT_DOUBLE_EQ(graph.GetPositionFraction(), 0.0);  // no duration

    ASSERT_TRUE(graph.Release());
    EXPECT_FALSE(graph.IsValid());
    EXPECT_FALSE(graph.Run());
    EXPECT_EQ(graph.GetState(0), -1);
    EXPECT_EQ(graph.GetDuration(), 0);
    EXPECT_EQ(graph.get_Volume(), 0);
    EXPECT_EQ(graph.GetVideoSize().cx, 0);
    EXPECT_FALSE(graph.AddFilter(nullptr, "x"));

    // Wrapping another owner's graph borrows it.
    IGraphBuilder* other = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                           reinterpret_cast<void**>(&other))));
    {
        nFilterGraph wrapper(other);
        EXPECT_EQ(wrapper.GetGraphBuilder(), other);
        EXPECT_TRUE(wrapper.iMediaControl::IsValid());
    }
    EXPECT_EQ(other->Release(), 0u);  // every wrapper reference given back
}

TEST(nFilterGraph, RunningObjectTableListsTheGraphUntilItIsReleased)
{
    ComScope com;
    nFilterGraph graph;
    ASSERT_TRUE(graph.IsValid());
    std::wstring name = RotName(graph.GetGraphBuilder());
    IUnknown* registered = FindInRot(name);
    ASSERT_NE(registered, nullptr);
    IUnknown* identity = nullptr;
    graph.GetGraphBuilder()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    IUnknown* registeredIdentity = nullptr;
    registered->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&registeredIdentity));
    EXPECT_EQ(identity, registeredIdentity);
    identity->Release();
    registeredIdentity->Release();
    registered->Release();

    // A second graph registers under its own name; releasing the first
    // leaves the second's entry alone.
    {
        nFilterGraph second;
        std::wstring secondName = RotName(second.GetGraphBuilder());
        graph.Release();
        EXPECT_EQ(FindInRot(name), nullptr);
        graph.Create();
        graph.Release();
        IUnknown* still = FindInRot(secondName);
        EXPECT_NE(still, nullptr);
        if (still)
            still->Release();
    }
}

TEST(nFilterGraph, SavesAGraphFileWithItsGraphStream)
{
    ComScope com;
    FakePersistentGraph fake;
    DirectShow::iGraphBuilder graph(static_cast<IGraphBuilder*>(&fake));
    EXPECT_FALSE(graph.SaveGraphFile(L"mvx_graph_test.grf"));  // holds nothing yet: no query here
    ASSERT_TRUE(graph.IsValid());

    nFilePath documents(CSIDL_PERSONAL);
    std::string file = std::string(documents.GetPath()) + "\\Tervalis\\mvx_graph_test.grf";
    DeleteFileA(file.c_str());
    for (int round = 1; round <= 2; ++round) {  // the second save replaces the first file
        fake.content = "graph " + std::to_string(round);
        ASSERT_TRUE(graph.SaveGraphFile(L"mvx_graph_test.grf"));
        EXPECT_TRUE(fake.clearedDirty);
        EXPECT_EQ(ReadGraphStream(file), fake.content);
    }

    fake.saveResult = E_FAIL;  // a graph that cannot save itself
    EXPECT_FALSE(graph.SaveGraphFile(L"mvx_graph_test.grf"));
    EXPECT_EQ(ReadGraphStream(file), "graph 2");  // the good file stays
    EXPECT_EQ(FilesBeside(file), 1);              // no temporary file is left behind
    DeleteFileA(file.c_str());
    EXPECT_FALSE(graph.SaveGraphFile(L"mvx_graph_test.grf"));
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);  // no empty graph file
}

TEST(nFilterGraph, CreateInitialisesComOnceOnAThreadWithoutIt)
{
    bool constructedEmpty = false, created = false, logged = false;
    std::thread worker([&] {
        RecordingLog log;
        {
            nFilterGraph graph;  // one quiet attempt: COM is not initialised here
            constructedEmpty = !graph.IsValid() && log.lines.empty();
            created = graph.Create() && graph.IsValid();
            logged = !log.Starting("Filtergraph - Could Not Create Instance").empty();
        }
        CoUninitialize();  // balances the initialisation Create did
    });
    worker.join();
    EXPECT_TRUE(constructedEmpty);
    EXPECT_TRUE(created);
    EXPECT_FALSE(logged);
}

TEST(nFilterGraph, OwnersWithoutTheNotifyWindowPollEventsThemselves)
{
    ComScope com;
    nFilterGraph graph;
    IMediaEventSink* sink = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(graph.GetGraphUnknown()->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))));
    sink->Notify(EC_USER + 7, 70, 71);
    sink->Release();
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    ASSERT_TRUE(graph.GetEvent(&code, &param1, &param2, 0));
    EXPECT_EQ(code, EC_USER + 7);
    EXPECT_EQ(param1, 70);
    EXPECT_EQ(param2, 71);
    EXPECT_FALSE(graph.GetEvent(&code, &param1, &param2, 0));  // the queue is empty
    EXPECT_EQ(code, 0);
    graph.Release();
    EXPECT_FALSE(graph.GetEvent(&code, &param1, &param2, 0));
}

TEST(nFilterGraph, OwnerWindowTakesTheVideoFittedIntoItsClientArea)
{
    ComScope com;
    nFilterGraph graph;
    DirectShow::nMediaType video;
    ASSERT_TRUE(video.SetRGBVideo(32, {320, 240}));
    video.subtype = MEDIASUBTYPE_RGB32;
    kit::PushSourceConfig config;
    config.types.push_back(CMediaType(*static_cast<AM_MEDIA_TYPE*>(&video)));
    config.bufferSize = 320 * 240 * 4;
    HRESULT hr = S_OK;
    kit::PushSource* kitSource = kit::PushSource::Create(config, &hr);
    ASSERT_NE(kitSource, nullptr);
    DirectShow::nBaseFilter source(static_cast<IUnknown*>(static_cast<IBaseFilter*>(kitSource)));
    DirectShow::nBaseFilter renderer(CLSID_VideoRenderer);
    ASSERT_TRUE(renderer.IsValid());
    ASSERT_TRUE(graph.AddFilter(source, "Source"));
    ASSERT_TRUE(graph.AddFilter(renderer, "Renderer"));
    ASSERT_TRUE(graph.ConnectFilters(source, renderer));
    EXPECT_EQ(graph.GetVideoSize().cx, 320);

    HWND owner = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(graph.SetOwnerWindow(owner, nullptr, WS_CHILD | WS_CLIPSIBLINGS));
    IVideoWindow* window = graph.iVideoWindow::GetHeld();
    ASSERT_NE(window, nullptr);
    OAHWND current = 0;
    window->get_Owner(&current);
    EXPECT_EQ(reinterpret_cast<HWND>(current), owner);
    long visible = 0, left = -1, top = -1, width = 0, height = 0;
    window->get_Visible(&visible);
    EXPECT_EQ(visible, OATRUE);
    window->GetWindowPosition(&left, &top, &width, &height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(width, 400);  // the owner's client area
    EXPECT_EQ(height, 200);
    IBasicVideo* basic = graph.iBasicVideo2::GetHeld();
    ASSERT_NE(basic, nullptr);
    basic->GetDestinationPosition(&left, &top, &width, &height);
    EXPECT_EQ(left, 66);  // 4:3 in 400 × 200: 267 wide, (400 - 267) / 2 from the left
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, 267);
    EXPECT_EQ(height, 200);

    // A given area wins over the client area; a null owner still shows it.
    RECT area = {10, 10, 110, 110};
    graph.SetOwnerWindow(owner, &area, WS_CHILD);
    window->GetWindowPosition(&left, &top, &width, &height);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(width, 100);
    graph.SetOwnerWindow(nullptr, nullptr, WS_CHILD);
    window->get_Owner(&current);
    EXPECT_EQ(current, 0);
    window->get_Visible(&visible);
    EXPECT_EQ(visible, OATRUE);
    graph.Release();  // hides it and gives the owner back first
    DestroyWindow(owner);
}
