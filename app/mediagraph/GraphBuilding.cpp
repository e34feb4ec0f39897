// Putting graphs together and taking them apart: filters added and removed
// under names, pins connected, and a whole graph disconnected and cleared.
// Every step is reported to the log sink so that the application log shows
// each graph while it is built.
#include "GraphEnumeration.h"
#include "GraphUtilities.h"
#include "iDirectShowLog.h"
#include "nFilterGraph.h"
#include "nBaseFilter.h"

namespace DirectShow {

namespace {

// Names in log lines live in buffers of this size: longer ones are cut.
const int kNameBuffer = 100;

struct PinNames {
    char filter[kNameBuffer] = "";
    char pin[kNameBuffer] = "";
};

void CutInto(char (&buffer)[kNameBuffer], const wchar_t* text)
{
    buffer[0] = 0;
    if (!text || !*text)
        return;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, kNameBuffer, nullptr, nullptr);
    if (n <= 0) {
        // Too long for the buffer: convert as much as fits.
        int length = static_cast<int>(wcslen(text));
        for (int take = length < kNameBuffer - 1 ? length : kNameBuffer - 1; take > 0; --take) {
            n = WideCharToMultiByte(CP_ACP, 0, text, take, buffer, kNameBuffer - 1, nullptr, nullptr);
            if (n > 0)
                break;
        }
        buffer[n > 0 ? n : 0] = 0;
    }
    buffer[kNameBuffer - 1] = 0;
}

PinNames NamesOf(IPin* pin)
{
    PinNames names;
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info)))
        return names;
    iBaseFilter filter;
    if (info.pFilter) {
        filter.Attach(info.pFilter);  // the pin's filter stays alive with the pin
        info.pFilter->Release();
    }
    info.achName[MAX_PIN_NAME - 1] = 0;
    CutInto(names.pin, info.achName);
    CString filterName = filter.GetName();
    lstrcpynA(names.filter, filterName, kNameBuffer);
    return names;
}

// Whether any pin of the filter has a peer; false when the pins cannot be
// enumerated (with the throw rule).
bool AnyPinConnected(IBaseFilter* filter)
{
    bool connected = false;
    HRESULT hr = ForEachPin(filter, [&](IPin* pin) { return !(connected = HasPeer(pin)); });
    return FAILED(hr) ? Fail(hr) : connected;
}

}  // namespace

// ---- nFilterGraph -----------------------------------------------------------------

bool nFilterGraph::AddFilter(IBaseFilter* filter, const char* name)
{
    if (!iGraphBuilder::IsValid())
        return false;
    LogLine(0, 0, "Adding filter: %s", name);
    AnsiBstr wideName(name);
    IGraphBuilder* graph = iGraphBuilder::GetHeld();
    return CheckResult(graph->AddFilter(filter, wideName));
}

bool nFilterGraph::RemoveFilter(IBaseFilter* filter)
{
    if (!iGraphBuilder::IsValid())
        return false;
    if (g_Log) {
        iBaseFilter named;
        named.Attach(filter);  // borrowed for the name
        CString name = named.GetName();
        LogLine(0, 0, "Removing filter: %s", static_cast<const char*>(name));
    }
    IGraphBuilder* graph = iGraphBuilder::GetHeld();
    return CheckResult(graph->RemoveFilter(filter));
}

bool nFilterGraph::ConnectPins(IPin* output, IPin* input)
{
    if (!iGraphBuilder::IsValid())
        return false;
    if (!output || !input) {
        ThrowIfSwitched(E_POINTER);
        return false;
    }
    if (g_Log) {
        PinNames from = NamesOf(output);
        PinNames to = NamesOf(input);
        LogLine(0, 0, "Connecting: %s/%s -> %s/%s", from.filter, from.pin, to.filter, to.pin);
    }
    HRESULT hr = iGraphBuilder::GetHeld()->Connect(output, input);
    if (FAILED(hr) && g_Log) {
        CString description = nDXError::GetErrorDescription(hr);
        LogLine(1, 0, "Connect failed. (%x . %s)", static_cast<unsigned>(hr), static_cast<const char*>(description));
    }
    return CheckResult(hr);
}

bool nFilterGraph::ConnectFilters(IBaseFilter* source, IBaseFilter* destination, int outputIndex, int inputIndex)
{
    iBaseFilter from(source);
    iBaseFilter to(destination);
    iPin output = from.GetOutputPin(outputIndex);
    iPin input = to.GetInputPin(inputIndex);
    return ConnectPins(output, input);
}

bool nFilterGraph::ConnectPinToFilter(IPin* output, IBaseFilter* destination)
{
    iBaseFilter to(destination);
    iPin input = to.GetInputPin(0);
    return ConnectPins(output, input);
}

bool nFilterGraph::ConnectFilterToPin(IBaseFilter* source, IPin* input)
{
    iBaseFilter from(source);
    iPin output = from.GetOutputPin(0);
    return ConnectPins(output, input);
}

bool nFilterGraph::DisconnectAllFilters()
{
    if (!iGraphBuilder::IsValid())
        return false;
    HRESULT hr = ForEachFilter(iGraphBuilder::GetHeld(), [](iBaseFilter& filter) {
        filter.DisconnectAll();  // the next filter is tried whatever this one did
        return true;
    });
    return FAILED(hr) ? Fail(hr) : true;
}

bool nFilterGraph::RemoveUnconnectedFilters()
{
    if (!iGraphBuilder::IsValid())
        return false;
    // Nothing is removed while the enumerator runs.
    nArray<iBaseFilter> unconnected;
    HRESULT hr = ForEachFilter(iGraphBuilder::GetHeld(), [&](iBaseFilter& filter) {
        if (!filter.IsConnected())
            unconnected.Add(filter);
        return true;
    });
    if (FAILED(hr))
        return Fail(hr);
    for (int i = 0; i < unconnected.GetSize(); ++i)
        RemoveFilter(unconnected[i]);
    return true;
}

// ---- iBaseFilter ------------------------------------------------------------------

bool iBaseFilter::RemoveFromGraph(bool release)
{
    if (!IsValid())
        return false;
    FILTER_INFO info = {};
    if (SUCCEEDED(m_pHeld->QueryFilterInfo(&info)) && info.pGraph) {
        info.pGraph->RemoveFilter(m_pHeld);
        info.pGraph->Release();
    }
    if (release)
        Release();
    return true;
}

bool iBaseFilter::DisconnectAll()
{
    if (!IsValid())
        return false;
    iGraphBuilder graph = GetGraph();
    IGraphBuilder* manager = graph;
    if (!manager) {
        ThrowIfSwitched(VFW_E_NOT_IN_GRAPH);
        return false;
    }
    HRESULT hr = ForEachPin(m_pHeld, [&](IPin* pin) {
        // This side only: the peer's side comes with its own filter.
        if (HasPeer(pin))
            manager->Disconnect(pin);
        return true;
    });
    return FAILED(hr) ? Fail(hr) : true;
}

bool iBaseFilter::IsConnected()
{
    if (!IsValid())
        return false;
    return AnyPinConnected(m_pHeld);
}

}  // namespace DirectShow

bool AddFilterByCLSID(DirectShow::nFilterGraph& graph, DirectShow::nBaseFilter& filter, CLSID clsid, const char* name)
{
    if (!filter.CreateByCLSID(clsid))
        return false;
    return graph.AddFilter(filter, name);
}
