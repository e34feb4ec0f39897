// nDXError: the exception record of a failed HRESULT, with the symbolic
// name and the description that the platform's DirectX error lookup gives
// for it. Thrown (by value) by the wrappers only while the throw switch
// DirectShow::g_ThrowErrors is on; the program keeps the switch off.
#pragma once

#include <windows.h>

#include "AfxString.h"

class nDXError {
public:
    explicit nDXError(HRESULT code);
    nDXError(const nDXError& other);
    nDXError& operator=(const nDXError& other);
    ~nDXError();

    // The lookup on its own: "E_NOINTERFACE", "No such interface supported".
    // Codes it does not know give "Unknown" and, when the system has a
    // message for the code, that message as description.
    static CString GetErrorName(HRESULT code);
    static CString GetErrorDescription(HRESULT code);

    HRESULT m_Code;
    CString m_Name;
    CString m_Description;
    CString m_Text;  // empty when built
    bool m_bLogged;  // set by the application log once it has logged the record
};
