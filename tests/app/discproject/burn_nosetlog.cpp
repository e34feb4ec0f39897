// A burn library without SetLog: every other export of the stand-in,
// handed on to vexaBurn.dll beside it.
#include <windows.h>

#include <vexaburn.h>

namespace {

template <class T> T Forward(const char* name)
{
    // The static belongs to one instantiation, so each distinct function type T loads the library
    // on its first use and keeps the handle. A load that fails is kept as null and not tried
    // again.
    static HMODULE library = LoadLibraryA(BURN_ENGINE_DLL_NAME);
    return library ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall InitOptions(BurnOptions** options)
{
    BurnInitOptionsFn next = Forward<BurnInitOptionsFn>(BURN_EXPORT_INIT_OPTIONS);
    // -1 covers both a library that did not load and one without this export, since Forward gives
    // null for either.
    return next ? next(options) : -1;
}

extern "C" __declspec(dllexport) int __stdcall SetUseInternal(int useInternal)
{
    BurnSetUseInternalFn next = Forward<BurnSetUseInternalFn>(BURN_EXPORT_SET_USE_INTERNAL);
    return next ? next(useInternal) : -1;
}

extern "C" __declspec(dllexport) int __stdcall GetInformations(BurnDeviceList** list)
{
    BurnGetInformationsFn next = Forward<BurnGetInformationsFn>(BURN_EXPORT_GET_INFORMATIONS);
    return next ? next(list) : -1;
}

extern "C" __declspec(dllexport) int __stdcall Show(BurnOptions* options)
{
    BurnShowFn next = Forward<BurnShowFn>(BURN_EXPORT_SHOW);
    return next ? next(options) : -1;
}
