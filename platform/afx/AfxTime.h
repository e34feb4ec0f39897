// CTime (seconds since 1970-01-01 UTC, 64-bit) and CTimeSpan.  The broken-down
// accessors and Format use local time, FormatGmt and GetGmtTm UTC.
#pragma once

#include "AfxString.h"

#include <time.h>

// winbase.h maps GetCurrentTime() to GetTickCount(); the name belongs to
// CTime here.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

// Holds one signed count of seconds. Division truncates toward zero, so a negative span splits
// into negative parts: -90 gives GetMinutes() -1 and GetSeconds() -30.
class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    // Not explicit, so a bare count of seconds can stand where a span is expected, as in time +
    // 60.
    CTimeSpan(__time64_t seconds) : m_timeSpan(seconds) {}
    // The days are widened to 64 bits first, so the whole sum is computed in 64 bits. Days 1,
    // hours 2, minutes 3, seconds 4 give ((1 * 24 + 2) * 60 + 3) * 60 + 4 = 93784. Parts beyond
    // their usual range simply carry: 90 minutes are 5400 seconds.
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_timeSpan(((static_cast<__time64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
    {}
    __time64_t GetTimeSpan() const { return m_timeSpan; }
    LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    // The hours left over after whole days: 93784 seconds are 26 total hours less 1 * 24, so 2.
    // GetTotalHours gives the 26.
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_timeSpan + s.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_timeSpan - s.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan s)
    {
        m_timeSpan += s.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan s)
    {
        m_timeSpan -= s.m_timeSpan;
        return *this;
    }
    bool operator==(CTimeSpan s) const { return m_timeSpan == s.m_timeSpan; }
    bool operator!=(CTimeSpan s) const { return m_timeSpan != s.m_timeSpan; }
    bool operator<(CTimeSpan s) const { return m_timeSpan < s.m_timeSpan; }
    bool operator>(CTimeSpan s) const { return m_timeSpan > s.m_timeSpan; }
    bool operator<=(CTimeSpan s) const { return m_timeSpan <= s.m_timeSpan; }
    bool operator>=(CTimeSpan s) const { return m_timeSpan >= s.m_timeSpan; }

private:
    __time64_t m_timeSpan;
};

class CTime {
public:
    static CTime WINAPI GetCurrentTime();

    // The default value is the epoch itself; there is no separate "not set" state to test for.
    CTime() : m_time(0) {}
    CTime(__time64_t time) : m_time(time) {}
    // Local date and time; nDST < 0 lets the C run-time decide.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& localTime, int nDST = -1);  // a local time
    CTime(const FILETIME& fileTime, int nDST = -1);     // a UTC file time (as files carry)

    __time64_t GetTime() const { return m_time; }
    struct tm* GetLocalTm(struct tm* ptm) const;  // null when out of range
    struct tm* GetGmtTm(struct tm* ptm) const;
    BOOL GetAsSystemTime(SYSTEMTIME& localTime) const;
    BOOL GetAsFileTime(FILETIME& fileTime) const;  // UTC
    int GetYear() const;
    int GetMonth() const;  // 1..12
    int GetDay() const;    // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    // strftime of the local (or UTC) time; "" when the time is out of range.
    CString Format(LPCSTR format) const;
    CString FormatGmt(LPCSTR format) const;

    // CTime and CTimeSpan both convert from a number, so time - 60 is ambiguous between the two
    // minus operators. Write time - CTimeSpan(60) instead.
    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime t) const { return m_time == t.m_time; }
    bool operator!=(CTime t) const { return m_time != t.m_time; }
    bool operator<(CTime t) const { return m_time < t.m_time; }
    bool operator>(CTime t) const { return m_time > t.m_time; }
    bool operator<=(CTime t) const { return m_time <= t.m_time; }
    bool operator>=(CTime t) const { return m_time >= t.m_time; }

private:
    // Kept in UTC, so comparisons and differences ignore the time zone: two times on either side
    // of a daylight-saving change differ by the seconds that really passed.
    __time64_t m_time;
};
