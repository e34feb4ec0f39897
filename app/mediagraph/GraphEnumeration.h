// Walks over the filters of a graph and the pins of a filter, one at a time
// while the enumerator answers S_OK, each held only while it is visited.
// The visitor returns false to stop early. The result is the failure of the
// enumeration itself, or S_OK.
#pragma once

#include "WrappersFilter.h"

namespace DirectShow {

// visit(iBaseFilter& filter) -> bool
template <class Visit> HRESULT ForEachFilter(IFilterGraph* graph, Visit visit)
{
    IEnumFilters* filters = nullptr;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr) || !filters)
        return FAILED(hr) ? hr : E_POINTER;
    IBaseFilter* raw = nullptr;
    while (filters->Next(1, &raw, nullptr) == S_OK) {
        iBaseFilter filter;
        *filter.HeldAddress() = raw;  // the enumerator's reference
        raw = nullptr;
        if (!visit(filter))
            break;
    }
    filters->Release();
    return S_OK;
}

// visit(IPin* pin) -> bool; the pin is released after the visit.
template <class Visit> HRESULT ForEachPin(IBaseFilter* filter, Visit visit)
{
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr) || !pins)
        return FAILED(hr) ? hr : E_POINTER;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        bool more = visit(pin);
        pin->Release();
        pin = nullptr;
        if (!more)
            break;
    }
    pins->Release();
    return S_OK;
}

// Whether the pin has a peer (the peer's reference is given back at once).
inline bool HasPeer(IPin* pin)
{
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || !peer)
        return false;
    peer->Release();
    return true;
}

}  // namespace DirectShow
