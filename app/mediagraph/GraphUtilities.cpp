/*
 * Reads the system clock and converts text between the ANSI code page and wide characters. The two
 * plain functions write straight into a buffer of the caller's. AnsiBstr and WideToCString first
 * ask the converter for the length and then fill storage of that size.
 */
#include "GraphUtilities.h"

#include <cmath>

#include "AfxException.h"

void* GetSystemFileTime(void* buffer)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    SystemTimeToFileTime(&now, static_cast<FILETIME*>(buffer));
    return buffer;
}

int WideToAnsi(char* out, const wchar_t* text)
{
    if (!text || !*text) {
        out[0] = 0;
        return 1;
    }
    int written = WideCharToMultiByte(CP_ACP, 0, text, -1, out, 0x7FFFFFFF, nullptr, nullptr);
    if (written <= 0) {
        out[0] = 0;
        return 1;
    }
    return written;
}

int AnsiToWide(wchar_t* out, const char* text)
{
    if (!text || !*text) {
        out[0] = 0;
        return 1;
    }
    int written = MultiByteToWideChar(CP_ACP, 0, text, -1, out, 0x7FFFFFFF);
    if (written <= 0) {
        out[0] = 0;
        return 1;
    }
    return written;
}

namespace DirectShow {

AnsiBstr::AnsiBstr(const char* text) : m_bstr(nullptr)
{
    if (!text)
        return;
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        length = 1;
    // The length counts the terminator and SysAllocStringLen adds room for its own: "abc" measures
    // 4, so 3 are asked for and index 3 takes the zero.
    m_bstr = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (!m_bstr)
        AfxThrowMemoryException();
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, m_bstr, length);
    m_bstr[length - 1] = 0;
}

AnsiBstr::~AnsiBstr()
{
    if (m_bstr)
        SysFreeString(m_bstr);
}

CString WideToCString(const wchar_t* text)
{
    CString result;
    if (!text || !*text)
        return result;
    int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failed measurement, 1 a lone terminator; both give the empty string.
    if (length <= 1)
        return result;
    char* buffer = result.GetBuffer(length);
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, length, nullptr, nullptr);
    result.ReleaseBuffer();
    return result;
}

}  // namespace DirectShow
