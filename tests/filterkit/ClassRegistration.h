// Makes a kit filter creatable by class id inside the test process:
// CoRegisterClassObject with a factory that calls the given creator, so
// that CoCreateInstance and the graph manager find it. Revoked when the
// registration object goes.
#pragma once

#include "KitTypes.h"

#include <functional>

namespace kit {

using Creator = std::function<CUnknown*(LPUNKNOWN pUnkOuter, HRESULT* phr)>;

class ClassRegistration {
public:
    ClassRegistration(const CLSID& clsid, Creator creator);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    HRESULT Result() const { return m_hr; }
    // Objects the factory created so far.
    long Created() const;

private:
    class Factory;
    Factory* m_pFactory;
    DWORD m_cookie;
    HRESULT m_hr;
};

}  // namespace kit
