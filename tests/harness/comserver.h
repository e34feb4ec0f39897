#pragma once
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

// A minimal in-process server used to prove registration and creation.
// {6C1B4B0E-2E57-4B73-9D3B-4A6E2B9F0C11}
static const CLSID CLSID_HarnessObject = {0x6c1b4b0e, 0x2e57, 0x4b73, {0x9d, 0x3b, 0x4a, 0x6e, 0x2b, 0x9f, 0x0c, 0x11}};
// {6C1B4B0E-2E57-4B73-9D3B-4A6E2B9F0C12}
static const IID IID_IHarnessAnswer = {0x6c1b4b0e, 0x2e57, 0x4b73, {0x9d, 0x3b, 0x4a, 0x6e, 0x2b, 0x9f, 0x0c, 0x12}};

struct IHarnessAnswer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAnswer(LONG* value) = 0;
};
