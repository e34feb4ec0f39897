/*
 * Stores a time as whole seconds since 1970-01-01 UTC and converts it to and from calendar fields,
 * SYSTEMTIME, FILETIME and text. Calendar input and output use local time, except in the Gmt
 * variants, while FILETIME conversion is pure arithmetic on the UTC count. Field getters, Format
 * and GetAsSystemTime all go through GetLocalTm, so a time the C run-time cannot convert yields 0,
 * "" or FALSE.
 */
#include "AfxTime.h"

#include <string.h>

namespace {
// 100 ns intervals between 1601-01-01 and 1970-01-01.
const ULONGLONG kEpochDifference = 116444736000000000ULL;
const ULONGLONG kTicksPerSecond = 10000000ULL;

// A null t is accepted so that callers can pass the result of a failed conversion straight in; it
// gives "".
CString FormatTm(const struct tm* t, LPCSTR format)
{
    if (!t || !format || !*format)
        return CString();
    for (size_t size = 128; size <= 65536; size *= 4) {
        CString out;
        char* buffer = out.GetBuffer(static_cast<int>(size));
        size_t n = strftime(buffer, size, format, t);
        // strftime returns 0 both when the buffer is too small and when the text is really empty,
        // so 0 means retry with four times the size: 128, 512, 2048, 8192, 32768, then "".
        if (n > 0 || size >= 65536) {
            out.ReleaseBuffer(static_cast<int>(n));
            return out;
        }
        out.ReleaseBuffer(0);
    }
    return CString();
}
}  // namespace

CTime WINAPI CTime::GetCurrentTime()
{
    return CTime(_time64(NULL));
}

// Fields are local time. _mktime64 carries out-of-range values over, so 32 January becomes 1
// February. A negative nDST lets the run-time decide whether daylight time applies.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    struct tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    m_time = _mktime64(&t);
    // A failed conversion is stored as 0, the same value as the epoch itself.
    if (m_time == -1)
        m_time = 0;
}

// Milliseconds and wDayOfWeek are ignored.
CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)
{}

CTime::CTime(const FILETIME& ft, int)
{
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Checking first keeps the unsigned subtraction from wrapping; earlier dates become 0.
    // Fractions of a second are dropped.
    m_time = ticks >= kEpochDifference ? static_cast<__time64_t>((ticks - kEpochDifference) / kTicksPerSecond) : 0;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm)
        return NULL;
    // The result lives in a buffer the run-time reuses, hence the copy into ptm. On failure ptm is
    // left untouched.
    struct tm* t = _localtime64(&m_time);
    if (!t)
        return NULL;
    *ptm = *t;
    return ptm;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (!ptm)
        return NULL;
    struct tm* t = _gmtime64(&m_time);
    if (!t)
        return NULL;
    *ptm = *t;
    return ptm;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetLocalTm(&t))
        return FALSE;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

BOOL CTime::GetAsFileTime(FILETIME& ft) const
{
    // A negative count would turn into a huge unsigned value below.
    if (m_time < 0)
        return FALSE;
    ULONGLONG ticks = static_cast<ULONGLONG>(m_time) * kTicksPerSecond + kEpochDifference;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

// Every call converts anew. GetDayOfWeek runs from 1 for Sunday to 7 for Saturday.
#define MVX_TM_FIELD(name, expr)                                                                                       \
    int CTime::name() const                                                                                            \
    {                                                                                                                  \
        struct tm t;                                                                                                   \
        if (!GetLocalTm(&t))                                                                                           \
            return 0;                                                                                                  \
        return expr;                                                                                                   \
    }
MVX_TM_FIELD(GetYear, t.tm_year + 1900)
MVX_TM_FIELD(GetMonth, t.tm_mon + 1)
MVX_TM_FIELD(GetDay, t.tm_mday)
MVX_TM_FIELD(GetHour, t.tm_hour)
MVX_TM_FIELD(GetMinute, t.tm_min)
MVX_TM_FIELD(GetSecond, t.tm_sec)
MVX_TM_FIELD(GetDayOfWeek, t.tm_wday + 1)
#undef MVX_TM_FIELD

CString CTime::Format(LPCSTR format) const
{
    struct tm t;
    return FormatTm(GetLocalTm(&t), format);
}

CString CTime::FormatGmt(LPCSTR format) const
{
    struct tm t;
    return FormatTm(GetGmtTm(&t), format);
}
