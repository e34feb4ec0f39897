/*
 * Implements a string that owns its characters through a single pointer, with length and capacity
 * in a header just before them. Strings without a buffer point at one shared static empty string,
 * which must not be written or freed, so code that writes or frees first rules it out by pointer
 * or by length. Copies are deep, while moves hand the pointer over. Several edits build their
 * result in a local string and move it in, so their arguments may point into the string being
 * changed. Code that writes through GetBuffer has to call ReleaseBuffer afterwards to record the
 * new length.
 */
#include "AfxString.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AfxException.h"
#include "AfxModule.h"

// The buffer: this header, then capacity + 1 chars.
struct CString::Data {
    int length;
    // Excludes the terminator, so chars()[capacity] still lies inside the allocation.
    int capacity;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// The shared empty string: never written, never freed.
struct NilString {
    // The first two fields mirror Data, so GetData() works on the shared string as well and reads
    // length 0 and capacity 0.
    int length;
    int capacity;
    char chars[4];
};
NilString g_nil = {0, 0, {0, 0, 0, 0}};
char* NilChars()
{
    return g_nil.chars;
}

int SafeLength(LPCSTR text)
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

bool IsSpace(char c)
{
    // isspace needs a value in the unsigned char range; a plain char above 0x7F may be negative.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// Small enough that growing by half cannot overflow an int: 1073741808 becomes 1610612712, below
// 2147483647.
const int kMaxLength = 0x3FFFFFF0;

}  // namespace

CString::Data* CString::GetData() const
{
    return reinterpret_cast<Data*>(m_pchData) - 1;
}

// Replaces m_pchData without freeing what it held, so a caller with an old buffer must keep that
// pointer and free it. If it throws, m_pchData is unchanged. The new length is set to the full
// capacity although the characters are not filled in yet, so callers that use less must correct
// it.
void CString::AllocBuffer(int length)
{
    if (length <= 0) {
        m_pchData = NilChars();
        return;
    }
    if (length > kMaxLength)
        AfxThrowMemoryException();
    Data* d = static_cast<Data*>(malloc(sizeof(Data) + static_cast<size_t>(length) + 1));
    if (!d)
        AfxThrowMemoryException();
    d->length = length;
    d->capacity = length;
    d->chars()[length] = 0;
    m_pchData = d->chars();
}

void CString::Release()
{
    if (m_pchData != NilChars())
        free(GetData());
    // Going back to the shared string leaves the object usable and makes a second Release
    // harmless.
    m_pchData = NilChars();
}

// Ensures a writable buffer of at least minCapacity characters and keeps contents and length.
// Buffers are not shared between strings, so only the capacity and the shared empty string matter
// here.
void CString::CopyBeforeWrite(int minCapacity)
{
    if (m_pchData != NilChars() && GetData()->capacity >= minCapacity)
        return;
    int oldLength = GetLength();
    char* old = m_pchData;
    AllocBuffer(minCapacity);
    if (m_pchData == NilChars())
        return;  // minCapacity 0 on the empty string
    // The copy fits: an owned buffer gets here only if its capacity, and so its length, is below
    // minCapacity. The extra byte is the terminator.
    memcpy(m_pchData, old, static_cast<size_t>(oldLength) + 1);
    // AllocBuffer recorded minCapacity as the length; growing "abc" to 10 must still report 3.
    GetData()->length = oldLength;
    if (old != NilChars())
        free(reinterpret_cast<Data*>(old) - 1);
}

// Copies exactly length bytes, zeros included, and reuses the buffer when it is large enough.
// m_pchData must already be valid, which is why the constructors start from the shared empty
// string. With length 0, text may be null.
void CString::AssignCopy(LPCSTR text, int length)
{
    if (length <= 0) {
        // An owned buffer is kept for reuse here, whereas Empty() frees it.
        if (m_pchData != NilChars()) {
            GetData()->length = 0;
            m_pchData[0] = 0;
        }
        return;
    }
    // text may point into this string: build the new buffer first.
    if (m_pchData == NilChars() || GetData()->capacity < length) {
        char* old = m_pchData;
        AllocBuffer(length);
        memcpy(m_pchData, text, static_cast<size_t>(length));
        if (old != NilChars())
            free(reinterpret_cast<Data*>(old) - 1);
    } else {
        // The source may be a later part of this same buffer, so the ranges can overlap.
        memmove(m_pchData, text, static_cast<size_t>(length));
    }
    GetData()->length = length;
    m_pchData[length] = 0;
}

void CString::ConcatInPlace(LPCSTR text, int length)
{
    if (length <= 0)
        return;
    int oldLength = GetLength();
    // Subtracting from the limit avoids the overflow that adding the two lengths could cause.
    if (length > kMaxLength - oldLength)
        AfxThrowMemoryException();
    int newLength = oldLength + length;
    if (m_pchData == NilChars() || GetData()->capacity < newLength) {
        // Grow by half again so that repeated appends stay linear.
        int capacity = newLength + newLength / 2;
        // Appending 1 character to a full buffer of 20 gives newLength 21 and capacity 31. Results
        // below 16 are raised to 16, and close to the limit the exact length is used.
        if (capacity < 16 || capacity > kMaxLength)
            capacity = newLength < 16 ? 16 : newLength;
        char* old = m_pchData;
        AllocBuffer(capacity);
        memcpy(m_pchData, old, static_cast<size_t>(oldLength));
        memcpy(m_pchData + oldLength, text, static_cast<size_t>(length));  // text may be old
        if (old != NilChars())
            free(reinterpret_cast<Data*>(old) - 1);
    } else {
        memmove(m_pchData + oldLength, text, static_cast<size_t>(length));
    }
    GetData()->length = newLength;
    m_pchData[newLength] = 0;
}

CString::CString() : m_pchData(NilChars()) {}

CString::CString(const CString& other) : m_pchData(NilChars())
{
    AssignCopy(other.m_pchData, other.GetLength());
}

// Takes the buffer without allocating and leaves other as a valid empty string, so both
// destructors can run.
CString::CString(CString&& other) noexcept : m_pchData(other.m_pchData)
{
    other.m_pchData = NilChars();
}

CString::CString(LPCSTR text) : m_pchData(NilChars())
{
    AssignCopy(text, SafeLength(text));
}

// Reads at most length characters and stops at a zero, so text needs no terminator if it is long
// enough. "ab\0cd" with length 5 gives "ab", while SetString would keep all five bytes.
CString::CString(LPCSTR text, int length) : m_pchData(NilChars())
{
    if (!text || length <= 0)
        return;
    int n = 0;
    while (n < length && text[n])
        ++n;
    AssignCopy(text, n);
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}

CString::CString(LPCWSTR text) : m_pchData(NilChars())
{
    *this = text;
}

CString::CString(char ch, int repeat) : m_pchData(NilChars())
{
    if (repeat <= 0)
        return;
    AllocBuffer(repeat);
    memset(m_pchData, ch, static_cast<size_t>(repeat));
    // AllocBuffer recorded repeat as the length, but a run of zero bytes counts as an empty
    // string.
    if (ch == 0)
        GetData()->length = 0;
}

CString::~CString()
{
    Release();
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        AssignCopy(other.m_pchData, other.GetLength());
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        // Without the self check above, this would free the very buffer about to be taken.
        Release();
        m_pchData = other.m_pchData;
        other.m_pchData = NilChars();
    }
    return *this;
}

