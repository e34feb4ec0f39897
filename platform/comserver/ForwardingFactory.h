// A module whose classes are other registered classes under a second id:
// its class factory creates the target class (aggregation passes through)
// and hands that object out, so the caller holds the real filter.
//
//   const comserver::ForwardedClass kClasses[] = {{&CLSID_Mine, &CLSID_Real, "My Filter"}};
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** pv)
//   { return comserver::GetForwardingFactory(kClasses, 1, c, i, pv); }
//   STDAPI DllCanUnloadNow() { return comserver::CanUnloadNow(); }
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace comserver {

struct ForwardedClass {
    const CLSID* clsid;   // the id callers create
    const CLSID* target;  // the registered class that does the work
    const char* name;     // the server key's description
};

HRESULT GetForwardingFactory(const ForwardedClass* table, int count, REFCLSID clsid, REFIID riid, void** ppv);
// S_OK once no factory is alive or locked.
HRESULT CanUnloadNow();

}  // namespace comserver
