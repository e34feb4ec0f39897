/*
 * Fetches the system's text for an error code and trims its end.
 */
#include "SystemErrorText.h"

#include <windows.h>

std::string SystemErrorText(unsigned long code)
{
    char* buffer = nullptr;
    // The system allocates the buffer, hence the LocalFree below. No arguments are passed, so
    // inserts such as %1 must stay as text.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length != 0 && buffer ? std::string(buffer, length) : std::string();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}