CString& CString::operator=(LPCSTR text)
{
    AssignCopy(text, SafeLength(text));
    return *this;
}

CString& CString::operator=(LPCWSTR text)
{
    int wide = text ? static_cast<int>(wcslen(text)) : 0;
    // The first call only measures. Since wide leaves out the terminator, n does too.
    int n = wide ? WideCharToMultiByte(CP_ACP, 0, text, wide, NULL, 0, NULL, NULL) : 0;
    // Null text, empty text and a failed conversion all end here and empty the string.
    if (n <= 0) {
        Empty();
        return *this;
    }
    CString converted;
    WideCharToMultiByte(CP_ACP, 0, text, wide, converted.GetBuffer(n), n, NULL, NULL);
    // The conversion wrote no terminator; ReleaseBuffer adds it and records the length.
    converted.ReleaseBuffer(n);
    return *this = static_cast<CString&&>(converted);
}

CString& CString::operator=(char ch)
{
    AssignCopy(&ch, ch ? 1 : 0);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    ConcatInPlace(other.m_pchData, other.GetLength());
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    ConcatInPlace(text, SafeLength(text));
    return *this;
}

CString& CString::operator+=(char ch)
{
    if (ch)
        ConcatInPlace(&ch, 1);
    return *this;
}

int CString::GetLength() const
{
    return GetData()->length;
}
BOOL CString::IsEmpty() const
{
    return GetLength() == 0;
}
void CString::Empty()
{
    Release();
}

