/*
 * Binds the Windows Media library at run time, so the program starts without it too. Every Load
 * begins with Unload, so at most one library is held.
 */
#include "WmvRuntime.h"

WmvRuntime g_WmvRuntime;

WmvRuntime::WmvRuntime()
{
    Load();
}

WmvRuntime::~WmvRuntime()
{
    Unload();
}

bool WmvRuntime::Load(const char* library)
{
    Unload();
    m_library = ::LoadLibraryA(library);
    if (!m_library)
        return false;
    FARPROC sink = ::GetProcAddress(m_library, "WMCreateWriterFileSink");
    FARPROC writer = ::GetProcAddress(m_library, "WMCreateWriter");
    FARPROC manager = ::GetProcAddress(m_library, "WMCreateProfileManager");
    // A partial find leaves the library loaded but the function pointer null, which IsAvailable
    // reports; the next Unload frees it.
    if (!sink || !writer || !manager)
        return false;
    m_createProfileManager = reinterpret_cast<WMCreateProfileManagerFunction>(reinterpret_cast<void*>(manager));
    return true;
}

void WmvRuntime::Unload()
{
    m_createProfileManager = nullptr;
    if (m_library)
        ::FreeLibrary(m_library);
    m_library = nullptr;
}

HRESULT WmvRuntime::CreateProfileManager(IWMProfileManager** manager) const
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    if (!m_createProfileManager)
        return E_FAIL;
    return m_createProfileManager(manager);
}
