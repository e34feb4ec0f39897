/*
 * Failed HRESULTs become exceptions or a plain false here, by one global switch. A nested
 * NoThrowScope saves false, so the outermost scope turns it on again.
 */
#include "DSIntWrapper.h"

namespace DirectShow {

bool g_ThrowErrors = false;

NoThrowScope::NoThrowScope() : m_bSaved(g_ThrowErrors)
{
    g_ThrowErrors = false;
}

NoThrowScope::~NoThrowScope()
{
    if (m_bSaved)
        g_ThrowErrors = true;
}

void ThrowIfSwitched(HRESULT hr)
{
    if (g_ThrowErrors && hr != E_NOINTERFACE)
        throw nDXError(hr);
}

bool CheckResult(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return true;
    ThrowIfSwitched(hr);
    return false;
}

}  // namespace DirectShow