char CString::GetAt(int index) const
{
    // An index equal to the length is allowed and reads the terminator.
    ASSERT(index >= 0 && index <= GetLength());
    return m_pchData[index];
}

// Ignores an index outside the text, including the terminator's position, which also protects the
// shared empty string. Writing a zero cuts the text there: SetAt(2, 0) on "hello" leaves "he".
void CString::SetAt(int index, char ch)
{
    if (index < 0 || index >= GetLength())
        return;
    m_pchData[index] = ch;
    if (ch == 0)
        GetData()->length = index;
}

// A negative length means text is zero-terminated and gets measured; null text clears the string
// whatever length says.
void CString::SetString(LPCSTR text, int length)
{
    if (!text)
        length = 0;
    AssignCopy(text, length < 0 ? SafeLength(text) : length);
}

void CString::Append(LPCSTR text, int length)
{
    if (!text)
        return;
    ConcatInPlace(text, length < 0 ? SafeLength(text) : length);
}

void CString::AppendChar(char ch)
{
    *this += ch;
}

int CString::Compare(LPCSTR text) const
{
    return strcmp(m_pchData, text ? text : "");
}
// Compares by Windows locale rules, while CollateNoCase follows the C runtime's locale, so the two
// may order text differently.
int CString::CompareNoCase(LPCSTR text) const
{
    return lstrcmpiA(m_pchData, text ? text : "");
}
int CString::Collate(LPCSTR text) const
{
    return strcoll(m_pchData, text ? text : "");
}
int CString::CollateNoCase(LPCSTR text) const
{
    return _stricoll(m_pchData, text ? text : "");
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// Clamps instead of failing: Mid(3, 10) on "hello" gives "lo". first is limited before count, so
// length - first cannot be negative, and first + count is never formed, so it cannot overflow.
CString CString::Mid(int first, int count) const
{
    int length = GetLength();
    if (first < 0)
        first = 0;
    if (first > length)
        first = length;
    if (count < 0)
        count = 0;
    if (count > length - first)
        count = length - first;
    return CString(m_pchData + first, count);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    int length = GetLength();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    return CString(m_pchData + length - count, count);
}

CString CString::SpanIncluding(LPCSTR charSet) const
{
    return Left(static_cast<int>(strspn(m_pchData, charSet ? charSet : "")));
}

CString CString::SpanExcluding(LPCSTR charSet) const
{
    // An empty or null set stops nothing, so the text up to its first zero is returned;
    // SpanIncluding returns an empty string in that case.
    return Left(static_cast<int>(strcspn(m_pchData, charSet ? charSet : "")));
}

CString& CString::MakeUpper()
{
    if (!IsEmpty())
        CharUpperBuffA(m_pchData, static_cast<DWORD>(GetLength()));
    return *this;
}

CString& CString::MakeLower()
{
    if (!IsEmpty())
        CharLowerBuffA(m_pchData, static_cast<DWORD>(GetLength()));
    return *this;
}

CString& CString::MakeReverse()
{
    // For an empty string j starts at -1, so the shared buffer is not touched.
    for (int i = 0, j = GetLength() - 1; i < j; ++i, --j) {
        char c = m_pchData[i];
        m_pchData[i] = m_pchData[j];
        m_pchData[j] = c;
    }
    return *this;
}

int CString::Replace(char oldCh, char newCh)
{
    if (oldCh == 0 || oldCh == newCh)
        return 0;
    int count = 0;
    int length = GetLength();
    for (int i = 0; i < length; ++i)
        if (m_pchData[i] == oldCh) {
            m_pchData[i] = newCh;
            ++count;
        }
    // A zero written into the text ends it early: replacing ',' by 0 in "a,b,c" returns 2 and
    // leaves length 1.
    if (newCh == 0 && count)
        GetData()->length = SafeLength(m_pchData);
    return count;
}

// Searches from left to right and continues after each hit, so inserted text is not searched
// again: "a" to "aa" turns "ba" into "baa" and stops. Both arguments may point into this string,
// because it is replaced only at the end.
int CString::Replace(LPCSTR oldText, LPCSTR newText)
{
    int oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    int newLength = SafeLength(newText);
    int count = 0;
    CString result;
    const char* p = m_pchData;
    for (const char* hit; (hit = strstr(p, oldText)) != NULL; p = hit + oldLength) {
        result.Append(p, static_cast<int>(hit - p));
        result.Append(newText ? newText : "", newLength);
        ++count;
    }
    // Without a hit the string keeps its buffer and contents.
    if (count) {
        result.Append(p, SafeLength(p));
        *this = static_cast<CString&&>(result);
    }
    return count;
}

int CString::Remove(char ch)
{
    int length = GetLength();
    int out = 0;
    // Compacts in place; out never overtakes i, so no unread character is overwritten. Removing
    // 'a' from "banana" leaves "bnn" and returns 3.
    for (int i = 0; i < length; ++i)
        if (m_pchData[i] != ch)
            m_pchData[out++] = m_pchData[i];
    int removed = length - out;
    if (removed) {
        m_pchData[out] = 0;
        GetData()->length = out;
    }
    return removed;
}

int CString::Insert(int index, char ch)
{
    char text[2] = {ch, 0};
    return Insert(index, text);
}

// An index outside the text is moved to the nearer end. Returns the resulting length, also when
// there is nothing to insert.
int CString::Insert(int index, LPCSTR text)
{
    int length = GetLength();
    if (index < 0)
        index = 0;
    if (index > length)
        index = length;
    int n = SafeLength(text);
    if (n == 0)
        return length;
    CString result(m_pchData, index);
    result.Append(text, n);
    result.Append(m_pchData + index, length - index);
    *this = static_cast<CString&&>(result);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    int length = GetLength();
    if (index < 0)
        index = 0;
    // An empty string always returns here, so the shared buffer is never modified below.
    if (count <= 0 || index >= length)
        return length;
    if (count > length - index)
        count = length - index;
    // The extra byte brings the terminator along. Delete(1, 2) on "hello" moves "lo" and its zero,
    // 3 bytes, giving "hlo".
    memmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(length - index - count) + 1);
    GetData()->length = length - count;
    return length - count;
}

