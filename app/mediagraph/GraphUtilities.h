// Small helpers the graph code shares: fitting a picture into a window,
// the system time as a FILETIME, and ANSI/wide text conversion.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "AfxString.h"

// FitRectToAspect: see FitRectToAspect.h (the UI's pictures use it too).
#include "FitRectToAspect.h"

// The current system time as a FILETIME, written into buffer (8 bytes);
// returns buffer.
void* GetSystemFileTime(void* buffer);

// Conversions in the ANSI code page, always terminated. The caller's buffer
// must hold the whole text: WideToAnsi needs 2 bytes a character at most,
// AnsiToWide one wide character a byte. WideToAnsi returns the bytes written
// with the terminator (1 for an empty text).
int WideToAnsi(char* out, const wchar_t* text);
int AnsiToWide(wchar_t* out, const char* text);

namespace DirectShow {

// An ANSI text as a BSTR for one call; null stays null. Lack of memory
// raises the class library's out-of-memory exception whatever the throw
// switch says.
class AnsiBstr {
public:
    explicit AnsiBstr(const char* text);
    ~AnsiBstr();
    AnsiBstr(const AnsiBstr&) = delete;
    AnsiBstr& operator=(const AnsiBstr&) = delete;
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// A wide text as ANSI (unconvertible characters as '?'); "" for null.
CString WideToCString(const wchar_t* text);

}  // namespace DirectShow
