// Helpers shared by the base-class tests.
#pragma once

#include "DShowBase.h"

// COM for the scope of a test (the graph manager is free-threaded).
struct ComScope {
    explicit ComScope(DWORD model = COINIT_MULTITHREADED) { CoInitializeEx(nullptr, model); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// The IBaseFilter of a new kit filter (which has no references yet).
template <class T> IBaseFilter* AsFilter(T* p)
{
    IBaseFilter* f = nullptr;
    p->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return f;
}

// The first pin of a direction, with a reference; null when there is none.
inline IPin* PinOf(IBaseFilter* f, PIN_DIRECTION dir)
{
    IEnumPins* e = nullptr;
    if (FAILED(f->EnumPins(&e)))
        return nullptr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir)
            break;
        p->Release();
        p = nullptr;
    }
    e->Release();
    return p;
}