CString& CString::TrimLeft()
{
    int i = 0;
    while (m_pchData[i] && IsSpace(m_pchData[i]))
        ++i;
    // Counting first and deleting once moves the remaining text a single time.
    if (i)
        Delete(0, i);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    int i = 0;
    while (m_pchData[i] && m_pchData[i] == target)
        ++i;
    if (i)
        Delete(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCSTR targets)
{
    // No targets means nothing to trim; whitespace is not assumed as it is in the overload without
    // arguments.
    if (!targets || !*targets)
        return *this;
    int i = static_cast<int>(strspn(m_pchData, targets));
    if (i)
        Delete(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    int n = GetLength();
    while (n > 0 && IsSpace(m_pchData[n - 1]))
        --n;
    if (n != GetLength())
        Delete(n, GetLength() - n);
    return *this;
}

CString& CString::TrimRight(char target)
{
    int n = GetLength();
    while (n > 0 && m_pchData[n - 1] == target)
        --n;
    if (n != GetLength())
        Delete(n, GetLength() - n);
    return *this;
}

CString& CString::TrimRight(LPCSTR targets)
{
    if (!targets || !*targets)
        return *this;
    int n = GetLength();
    while (n > 0 && strchr(targets, m_pchData[n - 1]))
        --n;
    if (n != GetLength())
        Delete(n, GetLength() - n);
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right end first leaves TrimLeft fewer bytes to move.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char target)
{
    return TrimRight(target).TrimLeft(target);
}
CString& CString::Trim(LPCSTR targets)
{
    return TrimRight(targets).TrimLeft(targets);
}

int CString::Find(char ch, int start) const
{
    // Zero is refused because strchr would report the terminator as a match.
    if (start < 0 || start >= GetLength() || ch == 0)
        return -1;
    const char* hit = strchr(m_pchData + start, ch);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::Find(LPCSTR text, int start) const
{
    // Unlike the character search, start may equal the length, so an empty text is found there.
    if (!text || start < 0 || start > GetLength())
        return -1;
    const char* hit = strstr(m_pchData + start, text);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const
{
    if (ch == 0)
        return -1;
    const char* hit = strrchr(m_pchData, ch);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::FindOneOf(LPCSTR charSet) const
{
    if (!charSet || !*charSet)
        return -1;
    const char* hit = strpbrk(m_pchData, charSet);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

// start is the caller's cursor: begin with 0 and pass it back until it becomes -1, which marks the
// end. Runs of separators count as one, so no empty tokens appear. For "a,,b" and "," the calls
// give "a" with start 2, "b" with start 4, then an empty string with start -1.
CString CString::Tokenize(LPCSTR tokens, int& start) const
{
    int length = GetLength();
    if (start < 0 || start >= length) {
        start = -1;
        return CString();
    }
    if (!tokens || !*tokens) {
        // Without separators the whole rest is one token, and the next call reports the end.
        CString rest = Mid(start);
        start = length;
        return rest;
    }
    int from = start + static_cast<int>(strspn(m_pchData + start, tokens));
    if (from >= length) {
        start = -1;
        return CString();
    }
    int to = from + static_cast<int>(strcspn(m_pchData + from, tokens));
    // Steps over the separator that ended the token, unless the text ended there.
    start = to < length ? to + 1 : to;
    return Mid(from, to - from);
}

// Formats into a local string, so the arguments may refer to the old contents. A null format or an
// empty result leaves this string empty, whereas AppendFormatV would leave it unchanged.
void CString::FormatV(LPCSTR format, va_list args)
{
    CString result;
    result.AppendFormatV(format, args);
    *this = static_cast<CString&&>(result);
}

void CString::AppendFormatV(LPCSTR format, va_list args)
{
    if (!format)
        return;
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    int n = _vscprintf(format, copy);
    va_end(copy);
    if (n <= 0)
        return;
    int oldLength = GetLength();
    if (n > kMaxLength - oldLength)
        AfxThrowMemoryException();
    // Format into a fresh buffer: the arguments may point into this string.
    CString result;
    result.AllocBuffer(oldLength + n);
    memcpy(result.m_pchData, m_pchData, static_cast<size_t>(oldLength));
    _vsnprintf(result.m_pchData + oldLength, static_cast<size_t>(n) + 1, format, args);
    result.m_pchData[oldLength + n] = 0;
    // Measured again because the output may contain a zero, for example from %c, where the text
    // then ends.
    result.GetData()->length = oldLength + SafeLength(result.m_pchData + oldLength);
    *this = static_cast<CString&&>(result);
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// Loads the string for exactly this language and leaves the current contents alone on failure.
BOOL CString::LoadString(HINSTANCE module, UINT id, WORD languageId)
{
    if (!module)
        return FALSE;
    // String resources are stored in blocks of 16, numbered from 1. For id 100 this is block 7,
    // and the low four bits select entry 4.
    HRSRC block =
        FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA((id >> 4) + 1), languageId);
    if (!block)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, block);
    const WCHAR* p = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : NULL;
    if (!p)
        return FALSE;
    // A block holds 16 counted UTF-16 strings; stay within its size.
    const WCHAR* end = p + SizeofResource(module, block) / sizeof(WCHAR);
    for (UINT i = 0; i < (id & 15); ++i) {
        if (p >= end)
            return FALSE;
        // Each entry is a count followed by that many characters without a terminator, so a
        // missing string takes up just its zero count.
        p += 1 + *p;
    }
    // An empty entry counts as not found, which lets the caller go on to another language.
    if (p >= end || *p == 0)
        return FALSE;
    int count = *p++;
    // Rejects a count that runs past the end of the resource.
    if (count > end - p)
        return FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, p, count, NULL, 0, NULL, NULL);
    if (n <= 0)
        return FALSE;
    CString text;
    WideCharToMultiByte(CP_ACP, 0, p, count, text.GetBuffer(n), n, NULL, NULL);
    text.ReleaseBuffer(n);
    *this = static_cast<CString&&>(text);
    return TRUE;
}

BOOL CString::LoadString(HINSTANCE module, UINT id)
{
    LANGID lang = LANGIDFROMLCID(GetThreadLocale());
    // Goes from specific to general. For a Canadian French thread: 0x0C0C, then neutral French
    // 0x000C, default French 0x040C, and last the language-neutral 0.
    const WORD tries[] = {lang, MAKELANGID(PRIMARYLANGID(lang), SUBLANG_NEUTRAL),
                          MAKELANGID(PRIMARYLANGID(lang), SUBLANG_DEFAULT), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
    for (WORD l : tries)
        if (LoadString(module, id, l))
            return TRUE;
    // Any other language of the module that has the string, in the order the
    // module lists them.
    struct Search {
        WORD languages[32];
        int count;
        static BOOL CALLBACK Add(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
        {
            Search* s = reinterpret_cast<Search*>(param);
            if (s->count < 32)
                s->languages[s->count++] = language;
            // Returning FALSE ends the enumeration once the array is full.
            return s->count < 32;
        }
    } search = {{}, 0};
    EnumResourceLanguagesA(module, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA((id >> 4) + 1), Search::Add,
                           reinterpret_cast<LONG_PTR>(&search));
    // A language can have the block yet leave this entry empty, so the search goes on until one
    // loads.
    for (int i = 0; i < search.count; ++i)
        if (LoadString(module, id, search.languages[i]))
            return TRUE;
    return FALSE;
}

BOOL CString::LoadString(UINT id)
{
    return LoadString(AfxGetResourceHandle(), id);
}

// Gives room for minLength characters plus a terminator and keeps the present text. The stored
// length does not follow what the caller writes; ReleaseBuffer sets it. The pointer is good only
// until the buffer is replaced or freed.
LPSTR CString::GetBuffer(int minLength)
{
    if (minLength < GetLength())
        minLength = GetLength();
    if (minLength < 1)
        minLength = 1;  // always a writable buffer
    CopyBeforeWrite(minLength);
    return m_pchData;
}

LPSTR CString::GetBuffer()
{
    return GetBuffer(0);
}

LPSTR CString::GetBufferSetLength(int length)
{
    if (length < 0)
        length = 0;
    // GetBuffer never returns the shared empty string, so the writes below are allowed even for
    // length 0. Characters beyond the old length are not initialised.
    GetBuffer(length);
    GetData()->length = length;
    m_pchData[length] = 0;
    return m_pchData;
}

void CString::ReleaseBuffer(int newLength)
{
    if (m_pchData == NilChars())
        return;
    Data* d = GetData();
    if (newLength < 0) {
        // Bounded by the capacity, unlike strlen, so a buffer filled without a terminator is not
        // overrun; the full capacity is then taken as the length.
        const void* nul = memchr(m_pchData, 0, static_cast<size_t>(d->capacity) + 1);
        newLength = nul ? static_cast<int>(static_cast<const char*>(nul) - m_pchData) : d->capacity;
    }
    if (newLength > d->capacity)
        newLength = d->capacity;
    d->length = newLength;
    m_pchData[newLength] = 0;
}

// Only ever grows the buffer and leaves the text and its length as they are.
void CString::Preallocate(int length)
{
    if (length > GetLength())
        CopyBeforeWrite(length);
}

void CString::FreeExtra()
{
    if (m_pchData == NilChars() || GetData()->capacity == GetLength())
        return;
    // The copy gets a buffer of exactly the needed size. An empty string that still owns a buffer
    // returns to the shared one.
    CString copy(m_pchData, GetLength());
    *this = static_cast<CString&&>(copy);
}

int CString::GetAllocLength() const
{
    return GetData()->capacity;
}

// The caller owns the result and frees it with SysFreeString. An empty string gives a BSTR of
// length 0, not null.
BSTR CString::AllocSysString() const
{
    int n = MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), NULL, 0);
    BSTR s = SysAllocStringLen(NULL, static_cast<UINT>(n));
    if (!s)
        AfxThrowMemoryException();
    if (n)
        MultiByteToWideChar(CP_ACP, 0, m_pchData, GetLength(), s, n);
    s[n] = 0;
    return s;
}

CString operator+(const CString& a, const CString& b)
{
    // The copy has no spare capacity, so appending a non-empty b allocates again; for long chains,
    // += on one string needs fewer allocations.
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

// Fields count from 0 and empty ones are kept: in "a,,b" field 1 is empty with TRUE, and field 3
// gives FALSE. rString is emptied before the text is read, so lpszFullString must not point into
// it.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep)
{
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    const char* p = lpszFullString;
    for (; iSubString > 0; --iSubString) {
        p = strchr(p, chSep);
        // With separator 0, strchr finds the terminator, and stepping past it would leave the
        // text. Only field 0, the whole text, exists then.
        if (!p || chSep == 0)
            return FALSE;
        ++p;
    }
    const char* end = chSep ? strchr(p, chSep) : NULL;
    rString.SetString(p, end ? static_cast<int>(end - p) : static_cast<int>(strlen(p)));
    return TRUE;
}
