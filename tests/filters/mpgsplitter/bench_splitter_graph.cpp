// Demultiplexing speed of the registered splitter in Wine's graph:
// File Source (Async.) -> mpgsplitter -> a Null Renderer on the video and
// the audio pin, without a reference clock, from Run to EC_COMPLETE.
//   mpgsplitter_bench_graph.exe <windows path of an MPEG file>
// Prints the bytes per second of the input and the time taken.
#include <MpegDemuxFilter.h>
#include <qedit_supplement.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The pointer returned carries a reference that the caller releases. It is null when from is null
// or lacks the interface.
template <class I> I* Query(IUnknown* from, REFIID iid)
{
    I* p = nullptr;
    if (from)
        from->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

// Collects the pins of one direction. Each pin returned keeps the reference from the enumerator,
// for the caller to release; pins of the other direction are released here. If enumeration fails
// the list is empty, which callers treat as having no pin.
std::vector<IPin*> Pins(IBaseFilter* f, PIN_DIRECTION want)
{
    std::vector<IPin*> pins;
    IEnumPins* e = nullptr;
    if (FAILED(f->EnumPins(&e)))
        return pins;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        p->QueryDirection(&dir);
        if (dir == want)
            pins.push_back(p);
        else
            p->Release();
    }
    e->Release();
    return pins;
}

// Returns the exit code, so a failing step in main can report and leave in one statement.
int Fail(const char* what, HRESULT hr)
{
    std::fprintf(stderr, "%s failed (0x%08lx)\n", what, hr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 stands for wrong usage, 1 for a failed or aborted run.
    if (argc < 2) {
        std::fprintf(stderr, "usage: mpgsplitter_bench_graph <file>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::string path = argv[1];
    // Widens character by character, which is right for ASCII paths.
    const std::wstring wide(path.begin(), path.end());
    // Opened just to learn the size for the final figure and closed again before the source filter
    // loads the file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size = {};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size))
        return Fail("opening the input", E_FAIL);
    CloseHandle(file);

    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* splitter = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr))
        return Fail("graph", hr);
    hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&source));
    if (FAILED(hr))
        return Fail("file source", hr);
    IFileSourceFilter* load = Query<IFileSourceFilter>(source, IID_IFileSourceFilter);
    // The file is loaded before the source's pins are enumerated below, since its output pin
    // depends on the loaded file.
    hr = load ? load->Load(wide.c_str(), nullptr) : E_NOINTERFACE;
    if (load)
        load->Release();
    if (FAILED(hr))
        return Fail("loading the input", hr);
    hr = CoCreateInstance(CLSID_MpegSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&splitter));
    if (FAILED(hr))
        return Fail("creating mpgsplitter (registered?)", hr);
    // Both filters must be in the graph before ConnectDirect can join their pins.
    graph->AddFilter(source, L"File Source");
    graph->AddFilter(splitter, L"MPEG-2 Splitter");
    std::vector<IPin*> out = Pins(source, PINDIR_OUTPUT), in = Pins(splitter, PINDIR_INPUT);
    // ConnectDirect puts no other filter in between, so the measurement covers just these filters.
    hr = out.empty() || in.empty() ? E_FAIL : graph->ConnectDirect(out[0], in[0], nullptr);
    // The pin references are dropped before hr is tested, so success and failure both release
    // them.
    for (IPin* p : out)
        p->Release();
    for (IPin* p : in)
        p->Release();
    if (FAILED(hr))
        return Fail("connecting the splitter", hr);

    // Like the program, only the video and audio pins are rendered: the
    // subtitle pin carries nothing until a sub-picture stream is enabled.
    int renderers = 0;
    // The output pins are enumerated after the input is connected, not before.
    for (IPin* pin : Pins(splitter, PINDIR_OUTPUT)) {
        PIN_INFO info = {};
        pin->QueryPinInfo(&info);
        // QueryPinInfo hands out a reference to the filter, which has to be given back for each
        // pin.
        if (info.pFilter)
            info.pFilter->Release();
        if (wcscmp(info.achName, L"Video") != 0 && wcscmp(info.achName, L"Audio") != 0) {
            pin->Release();
            continue;
        }
        IBaseFilter* null = nullptr;
        hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&null));
        if (FAILED(hr))
            return Fail("null renderer", hr);
        // The counter gives each renderer its own name, Null 0 and then Null 1, and is printed at
        // the end as the number of output pins.
        const std::wstring name = L"Null " + std::to_wstring(renderers++);
        graph->AddFilter(null, name.c_str());
        std::vector<IPin*> nullIn = Pins(null, PINDIR_INPUT);
        hr = nullIn.empty() ? E_FAIL : graph->ConnectDirect(pin, nullIn[0], nullptr);
        for (IPin* p : nullIn)
            p->Release();
        // The graph keeps its own reference to the renderer, so the local one can go.
        null->Release();
        pin->Release();
        if (FAILED(hr))
            return Fail("connecting a null renderer", hr);
    }

    // No clock: the renderers take samples as fast as they come.
    IMediaFilter* timing = Query<IMediaFilter>(graph, IID_IMediaFilter);
    if (timing) {
        timing->SetSyncSource(nullptr);
        timing->Release();
    }
    IMediaControl* control = Query<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
    HANDLE queue = nullptr;
    // The handle belongs to the graph's event queue and must not be closed here.
    events->GetEventHandle(reinterpret_cast<OAEVENT*>(&queue));

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    // Taken before Run, so the time includes starting the graph.
    QueryPerformanceCounter(&begin);
    hr = control->Run();
    if (FAILED(hr))
        return Fail("run", hr);
    long code = 0;
    // The end codes are non-zero, so 0 can mean still running.
    while (code == 0) {
        // The limit of ten minutes holds for each wait, not for the whole run; any event starts it
        // anew.
        if (WaitForSingleObject(queue, 600000) != WAIT_OBJECT_0)
            return Fail("waiting for the end", E_ABORT);
        long ev = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // Empties the queue without waiting, as one signal can stand for several events. Each
        // event's parameters are freed, including those of events that are otherwise ignored.
        while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(ev, p1, p2);
            if (ev == EC_COMPLETE || ev == EC_ERRORABORT || ev == EC_USERABORT)
                code = ev;
        }
    }
    // Taken before Stop, so shutting down does not count.
    QueryPerformanceCounter(&end);
    control->Stop();
    const double seconds = static_cast<double>(end.QuadPart - begin.QuadPart) / frequency.QuadPart;
    // A megabyte is 1024 * 1024 bytes: an input of 104857600 bytes read in 2 s prints as 100 MB
    // and 50.0 MB/s.
    const double megabytes = static_cast<double>(size.QuadPart) / (1024.0 * 1024.0);
    std::printf("mpgsplitter: %.0f MB in %.2f s = %.1f MB/s (%d output pins, %s)\n", megabytes, seconds,
                megabytes / seconds, renderers, code == EC_COMPLETE ? "complete" : "aborted");
    // The interfaces must be released before CoUninitialize ends COM for this thread.
    control->Release();
    events->Release();
    splitter->Release();
    source->Release();
    graph->Release();
    CoUninitialize();
    // An aborted run still prints its figures, but the exit code tells a calling script not to
    // count them.
    return code == EC_COMPLETE ? 0 : 1;
}
