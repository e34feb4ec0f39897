/*
 * Builds and runs the DirectShow graph that previews a DV device and records its stream into an
 * AVI file. BuildBasicGraph has to succeed first, because it puts the capture filter into the
 * graph, and both the preview and the recording branch start from that filter.
 * MakeDvToFileGraph_Type2 adds the preview branch itself as its last step, so a recording needs no
 * separate MakePreviewGraph call before Run. RemoveDownstream takes the branches off again and
 * leaves the capture filter in place for the next build.
 */
#include "DvCaptureGraph.h"

#include "DShowHeaders.h"

#include <edevdefs.h>

#include "dv_avi_writer.h"

#include <cwchar>

namespace {

template <class T> void ReleaseAndClear(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Keeps an optional setting from ending the build: E_NOTIMPL becomes S_OK, while real failures
// pass through unchanged.
HRESULT NotImplementedIsFine(HRESULT hr)
{
    return hr == E_NOTIMPL ? S_OK : hr;
}

bool OffersDv(IPin* pin)
{
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)) || !types)
        return false;
    bool found = false;
    AM_MEDIA_TYPE* type = nullptr;
    // 'dvsd' in either case of its four-character code.
    const DWORD upper = MAKEFOURCC('D', 'V', 'S', 'D');
    while (!found && types->Next(1, &type, nullptr) == S_OK) {
        // A subtype made from a four-character code carries that code in Data1, so comparing this
        // one field is enough for the upper-case form.
        found = type->subtype == MEDIASUBTYPE_dvsd || type->subtype.Data1 == upper;
        // The enumerator hands over ownership of each media type: the format block, the attached
        // object and the structure itself are freed separately, after the subtype has been read.
        if (type->cbFormat)
            CoTaskMemFree(type->pbFormat);
        if (type->pUnk)
            type->pUnk->Release();
        CoTaskMemFree(type);
    }
    types->Release();
    return found;
}

// Input pins are skipped and the walk ends at the first DV output; the pin is released within the
// same pass, so the early end leaks nothing.
bool HasDvOutput(IBaseFilter* filter)
{
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins)
        return false;
    bool found = false;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
            found = OffersDv(pin);
        pin->Release();
    }
    pins->Release();
    return found;
}

}  // namespace

DvCaptureGraph::DvCaptureGraph()
    : m_pGraph(nullptr),
      m_pBuilder(nullptr),
      m_pControl(nullptr),
      m_pEvent(nullptr),
      m_pCapture(nullptr),
      m_pSecondFilter(nullptr),
      m_pVideoWindow(nullptr),
      m_pFurther(nullptr),
      m_pDevice(nullptr),
      m_pTransport(nullptr),
      m_pTimecode(nullptr),
      m_szDeviceName{},
      m_nDvMode(DvModeTapePlayer)
{
    // The result is kept because only a successful call may be balanced by CoUninitialize. S_FALSE
    // (already initialised on this thread) counts as success; RPC_E_CHANGED_MODE does not.
    m_hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

DvCaptureGraph::~DvCaptureGraph()
{
    // The video window is hidden and detached from its owner while the graph still exists;
    // otherwise it could stay visible or keep sending messages to the owner.
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_Owner(0);
    }
    ReleaseAndClear(m_pGraph);
    ReleaseAndClear(m_pBuilder);
    ReleaseAndClear(m_pEvent);
    ReleaseAndClear(m_pControl);
    ReleaseAndClear(m_pSecondFilter);
    ReleaseAndClear(m_pCapture);
    ReleaseAndClear(m_pDevice);
    ReleaseAndClear(m_pTransport);
    ReleaseAndClear(m_pTimecode);
    ReleaseAndClear(m_pVideoWindow);
    ReleaseAndClear(m_pFurther);
    // Has to come last, since the interfaces above must be released while COM is still initialised
    // on this thread.
    if (SUCCEEDED(m_hrCom))
        CoUninitialize();
}

// Stops at the first failure and leaves what was already made in the members, where the destructor
// releases it. Call it once per object: the members are assigned without releasing an earlier
// value.
HRESULT DvCaptureGraph::BuildBasicGraph()
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph));
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                          reinterpret_cast<void**>(&m_pBuilder));
    if (FAILED(hr))
        return hr;
    // Ties the builder to this graph, so that the filters RenderStream adds land in the graph that
    // m_pControl runs.
    if (FAILED(hr = m_pBuilder->SetFiltergraph(m_pGraph)))
        return hr;
    if (FAILED(hr = m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pEvent))))
        return hr;
    if (FAILED(hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl))))
        return hr;
    if (FAILED(hr = m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow))))
        return hr;

    hr = FindDevice();
    // Tests against S_OK and not with FAILED, because S_FALSE (no device) is a success code that
    // leaves m_pCapture null for the calls below.
    if (hr != S_OK)
        return hr;

    if (FAILED(hr = m_pCapture->QueryInterface(IID_IAMExtTransport, reinterpret_cast<void**>(&m_pTransport))))
        return hr;
    if (FAILED(hr = m_pCapture->QueryInterface(IID_IAMExtDevice, reinterpret_cast<void**>(&m_pDevice))))
        return hr;
    if (FAILED(hr = m_pCapture->QueryInterface(IID_IAMTimecodeReader, reinterpret_cast<void**>(&m_pTimecode))))
        return hr;
    // The result is ignored on purpose of the default: a device that does not report its type
    // keeps the tape player mode set in the constructor.
    int mode = m_nDvMode;
    GetDvMode(&mode);
    return S_OK;
}

