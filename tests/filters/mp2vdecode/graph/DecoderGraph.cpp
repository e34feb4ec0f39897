/*
 * Builds a DirectShow graph that passes a file through an async reader, an MPEG splitter, the
 * MPEG-2 decoder and a raw video sink, and plays it to its end. Open creates and links the filters
 * and must succeed before Run, which uses the graph pointer without checking it. When Open fails
 * midway, what it had stored in the members stays there until Release or the destructor drops it.
 * Run blocks its caller, collecting graph events until one ends playback or the time runs out.
 */
#include "DecoderGraph.h"

#include <uuids.h>

#include <DemuxInterfaces.h>
#include <dshow_subtypes.h>

// A null name matches the first pin of the wanted direction. The returned pin carries a reference
// that the caller must release; null means no match, no filter or no enumerator.
IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION want, const wchar_t* name)
{
    IEnumPins* e = nullptr;
    if (!filter || FAILED(filter->EnumPins(&e)))
        return nullptr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_INFO info = {};
        p->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter; unless it is dropped for each pin
        // visited, the filter would outlive its last user.
        if (info.pFilter)
            info.pFilter->Release();
        if (info.dir == want && (!name || wcscmp(info.achName, name) == 0))
            break;
        p->Release();
        // Cleared so that running out of pins returns null, not a pin already released. A match
        // breaks out above with its reference kept.
        p = nullptr;
    }
    e->Release();
    return p;
}

HRESULT EnableSubpictureStream(IBaseFilter* splitter)
{
    IAMStreamSelect* select = nullptr;
    HRESULT hr = splitter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&select));
    if (FAILED(hr))
        return hr;
    DWORD count = 0;
    select->Count(&count);
    // VFW_E_NOT_FOUND doubles as the loop's "keep looking" state: any other result from Enable,
    // success or failure, ends the search and is returned.
    hr = VFW_E_NOT_FOUND;
    for (LONG i = 0; i < (LONG)count && hr == VFW_E_NOT_FOUND; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        DWORD flags = 0;
        if (FAILED(select->Info(i, &mt, &flags, nullptr, nullptr, nullptr, nullptr, nullptr)) || !mt)
            continue;
        const bool subpicture = mt->subtype == MEDIASUBTYPE_DVD_SUBPICTURE ||
                                mt->subtype == MEDIASUBTYPE_CVD_SUBPICTURE ||
                                mt->subtype == MEDIASUBTYPE_SVCD_SUBPICTURE;
        DeleteMediaType(mt);
        // The entry in force is the splitter's "no sub-picture".
        if (subpicture && !(flags & AMSTREAMSELECTINFO_ENABLED))
            hr = select->Enable(i, AMSTREAMSELECTENABLE_ENABLE);
    }
    select->Release();
    return hr;
}

// The match is exact and case-sensitive; an unknown name gives GUID_NULL, which callers can test
// for.
GUID SubtypeByName(const std::string& name)
{
    static const struct {
        const char* name;
        const GUID* subtype;
    } kNames[] = {{"YV12", &MEDIASUBTYPE_YV12},   {"I420", &MEDIASUBTYPE_I420},     {"IYUV", &MEDIASUBTYPE_IYUV},
                  {"YUY2", &MEDIASUBTYPE_YUY2},   {"RGB32", &MEDIASUBTYPE_RGB32},   {"ARGB32", &MEDIASUBTYPE_ARGB32},
                  {"RGB24", &MEDIASUBTYPE_RGB24}, {"RGB565", &MEDIASUBTYPE_RGB565}, {"RGB555", &MEDIASUBTYPE_RGB555},
                  {"VY16", &MEDIASUBTYPE_VY16}};
    for (const auto& n : kNames)
        if (name == n.name)
            return *n.subtype;
    return GUID_NULL;
}

DecoderGraph::~DecoderGraph()
{
    Release();
}

// The graph is stopped before its filters are removed and released. Members are nulled on the way,
// so the destructor finds nothing left to do after an explicit call.
void DecoderGraph::Release()
{
    if (graph_) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Stop();
            control->Release();
        }
    }
    for (IBaseFilter** f : {&source_, &splitter_, &decoder_})
        if (*f) {
            if (graph_)
                graph_->RemoveFilter(*f);
            (*f)->Release();
            *f = nullptr;
        }
    if (sink_) {
        if (graph_)
            graph_->RemoveFilter(sink_);
        sink_->Release();
        sink_ = nullptr;
    }
    if (graph_)
        graph_->Release();
    graph_ = nullptr;
}

