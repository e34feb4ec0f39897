/*
 * Puts the ASF reader's class id, subtype and IWMReaderAdvanced2 over the generic media file
 * reader, which does the loading and decoding.
 */
#include "AsfReaderFilter.h"

// {187463A0-5BB7-11D3-ACBE-0080C75E246E}
const CLSID CLSID_WMAsfReaderStandIn = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};

CAsfReaderFilter::CAsfReaderFilter(LPUNKNOWN outer, HRESULT* phr)
    : CMediaFileReader("WM ASF Reader", outer, CLSID_WMAsfReaderStandIn, MEDIASUBTYPE_Asf, phr)
{}

STDMETHODIMP CAsfReaderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == __uuidof(IWMReaderAdvanced2))
        return GetInterface(static_cast<IWMReaderAdvanced2*>(this), ppv);
    if (riid == __uuidof(IWMReaderAdvanced))
        return GetInterface(static_cast<IWMReaderAdvanced*>(this), ppv);
    return CMediaFileReader::NonDelegatingQueryInterface(riid, ppv);
}

// Nothing is stored: the two accepted modes both fit local playback, which is what GetPlayMode
// reports whichever of them was set.
STDMETHODIMP CAsfReaderFilter::SetPlayMode(WMT_PLAY_MODE mode)
{
    return mode == WMT_PLAY_MODE_AUTOSELECT || mode == WMT_PLAY_MODE_LOCAL ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CAsfReaderFilter::GetPlayMode(WMT_PLAY_MODE* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = WMT_PLAY_MODE_LOCAL;
    return S_OK;
}
