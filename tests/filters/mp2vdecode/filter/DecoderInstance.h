// The decoder filter as the class factory makes it, for tests that drive
// it without a graph.
#pragma once

#include <gtest/gtest.h>

#include "MPEG2Decoder.h"

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// A filter made as the class factory makes it, with a reference.
inline MPEG2Decoder* NewDecoder()
{
    HRESULT hr = S_OK;
    CUnknown* object = MPEG2Decoder::CreateInstance(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    object->NonDelegatingAddRef();
    return static_cast<MPEG2Decoder*>(object);
}

inline void Release(MPEG2Decoder* d)
{
    static_cast<CUnknown*>(d)->NonDelegatingRelease();
}

}  // namespace
