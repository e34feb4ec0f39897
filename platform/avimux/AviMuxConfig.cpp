/*
 * Checks and stores the settings of both interfaces for the filter that derives from it. The
 * setters refuse values out of range before they change anything, and the getters refuse null
 * pointers. Only put_Mode depends on the filter's state, which it asks for through IsStopped.
 */
#include "AviMuxConfig.h"

#include <vfwmsgs.h>

STDMETHODIMP CAviMuxConfig::SetMasterStream(LONG stream)
{
    // Only the lower bound is checked; the number is not compared with the streams that exist.
    if (stream < -1)
        return E_INVALIDARG;
    m_nMasterStream = stream;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::GetMasterStream(LONG* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = m_nMasterStream;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::SetOutputCompatibilityIndex(BOOL oldIndex)
{
    m_bOldIndex = oldIndex;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::GetOutputCompatibilityIndex(BOOL* oldIndex)
{
    if (!oldIndex)
        return E_POINTER;
    *oldIndex = m_bOldIndex;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::put_Mode(InterleavingMode mode)
{
    // The range test relies on the modes being consecutive enum values. It comes before the state
    // test, so a bad mode gives E_INVALIDARG even while running.
    if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED)
        return E_INVALIDARG;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    m_Mode = mode;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::get_Mode(InterleavingMode* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_Mode;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll)
{
    // Both times are checked before either is stored, so a bad preroll cannot leave a new
    // interleave time behind. A null pointer keeps that value as it was.
    if ((leaving && *leaving < 0) || (preroll && *preroll < 0))
        return E_INVALIDARG;
    if (leaving)
        m_Leaving = *leaving;
    if (preroll)
        m_Preroll = *preroll;
    return S_OK;
}

STDMETHODIMP CAviMuxConfig::get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll)
{
    // Either pointer may be null, but not both.
    if (!leaving && !preroll)
        return E_POINTER;
    if (leaving)
        *leaving = m_Leaving;
    if (preroll)
        *preroll = m_Preroll;
    return S_OK;
}