// hr carries the outcome through the loop: S_FALSE while no device was seen, E_FAIL after one
// without DV, S_OK once the DV filter is in the graph. With a webcam listed before a camcorder,
// the first pass sets E_FAIL and the second replaces it with S_OK. A device whose name or filter
// cannot be obtained ends the search with that error, even if others follow.
HRESULT DvCaptureGraph::FindDevice()
{
    ICreateDevEnum* devices = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devices));
    if (FAILED(hr))
        return hr;
    IEnumMoniker* monikers = nullptr;
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    devices->Release();
    // An empty category gives S_FALSE and a null enumerator, so a FAILED test alone would let the
    // null pointer through.
    if (hr != S_OK || !monikers)
        return FAILED(hr) ? hr : S_FALSE;

    hr = S_FALSE;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        HRESULT step = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
        if (FAILED(step)) {
            moniker->Release();
            hr = step;
            break;
        }
        VARIANT name;
        VariantInit(&name);
        step = bag->Read(L"FriendlyName", &name, nullptr);
        if (SUCCEEDED(step) && name.vt == VT_BSTR)
            WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, m_szDeviceName, sizeof(m_szDeviceName), nullptr, nullptr);
        VariantClear(&name);
        if (FAILED(step)) {
            bag->Release();
            moniker->Release();
            hr = step;
            break;
        }
        VARIANT description;
        VariantInit(&description);
        bag->Read(L"Description", &description, nullptr);
        VariantClear(&description);
        bag->Release();

        IBaseFilter* filter = nullptr;
        step = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        if (FAILED(step)) {
            moniker->Release();
            hr = step;
            break;
        }
        // This filter instance serves only to look at the pins; a device that passes is bound
        // again below, and that reference stays in m_pCapture.
        const bool dv = HasDvOutput(filter);
        filter->Release();
        if (dv) {
            step = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_pCapture));
            if (SUCCEEDED(step))
                step = m_pGraph->AddFilter(m_pCapture, L"Filter");
            moniker->Release();
            hr = step;
            break;
        }
        // Replaces the rejected device's name; a later device overwrites this text with its own
        // name.
        lstrcpynA(m_szDeviceName, "No DV-Input", sizeof(m_szDeviceName));
        hr = E_FAIL;
        moniker->Release();
    }
    monikers->Release();
    return hr;
}

// *mode is input as well as output: a device type other than those tested leaves it unchanged, and
// it is then copied to m_nDvMode. The caller must therefore initialise it.
HRESULT DvCaptureGraph::GetDvMode(int* mode)
{
    if (!m_pCapture)
        return E_FAIL;
    if (!mode)
        return E_POINTER;
    if (!m_pDevice)
        return E_NOINTERFACE;
    long type = 0;
    double unused = 0;
    HRESULT hr = m_pDevice->GetCapability(ED_DEVCAP_DEVICE_TYPE, &type, &unused);
    if (FAILED(hr))
        return hr;
    if (type == 0)
        *mode = DvModeUnknown;
    else if (type == ED_DEVTYPE_VCR)
        *mode = DvModeTapePlayer;
    else if (type == ED_DEVTYPE_CAMERA)
        *mode = DvModeCamera;
    m_nDvMode = *mode;
    return S_OK;
}

// Lets the builder render the preview first and falls back to the graph's own rendering. When no
// preview pin is found either, the builder's error is returned, not that of FindPin.
HRESULT DvCaptureGraph::MakePreviewGraph()
{
    if (!m_pBuilder)
        return E_FAIL;
    HRESULT hr = m_pBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved, m_pCapture, nullptr, nullptr);
    if (SUCCEEDED(hr))
        return hr;
    // A builder that picks renderers only for plain video and audio leaves
    // the interleaved stream to the graph's own rendering (splitter,
    // decoder, renderers).
    IPin* preview = nullptr;
    // TRUE restricts the search to pins that are not yet connected.
    if (FAILED(m_pBuilder->FindPin(m_pCapture, PINDIR_OUTPUT, &PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved, TRUE, 0,
                                   &preview)) ||
        !preview)
        return hr;
    hr = m_pGraph->Render(preview);
    preview->Release();
    return hr;
}

