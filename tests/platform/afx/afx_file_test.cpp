// CFile, its status and the file exceptions.
#include <gtest/gtest.h>

#include <string>

#include "afx.h"

namespace {

// Writes small files to the temp folder and checks CFile's positions, lengths, open modes, status
// and errors, then the conversions of CTime. TempPath gives each test a name made of its tag and
// the process id, so parallel runs do not collide, and deletes any leftover of that name.
// FileCause turns a thrown CFileException into a plain number that can be compared. Tests close
// their files before removing them, since Windows refuses to delete a file held open without
// delete sharing.
CString TempPath(const char* tag)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    CString path;
    path.Format("%smvx_afx_%s_%lu.bin", dir, tag, GetCurrentProcessId());
    DeleteFileA(path);
    return path;
}

// The cause of the CFileException that f throws; -1 when none is thrown.
template <class F> int FileCause(F f)
{
    try {
        f();
    } catch (CFileException* e) {
        // The cause is copied out first because Delete may free the exception. An exception of
        // another type is not caught here and reaches the test.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(CFile, WriteSeekReadRoundTrip)
{
    CString path = TempPath("roundtrip");
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        f.Write("0123456789", 10);
        EXPECT_EQ(10u, f.GetLength());
        // Writing in the middle overwrites and does not insert: two bytes at 4 leave the position
        // at 6 and the length at 10, giving 0123ab6789.
        EXPECT_EQ(4u, f.Seek(4, CFile::begin));
        f.Write("ab", 2);
        EXPECT_EQ(6u, f.GetPosition());
        EXPECT_STREQ(path, f.GetFilePath());
        EXPECT_TRUE(f.GetFileName().Find("mvx_afx_roundtrip_") == 0);
        f.Close();
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    }
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite));
    char buf[16] = {};
    // Asking for 16 bytes of a 10-byte file is a short read, not an error.
    EXPECT_EQ(10u, f.Read(buf, sizeof(buf)));
    EXPECT_EQ(std::string("0123ab6789"), std::string(buf, 10));
    EXPECT_EQ(0u, f.Read(buf, sizeof(buf))) << "Read at the end gives 0, no exception";
    // Offsets from the end are negative: 10 - 3 = 7.
    EXPECT_EQ(7u, f.Seek(-3, CFile::end));
    f.SetLength(3);
    EXPECT_EQ(3u, f.GetLength());
    // The position was past the three bytes that remain, so ReadFull needs this rewind.
    f.SeekToBegin();
    f.ReadFull(buf, 3);
    EXPECT_EQ(std::string("012"), std::string(buf, 3));
    f.Close();

    // Without modeNoTruncate, modeCreate empties an existing file.
    CFile again(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    EXPECT_EQ(3u, again.GetLength());
    again.Close();
    CFile truncated(path, CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(0u, truncated.GetLength());
    truncated.Close();
    CFile::Remove(path);
}

TEST(CFile, FailuresRaiseFileExceptionsWithTheirCause)
{
    CString missing = TempPath("missing");
    // The folder in this path does not exist either, which makes the system report a missing path
    // where the other name gives a missing file.
    CString noFolder = missing + "_folder\\inner.bin";

    CFileException error;
    CFile f;
    // Open reports failure by its result and fills the exception object it was given, whereas the
    // constructor used further down throws.
    EXPECT_FALSE(f.Open(missing, CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.m_lOsError);
    EXPECT_STREQ(missing, error.m_strFileName);
    EXPECT_FALSE(f.Open(noFolder, CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(CFileException::badPath, error.m_cause);

    EXPECT_EQ(CFileException::fileNotFound, FileCause([&] { CFile g(missing, CFile::modeRead); }));
    EXPECT_EQ(CFileException::badPath, FileCause([&] { CFile::Remove(noFolder); }));

    CString path = TempPath("short");
    CFile w(path, CFile::modeCreate | CFile::modeReadWrite);
    w.Write("abc", 3);
    w.SeekToBegin();
    char buf[8];
    // Unlike Read, ReadFull treats a short read as an error: the file holds 3 bytes and 4 are
    // wanted.
    EXPECT_EQ(CFileException::endOfFile, FileCause([&] { w.ReadFull(buf, 4); })) << "reading past the end";
    EXPECT_EQ(CFileException::badSeek, FileCause([&] { w.Seek(-10, CFile::begin); }));
    w.Close();

    CFile reader(path, CFile::modeRead);
    // Opening for reading succeeds; the missing write access shows only at the Write.
    EXPECT_EQ(CFileException::accessDenied, FileCause([&] { reader.Write("x", 1); }));
    reader.Close();

    // Caught through the base class too, with its run-time class.
    try {
        CFile g(missing, CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        EXPECT_STREQ("CFileException", e->GetRuntimeClass()->m_lpszClassName);
        EXPECT_NE(-1, e->GetErrorMessage().Find("could not be located"));
        e->Delete();
    }
    CFile::Remove(path);
}

TEST(CFile, OsErrorsMapToCauses)
{
    // One Windows error code per cause; 12345 stands for codes with no mapping, which must end as
    // genericException.
    struct Case {
        LONG error;
        int cause;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {12345, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cause, CFileException::OsErrorToException(c.error)) << c.error;
}

TEST(CFile, StatusReportsTheFileTimesAndSize)
{
    CString path = TempPath("status");
    FILETIME written = {};
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        f.Write("12345", 5);
        f.Flush();
        CFileStatus open;
        ASSERT_TRUE(f.GetStatus(open));
        EXPECT_EQ(5u, open.m_size);
        f.Close();
    }
    // The write time is fetched through Win32 directly, so CFile's answer is compared with an
    // independent one.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ASSERT_TRUE(GetFileTime(h, NULL, NULL, &written));
    CloseHandle(h);
    // A FILETIME counts 100 ns ticks from 1601 in two halves. Subtracting the ticks between 1601
    // and 1970 and dividing by 10,000,000 gives Unix seconds.
    ULONGLONG ticks = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    LONGLONG unixSeconds = static_cast<LONGLONG>((ticks - 116444736000000000ULL) / 10000000ULL);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_LE(llabs(status.m_mtime.GetTime() - unixSeconds), 1);
    // Comparing with the clock as well catches a time zone slip, which would be far more than 60
    // seconds.
    EXPECT_LE(llabs(status.m_mtime.GetTime() - CTime::GetCurrentTime().GetTime()), 60);
    EXPECT_EQ(5u, status.m_size);
    EXPECT_EQ(0, status.m_attribute & CFile::directory);
    EXPECT_STREQ(path, status.m_szFullName);

    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    ASSERT_TRUE(CFile::GetStatus(dir, status));
    EXPECT_NE(0, status.m_attribute & CFile::directory);

    EXPECT_FALSE(CFile::GetStatus(TempPath("absent"), status));
    // The file made above still exists and would match this pattern, so it must not be removed
    // before this check.
    EXPECT_FALSE(CFile::GetStatus(CString(dir) + "*.bin", status)) << "no wildcard matching";
    CFile::Remove(path);
}

TEST(CTime, FormatsLocalTime)
{
    CTime t(2006, 12, 16, 10, 30, 5);
    EXPECT_STREQ("06Dec16", t.Format("%y%b%d"));
    EXPECT_EQ(2006, t.GetYear());
    EXPECT_EQ(12, t.GetMonth());
    EXPECT_EQ(16, t.GetDay());
    EXPECT_EQ(10, t.GetHour());
    // Days of the week count from 1 for Sunday, so Saturday is 7.
    EXPECT_EQ(7, t.GetDayOfWeek()) << "a Saturday";
    EXPECT_EQ(CTimeSpan(1, 0, 0, 0), CTime(2006, 12, 17, 10, 30, 5) - t);

    FILETIME ft;
    ASSERT_TRUE(t.GetAsFileTime(ft));
    EXPECT_EQ(t, CTime(ft));
    // Time zero is formatted as GMT because its local text would depend on the machine's time
    // zone.
    EXPECT_STREQ("1970-01-01 00:00:00", CTime(0).FormatGmt("%Y-%m-%d %H:%M:%S"));
}

}  // namespace
