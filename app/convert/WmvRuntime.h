// The Windows Media runtime binding: "wmvcore.dll" loaded at program
// start and its three functions bound by name ("WMCreateWriterFileSink",
// "WMCreateWriter", "WMCreateProfileManager"). It is available only when
// the library and all three were found; only the profile manager is ever
// called. The library is freed at exit.
//
//   if (!g_WmvRuntime.IsAvailable()) return E_FAIL;     // nothing is called
//   IWMProfileManager* manager = nullptr;
//   HRESULT hr = g_WmvRuntime.CreateProfileManager(&manager);
#pragma once

#include <windows.h>

#include <asfwriter.h>

class WmvRuntime {
public:
    // Loads the library at once (program start-up: the process-wide one).
    WmvRuntime();
    ~WmvRuntime();
    WmvRuntime(const WmvRuntime&) = delete;
    WmvRuntime& operator=(const WmvRuntime&) = delete;

    // (Re)binds from the named library; false when it or a function is missing.
    bool Load(const char* library = "wmvcore.dll");
    void Unload();
    bool IsAvailable() const { return m_createProfileManager != nullptr; }
    // E_FAIL when not available.
    HRESULT CreateProfileManager(IWMProfileManager** manager) const;

    // Tests put a function of their own in place of the library's
    // (null: unbound); the library stays as it was.
    void BindProfileManagerFunction(WMCreateProfileManagerFunction function) { m_createProfileManager = function; }

private:
    HMODULE m_library = nullptr;
    WMCreateProfileManagerFunction m_createProfileManager = nullptr;
};

extern WmvRuntime g_WmvRuntime;
