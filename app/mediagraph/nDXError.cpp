#include "nDXError.h"

#include <cstring>

#include <dxerr9.h>

#include "nLogger.h"

nDXError::nDXError(HRESULT code)
    : m_Code(code), m_Name(GetErrorName(code)), m_Description(GetErrorDescription(code)), m_bLogged(false)
{}

nDXError::nDXError(const nDXError& other)
    : m_Code(other.m_Code), m_Name(other.m_Name), m_Description(other.m_Description), m_Text(other.m_Text),
      m_bLogged(other.m_bLogged)
{}

nDXError& nDXError::operator=(const nDXError& other)
{
    m_Code = other.m_Code;
    m_Name = other.m_Name;
    m_Description = other.m_Description;
    m_Text = other.m_Text;
    m_bLogged = other.m_bLogged;
    return *this;
}

nDXError::~nDXError() = default;

CString nDXError::GetErrorName(HRESULT code)
{
    const char* name = DXGetErrorString9A(code);
    return CString(name ? name : "Unknown");
}

CString nDXError::GetErrorDescription(HRESULT code)
{
    const char* text = DXGetErrorDescription9A(code);
    if (text && std::strcmp(text, "n/a") != 0)
        return CString(text);
    // The DirectX table ends where the system's messages begin.
    char buffer[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, buffer, sizeof(buffer), nullptr);
    CString description(length ? buffer : "n/a");
    description.TrimRight();
    return description;
}

// The application log's form for this record (declared with the log, which
// sits below this library and knows the record only by name).
void nLogger::LogException(nDXError& error)
{
    LogException(error.m_Code, error.m_Name, error.m_Description, error.m_bLogged);
}