HRESULT DecoderGraph::Open(const std::string& path, const DecoderGraphOptions& options,
                           const std::function<void(IBaseFilter*)>& configure)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph_));
    if (FAILED(hr))
        return hr;
    // No clock: samples are taken as fast as they come.
    IMediaFilter* mediaFilter = nullptr;
    if (SUCCEEDED(graph_->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mediaFilter)))) {
        mediaFilter->SetSyncSource(nullptr);
        mediaFilter->Release();
    }
    if (FAILED(hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&source_))))
        return hr;
    IFileSourceFilter* load = nullptr;
    if (FAILED(hr = source_->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load))))
        return hr;
    const std::wstring wide(path.begin(), path.end());
    hr = load->Load(wide.c_str(), nullptr);
    load->Release();
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = CoCreateInstance(CLSID_MpegSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&splitter_))))
        return hr;
    if (options.registeredDecoder) {
        hr = CoCreateInstance(CLSID_MPEG2Decoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&decoder_));
    } else {
        // Created directly, not through COM, so that the concrete class is at hand for the
        // threading setup before the filter joins the graph.
        CUnknown* object = MPEG2Decoder::CreateInstance(nullptr, &hr);
        if (!object)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        MPEG2Decoder* decoder = static_cast<MPEG2Decoder*>(object);
        if (options.threads > 1)
            decoder->ConfigureParallelDecoding(true, options.threads, 2);
        // A new CUnknown object starts with a reference count of zero, so this query takes the
        // first reference, the one Release later drops.
        hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&decoder_));
    }
    if (FAILED(hr))
        return hr;
    // A negative value leaves the decoder's own deinterlace setting untouched.
    if (options.deinterlace >= 0) {
        IMpeg2DecoderSettings* settings = nullptr;
        if (SUCCEEDED(decoder_->QueryInterface(IID_IMpeg2DecoderSettings, reinterpret_cast<void**>(&settings)))) {
            settings->SetDeinterlace(options.deinterlace);
            settings->Release();
        }
    }
    if (options.roi) {
        IDecoderRoi* roi = nullptr;
        if (SUCCEEDED(decoder_->QueryInterface(IID_IDecoderRoi, reinterpret_cast<void**>(&roi)))) {
            hr = roi->SetROI(options.roiRect[0], options.roiRect[1], options.roiRect[2], options.roiRect[3],
                             options.roiRect[4]);
            roi->Release();
            if (FAILED(hr))
                return hr;
        }
    }
    RawVideoSinkConfig sinkConfig = options.sink;
    // options.subtype counts only when the sink configuration lists no subtypes of its own.
    if (sinkConfig.subtypes.empty())
        sinkConfig.subtypes.push_back(options.subtype);
    sink_ = RawVideoSink::Create(sinkConfig, &hr);
    if (!sink_)
        return hr;

    if (FAILED(hr = graph_->AddFilter(source_, L"File Source")))
        return hr;
    if (FAILED(hr = graph_->AddFilter(splitter_, L"MPEG Splitter")))
        return hr;
    if (FAILED(hr = graph_->AddFilter(decoder_, L"MPEG-2 Decoder")))
        return hr;
    if (FAILED(hr = graph_->AddFilter(sink_, L"Raw Sink")))
        return hr;

    // ConnectDirect inserts no intermediate filters, so a link fails if the two pins can't agree
    // on a type themselves. Both pin references are dropped whatever the outcome.
    auto connect = [&](IBaseFilter* a, const wchar_t* outName, IBaseFilter* b, const wchar_t* inName) {
        IPin* out = FindFilterPin(a, PINDIR_OUTPUT, outName);
        IPin* in = FindFilterPin(b, PINDIR_INPUT, inName);
        const HRESULT r = out && in ? graph_->ConnectDirect(out, in, nullptr) : VFW_E_NOT_FOUND;
        if (out)
            out->Release();
        if (in)
            in->Release();
        return r;
    };
    if (FAILED(hr = connect(source_, nullptr, splitter_, nullptr)))
        return hr;
    if (FAILED(hr = connect(splitter_, L"Video", decoder_, L"Video")))
        return hr;
    if (options.subpicture) {
        if (FAILED(hr = EnableSubpictureStream(splitter_)))
            return hr;
        if (FAILED(hr = connect(splitter_, L"Subtitle", decoder_, L"SubPicture")))
            return hr;
    }
    // Called with the decoder's inputs connected but its output not yet, so what the callback sets
    // is in place before the output type is negotiated.
    if (configure)
        configure(decoder_);
    return connect(decoder_, L"Output", sink_, nullptr);
}

// Returns S_OK on EC_COMPLETE, the event's own code on EC_ERRORABORT, E_ABORT on timeout, or the
// error that kept the graph from starting.
HRESULT DecoderGraph::Run(DWORD timeoutMs)
{
    IMediaControl* control = nullptr;
    IMediaEvent* event = nullptr;
    HRESULT hr = graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr))
        hr = graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event));
    if (SUCCEEDED(hr))
        hr = control->Run();
    HRESULT result = hr;
    if (SUCCEEDED(hr)) {
        HANDLE handle = nullptr;
        event->GetEventHandle(reinterpret_cast<OAEVENT*>(&handle));
        const DWORD until = GetTickCount() + timeoutMs;
        result = E_ABORT;
        for (bool done = false; !done;) {
            const DWORD now = GetTickCount();
            // The signed difference survives the tick counter's wrap: with until at 0x10 and now
            // at 0xFFFFFFF0 it is 32 ms. It also limits timeoutMs to below 2^31; INFINITE gives -1
            // and ends the wait at once.
            if ((LONG)(until - now) <= 0)
                break;
            WaitForSingleObject(handle, until - now);
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            // One wake-up can stand for several events, so the queue is drained with a zero
            // timeout, even after an ending event has set done.
            while (event->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
                    result = code == EC_COMPLETE ? S_OK : (HRESULT)p1;
                    done = true;
                } else {
                    // The parameters are freed just below, so the stored p1 is to be read as a
                    // number, never followed as a pointer.
                    events.push_back({code, p1});
                }
                event->FreeEventParams(code, p1, p2);
            }
        }
        // Reached on timeout as well as on completion; a graph keeps running after EC_COMPLETE
        // until it is stopped.
        control->Stop();
    }
    if (event)
        event->Release();
    if (control)
        control->Release();
    return result;
}
