// The WM ASF Writer filter as the WMV graph drives it (IConfigAsfWriter,
// beside IFileSinkFilter) and the Windows Media profile manager's language
// interface, which MinGW-w64's headers lack.
#pragma once

#include <windows.h>
#include <wmsdkidl.h>

#include "selectany_guid.h"

// {7C23220E-55BB-11D3-8B16-00C04FB6BD3D}
MVX_SELECTANY_GUID(CLSID_WMAsfWriterFilter, 0x7C23220E, 0x55BB, 0x11D3, 0x8B, 0x16, 0x00, 0xC0, 0x4F, 0xB6, 0xBD,
                   0x3D);
// {45086030-F7E4-486A-B504-826BB5792A3B}
MVX_SELECTANY_GUID(IID_IConfigAsfWriter, 0x45086030, 0xF7E4, 0x486A, 0xB5, 0x04, 0x82, 0x6B, 0xB5, 0x79, 0x2A, 0x3B);
// {BA4DCC78-7EE0-4AB8-B27A-DBCE8BC51454}
MVX_SELECTANY_GUID(IID_IWMProfileManagerLanguage, 0xBA4DCC78, 0x7EE0, 0x4AB8, 0xB2, 0x7A, 0xDB, 0xCE, 0x8B, 0xC5,
                   0x14, 0x54);

// Calls go through the vtable by position, so the methods must keep this order and these
// signatures even where the program uses few of them. IUnknown takes slots 0 to 2, which puts
// ConfigureFilterUsingProfileId in slot 3 and ConfigureFilterUsingProfile in slot 7; removing or
// moving one would send later calls to the wrong method. By COM's rules, a profile obtained from
// GetCurrentProfile carries a reference that the caller must release.
MIDL_INTERFACE("45086030-F7E4-486A-B504-826BB5792A3B")
IConfigAsfWriter : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileId(DWORD profileId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileId(DWORD * profileId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileGuid(REFGUID profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileGuid(GUID * profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfile(IWMProfile * profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfile(IWMProfile * *profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIndexMode(BOOL indexFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexMode(BOOL * indexFile) = 0;
};
// Ties the GUID to the type so that __uuidof works under GCC. It must match the interface string
// above and IID_IConfigAsfWriter.
__CRT_UUID_DECL(IConfigAsfWriter, 0x45086030, 0xF7E4, 0x486A, 0xB5, 0x04, 0x82, 0x6B, 0xB5, 0x79, 0x2A, 0x3B)

MIDL_INTERFACE("BA4DCC78-7EE0-4AB8-B27A-DBCE8BC51454")
IWMProfileManagerLanguage : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetUserLanguageID(WORD * languageId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUserLanguageID(WORD languageId) = 0;
};
// Same binding for the language interface, whose two methods follow IUnknown in slots 3 and 4.
__CRT_UUID_DECL(IWMProfileManagerLanguage, 0xBA4DCC78, 0x7EE0, 0x4AB8, 0xB2, 0x7A, 0xDB, 0xCE, 0x8B, 0xC5, 0x14, 0x54)

// The functions of wmvcore.dll the program binds by name.
typedef HRESULT(STDMETHODCALLTYPE* WMCreateProfileManagerFunction)(IWMProfileManager** manager);