// Each step runs only while hr is a success, so a failure falls through to the releases at the
// end. Filters added before the failure stay in the graph.
HRESULT DvCaptureGraph::MakeDvToFileGraph_Type2(const char* fileName)
{
    if (!m_pBuilder || !m_pGraph || !fileName)
        return E_FAIL;
    IBaseFilter* splitter = nullptr;
    IBaseFilter* mux = nullptr;
    IFileSinkFilter* sink = nullptr;
    IConfigAviMux* config = nullptr;
    IConfigInterleaving* interleaving = nullptr;
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, MAX_PATH);

    HRESULT hr = CoCreateInstance(CLSID_DVSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&splitter));
    if (SUCCEEDED(hr))
        hr = m_pGraph->AddFilter(splitter, L"DV Splitter");
    if (SUCCEEDED(hr)) {
        // Only E_NOTIMPL leads to the replacement writer; other errors, such as a file that cannot
        // be created, are passed on.
        hr = m_pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, wide, &mux, &sink);
        if (hr == E_NOTIMPL)
            hr = MakeAviWriter(wide, &mux, &sink);
    }
    if (SUCCEEDED(hr))
        hr = mux->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config));
    // A multiplexer that does not implement a setting keeps its own.
    if (SUCCEEDED(hr))
        hr = NotImplementedIsFine(config->SetOutputCompatibilityIndex(TRUE));
    if (SUCCEEDED(hr))
        hr = mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving));
    if (SUCCEEDED(hr))
        hr = NotImplementedIsFine(interleaving->put_Mode(INTERLEAVE_NONE));
    // The first call leads the interleaved stream through the splitter and connects one splitter
    // output to the multiplexer. The second connects the remaining output, which gives the file
    // separate video and audio streams.
    if (SUCCEEDED(hr))
        hr = m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_pCapture, splitter, mux);
    if (SUCCEEDED(hr))
        hr = m_pBuilder->RenderStream(nullptr, nullptr, splitter, nullptr, mux);
    if (SUCCEEDED(hr))
        hr = MakePreviewGraph();
    // These are only the local references; the graph holds its own on the filters added to it.
    ReleaseAndClear(interleaving);
    ReleaseAndClear(config);
    ReleaseAndClear(sink);
    ReleaseAndClear(mux);
    ReleaseAndClear(splitter);
    return hr;
}

// After a failure *mux and *sink may already be set; the caller releases them in either case.
HRESULT DvCaptureGraph::MakeAviWriter(const WCHAR* fileName, IBaseFilter** mux, IFileSinkFilter** sink)
{
    // What SetOutputFileName makes where the builder lacks it. The
    // platform's AVI multiplexer here takes no audio, so our DV AVI writer
    // is multiplexer and file writer in one.
    HRESULT hr = CoCreateInstance(CLSID_DvAviWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(mux));
    if (SUCCEEDED(hr))
        hr = (*mux)->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(sink));
    if (SUCCEEDED(hr))
        hr = (*sink)->SetFileName(fileName, nullptr);
    if (SUCCEEDED(hr))
        hr = m_pGraph->AddFilter(*mux, L"Mux");
    return hr;
}

// Works depth first, so the far end goes before the filters that feed it. For capture, splitter
// and multiplexer in a row, a call on the capture filter removes the multiplexer, then the
// splitter.
HRESULT DvCaptureGraph::RemoveDownstream(IBaseFilter* filter)
{
    if (!filter || !m_pGraph)
        return E_FAIL;
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr) || !pins)
        return FAILED(hr) ? hr : E_FAIL;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* other = nullptr;
        if (SUCCEEDED(pin->ConnectedTo(&other)) && other) {
            PIN_INFO info = {};
            if (SUCCEEDED(other->QueryPinInfo(&info))) {
                // An input pin at the other end means that this pin is an output; connections
                // leading upstream are left alone.
                if (info.dir == PINDIR_INPUT && info.pFilter) {
                    RemoveDownstream(info.pFilter);
                    // Disconnect breaks only the side it is given, so both pins need a call.
                    m_pGraph->Disconnect(other);
                    m_pGraph->Disconnect(pin);
                    if (info.pFilter != m_pCapture)
                        m_pGraph->RemoveFilter(info.pFilter);
                }
                // QueryPinInfo adds a reference to the filter it returns, which has to be released
                // whether or not the filter was removed.
                if (info.pFilter)
                    info.pFilter->Release();
            }
            other->Release();
        }
        pin->Release();
    }
    pins->Release();
    return S_OK;
}

HRESULT DvCaptureGraph::Run()
{
    if (!m_pControl)
        return E_FAIL;
    // S_FALSE, meaning that some filters are still starting, counts as success. On failure the
    // graph is stopped, because some filters may already be running.
    HRESULT hr = m_pControl->Run();
    if (FAILED(hr))
        m_pControl->Stop();
    return hr;
}

void DvCaptureGraph::Stop()
{
    if (m_pControl)
        m_pControl->Stop();
}
