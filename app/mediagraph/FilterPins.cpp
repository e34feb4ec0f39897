// The filter and pin operations that find pins, owners, names and media
// types.
#include "GraphDiagnostics.h"
#include "GraphUtilities.h"
#include "MediaType.h"
#include "WrappersFilter.h"
#include "WrappersGraph.h"
#include "iDirectShowLog.h"

namespace DirectShow {

// ---- iBaseFilter -------------------------------------------------------------------

iPin iBaseFilter::GetPin(PIN_DIRECTION direction, int index)
{
    // The index counts from 0 among the pins of the wanted direction only. With the pins In, OutA,
    // OutB, output index 1 passes In by, drops to 0 at OutA and finds OutB.
    iPin found;
    if (!IsValid())
        return found;
    IEnumPins* pins = nullptr;
    if (FAILED(m_pHeld->EnumPins(&pins)) || !pins)
        return found;
    HRESULT hr = S_OK;
    IPin* raw = nullptr;
    while ((hr = pins->Next(1, &raw, nullptr)) == S_OK) {
        // A fresh wrapper each turn gives the pin's reference back at the end of the turn, also
        // for pins that are passed over.
        iPin pin;
        *pin.HeldAddress() = raw;  // the enumerator's reference
        raw = nullptr;
        // -1 is neither of the two directions, so a pin that cannot tell its direction is neither
        // matched nor counted.
        PIN_DIRECTION actual = static_cast<PIN_DIRECTION>(-1);
        if (pin.IsValid() && FAILED(pin.GetHeld()->QueryDirection(&actual)))
            actual = static_cast<PIN_DIRECTION>(-1);
        if (actual == direction) {
            if (index == 0) {
                found = pin;
                break;
            }
            --index;
        }
    }
    // When the pins ran out before the index did, hr is S_FALSE here, and that is the code the log
    // line gets.
    pins->Release();
    if (!found.GetHeld())
        LogLine(1, hr, "Filter::GetPin failed");
    return found;
}

iPin iBaseFilter::GetInputPin(int index)
{
    return GetPin(PINDIR_INPUT, index);
}

iPin iBaseFilter::GetOutputPin(int index)
{
    return GetPin(PINDIR_OUTPUT, index);
}

// The result only notes the graph as owner and queries IGraphBuilder at its first use. A filter in
// no graph gives an empty wrapper.
iGraphBuilder iBaseFilter::GetGraph()
{
    iGraphBuilder graph;
    FILTER_INFO info = {};
    if (!IsValid() || FAILED(m_pHeld->QueryFilterInfo(&info)))
        return graph;
    if (info.pGraph) {
        // Borrowed: the graph lives while the filter is in it.
        graph.Attach(info.pGraph);
        // QueryFilterInfo added a reference to the graph, and Attach takes none over, so it is
        // given back here.
        info.pGraph->Release();
    }
    return graph;
}

CString iBaseFilter::GetName()
{
    FILTER_INFO info = {};
    if (!IsValid() || FAILED(m_pHeld->QueryFilterInfo(&info)))
        return CString();
    // Only the name is wanted, but the graph reference comes with it; kept, it would hold the
    // graph alive.
    if (info.pGraph)
        info.pGraph->Release();
    info.achName[MAX_FILTER_NAME - 1] = 0;
    return WideToCString(info.achName);
}

CString iBaseFilter::QueryVendorInfo()
{
    CString vendor;
    LPWSTR text = nullptr;
    if (IsValid() && m_pHeld->QueryVendorInfo(&text) == S_OK)
        vendor = WideToCString(text);
    // The text is the caller's to free, whatever code came with it.
    if (text)
        CoTaskMemFree(text);
    return vendor;
}

// ---- iPin ----------------------------------------------------------------------------

iBaseFilter iPin::GetFilter()
{
    iBaseFilter filter;
    PIN_INFO info = {};
    if (!IsValid() || FAILED(m_pHeld->QueryPinInfo(&info)))
        return filter;
    if (info.pFilter) {
        filter.Attach(info.pFilter);  // borrowed: the filter owns the pin
        info.pFilter->Release();
    }
    return filter;
}

// The array is emptied only once an enumerator is there; after a failure it still has its former
// contents. True can come with an empty array.
bool iPin::GetMediaTypes(nArray<nMediaType>& types)
{
    if (!IsValid())
        return false;
    IEnumMediaTypes* list = nullptr;
    HRESULT hr = m_pHeld->EnumMediaTypes(&list);
    if (hr != S_OK) {
        if (list)
            list->Release();
        return CheckResult(hr);
    }
    list->Reset();
    types.RemoveAll();
    AM_MEDIA_TYPE* type = nullptr;
    while (list->Next(1, &type, nullptr) == S_OK && type) {
        types.Add(nMediaType(type));
        DisplayType("MediaTypes:\n", type);
        ::DeleteMediaType(type);
        type = nullptr;
    }
    list->Release();
    return true;
}

// For the subtypes GUID_NULL, X the result is the first type, or X when skipWithoutSubtype is set.
// If no type has a subtype, the first one is returned after all.
nMediaType iPin::GetPreferredMediaType(bool skipWithoutSubtype)
{
    nArray<nMediaType> types;
    GetMediaTypes(types);
    if (types.GetSize() == 0)
        return nMediaType();
    if (skipWithoutSubtype)
        for (int i = 0; i < types.GetSize(); ++i)
            if (!IsEqualGUID(types[i].subtype, GUID_NULL))
                return types[i];
    return types[0];
}

}  // namespace DirectShow
