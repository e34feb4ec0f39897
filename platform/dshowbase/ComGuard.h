// No C++ exception may leave a filter through a COM call: the caller is
// Wine's graph or a filter of another module, which cannot unwind our
// frames, so the process would end. The kit runs the filter's own code
// (its type checks, connection steps, buffer sizes, transforms, state
// changes and constructors) through GuardCom, which turns an escaping
// exception into a failed call and a line in the debug trace.
#pragma once

#include <exception>
#include <new>

#include <windows.h>

#include "DebugTrace.h"

template <class Body> HRESULT GuardCom(const char* where, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        DbgLog((LOG_ERROR, 1, "%s: out of memory", where));
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        DbgLog((LOG_ERROR, 1, "%s: %s", where, e.what()));
        return E_UNEXPECTED;
    } catch (...) {
        DbgLog((LOG_ERROR, 1, "%s: unknown exception", where));
        return E_UNEXPECTED;
    }
}
