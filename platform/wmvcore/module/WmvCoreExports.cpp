// wmvcore.dll: the three functions the program binds by name. Only the
// profile manager is ours; the file writers are the WM ASF Writer filter's
// business, so the writer functions say so.
#include <WmProfileManager.h>

#include <new>

HRESULT WINAPI WMCreateProfileManager(IWMProfileManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = new (std::nothrow) CWmProfileManager();
    return *manager ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI WMCreateWriter(IUnknown*, IWMWriter** writer)
{
    if (writer)
        *writer = nullptr;
    return E_NOTIMPL;
}

extern "C" HRESULT WINAPI WMCreateWriterFileSink(IUnknown** sink)
{
    if (sink)
        *sink = nullptr;
    return E_NOTIMPL;
}
