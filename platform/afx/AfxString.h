// CString: an 8-bit (ANSI) string, the size of one pointer, that converts to
// const char* and owns its buffer (copies are deep).  Lengths and positions
// are int; positions out of range are clamped as described per member.
// Allocation failure throws CMemoryException*.
#pragma once

#include "AfxDefs.h"

#include <stdarg.h>

class CString {
public:
    CString();
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(LPCSTR text);              // null gives ""
    CString(LPCSTR text, int length);  // the first length chars (stops at none)
    CString(const unsigned char* text);
    CString(LPCWSTR text);  // converted to the ANSI code page
    explicit CString(char ch, int repeat = 1);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCSTR text);
    CString& operator=(LPCWSTR text);
    CString& operator=(char ch);
    CString& operator+=(const CString& other);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);

    int GetLength() const;
    BOOL IsEmpty() const;
    void Empty();
    operator LPCSTR() const { return m_pchData; }
    LPCSTR GetString() const { return m_pchData; }
    char GetAt(int index) const;  // index within 0..GetLength()-1
    char operator[](int index) const { return GetAt(index); }
    char operator[](unsigned int index) const { return GetAt(static_cast<int>(index)); }
    void SetAt(int index, char ch);
    void SetString(LPCSTR text, int length);
    void Append(LPCSTR text, int length);
    void AppendChar(char ch);

    // Comparisons (strcmp, lstrcmpi, strcoll, _stricoll): <0, 0, >0.
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;
    int Collate(LPCSTR text) const;
    int CollateNoCase(LPCSTR text) const;

    // Substrings: a negative first counts as 0, counts are clamped to the string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR charSet) const;  // leading chars in the set
    CString SpanExcluding(LPCSTR charSet) const;  // leading chars not in the set

    CString& MakeUpper();  // by the C run-time's locale (CharUpperBuff)
    CString& MakeLower();
    CString& MakeReverse();
    int Replace(char oldCh, char newCh);  // returns the number replaced
    int Replace(LPCSTR oldText, LPCSTR newText);
    int Remove(char ch);             // returns the number removed
    int Insert(int index, char ch);  // returns the new length
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);  // returns the new length
    CString& Trim();                       // white space
    CString& Trim(char target);
    CString& Trim(LPCSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(LPCSTR targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(LPCSTR targets);

    // Searches: the position found, or -1.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR charSet) const;
    // The next token after start, delimited by any of tokens; start moves past
    // it, to -1 when no token is left (and "" is returned).
    CString Tokenize(LPCSTR tokens, int& start) const;

    // printf-style formatting (the platform's C run-time) of any length.  The
    // arguments may include this string itself.
    void Format(LPCSTR format, ...) AFX_PRINTF(2, 3);
    void FormatV(LPCSTR format, va_list args);
    void AppendFormat(LPCSTR format, ...) AFX_PRINTF(2, 3);
    void AppendFormatV(LPCSTR format, va_list args);

    // The string id from the string table of the resource module
    // (AfxGetResourceHandle) in the thread's language (GetThreadLocale):
    // exact language, then the primary language, then neutral, then any
    // language of the module that has it.  FALSE (string unchanged) when there
    // is no such string.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE module, UINT id);
    // Only the given language (no fallback).
    BOOL LoadString(HINSTANCE module, UINT id, WORD languageId);

    // Direct access: a buffer of at least minLength chars plus the terminator,
    // holding the current text; ReleaseBuffer(-1) takes the length up to the
    // first NUL (within the buffer), ReleaseBuffer(n) takes n chars.
    LPSTR GetBuffer(int minLength);
    LPSTR GetBuffer();
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length);
    void FreeExtra();
    int GetAllocLength() const;

    // A new BSTR with the text (caller frees it with SysFreeString).
    BSTR AllocSysString() const;

private:
    struct Data;
    Data* GetData() const;
    void AllocBuffer(int length);  // fresh buffer, old one not freed
    void Release();
    void CopyBeforeWrite(int minCapacity);  // own a buffer of at least minCapacity
    void AssignCopy(LPCSTR text, int length);
    void ConcatInPlace(LPCSTR text, int length);

    char* m_pchData;
};

// Records that embed a CString rely on it being one pointer wide.
static_assert(sizeof(CString) == sizeof(char*), "CString is one pointer");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, LPCSTR b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(LPCSTR a, const CString& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, LPCSTR b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(LPCSTR a, const CString& b)
{
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, LPCSTR b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(LPCSTR a, const CString& b)
{
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, LPCSTR b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(LPCSTR a, const CString& b)
{
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, LPCSTR b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCSTR a, const CString& b)
{
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, LPCSTR b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCSTR a, const CString& b)
{
    return b.Compare(a) <= 0;
}

// Substring iSubString (from 0) of lpszFullString split at chSep into
// rString; FALSE (and rString empty) when there are fewer substrings.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
