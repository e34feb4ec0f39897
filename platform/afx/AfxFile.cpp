/*
 * Wraps a Win32 file handle in an object that opens, reads, writes, positions and closes it, and
 * turns failed calls into CFileException. Open must succeed, or a handle be passed in, before data
 * can move; the handle, the ownership flag and the stored full path are then shared by the other
 * methods. Most failures go from GetLastError through CFileException::ThrowOsError, with the
 * stored path naming the file. Close reports a failure, whereas Abort and the destructor drop it.
 * The static functions work on names and need no open file.
 */
#include "AfxFile.h"

#include <string.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Makes a name absolute against the current directory at the time of the call, so a later
// directory change does not affect the stored path.
CString FullPath(LPCSTR name)
{
    char buffer[MAX_PATH];
    char* part = NULL;
    DWORD n = GetFullPathNameA(name, MAX_PATH, buffer, &part);
    // On failure the result is 0, and when the buffer is too small it is the size needed. In both
    // cases the name is kept as given.
    if (n == 0 || n >= MAX_PATH)
        return CString(name);
    return CString(buffer);
}

// Shared by both GetStatus forms. It leaves m_szFullName alone, so the callers fill that in
// themselves.
void FillStatus(CFileStatus& s, const FILETIME& created, const FILETIME& accessed, const FILETIME& written,
                DWORD sizeHigh, DWORD sizeLow, DWORD attributes)
{
    s.m_ctime = CTime(created);
    s.m_atime = CTime(accessed);
    s.m_mtime = CTime(written);
    // A file system without these times reports zero: use the write time.
    if (s.m_ctime.GetTime() == 0)
        s.m_ctime = s.m_mtime;
    if (s.m_atime.GetTime() == 0)
        s.m_atime = s.m_mtime;
    // The high half must be widened before the shift, or its bits would be lost: high 1 and low 2
    // give 4294967298.
    s.m_size = (static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow;
    // Only the low eight attribute bits fit in the BYTE; higher ones, such as
    // FILE_ATTRIBUTE_COMPRESSED (0x800), are dropped.
    s.m_attribute = static_cast<BYTE>(attributes & 0xFF);
    s.m_padding = 0;
}

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

// The object now owns the handle, so the caller must not close it as well. No path is known, so
// GetFilePath stays empty until SetFilePath is called.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(TRUE) {}

// Open fills a local exception, and its values are thrown again as a heap object that can outlive
// this scope. During construction the virtual call reaches CFile::Open, not an override in a
// derived class.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Uses Abort because a destructor must not throw. A close error is therefore lost here; call Close
// first when it matters.
CFile::~CFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // An object holds one file at a time: a file still open is closed first, without reporting
    // errors, even if the new open then fails.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Abort();
    if (!lpszFileName || !*lpszFileName) {
        if (pError) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ERROR_INVALID_NAME;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    DWORD access = 0;
    // The low two bits are one access value, not separate flags; both 2 and 3 end up as read and
    // write.
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD share = 0;
    // The sharing mode is also a single field: shareDenyRead (0x30) equals shareExclusive |
    // shareDenyWrite, so testing single bits would misread it. "Deny write" means that others may
    // still read, hence FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        share = 0;
        break;  // compatibility and exclusive
    }
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate: the pair opens an existing file with
    // its contents or creates a new one, while modeCreate alone empties an existing file.
    if (nOpenFlags & modeCreate)
        creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osNoBuffer)
        flags |= FILE_FLAG_NO_BUFFERING;
    if (nOpenFlags & osWriteThrough)
        flags |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osRandomAccess)
        flags |= FILE_FLAG_RANDOM_ACCESS;
    if (nOpenFlags & osSequentialScan)
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    // The handle is inheritable by child processes unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), NULL, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};

    HANDLE h = CreateFileA(lpszFileName, access, share, &sa, creation, flags, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        // The error code is read before anything else, since later calls could overwrite it.
        DWORD error = GetLastError();
        if (pError) {
            pError->m_lOsError = static_cast<LONG>(error);
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(error));
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

// May return fewer bytes than asked for; 0 means the end of the file or a zero count.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, NULL)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        CFileException::ThrowOsError(static_cast<LONG>(error), m_strFileName);
    }
    return read;
}

// Repeats Read until the count is met: for 10 bytes, a read of 6 is followed by a request for 4 at
// offset 6. If the file ends early, the bytes already read stay in the buffer and the file
// position has moved.
void CFile::ReadFull(void* lpBuf, UINT nCount)
{
    UINT done = 0;
    while (done < nCount) {
        UINT n = Read(static_cast<BYTE*>(lpBuf) + done, nCount - done);
        if (n == 0)
            AfxThrowFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, m_strFileName);
        done += n;
    }
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, NULL))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // A short write without a Win32 error is reported as a full disk, with -1 because there is no
    // system code to pass on.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// The offset is signed, so Seek(-10, end) lands ten bytes before the end. An nFrom value other
// than current or end counts from the beginning.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DWORD method = nFrom == current ? FILE_CURRENT : nFrom == end ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance, position;
    distance.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, distance, &position, method)) {
        DWORD error = GetLastError();
        // The substitute for a zero code guarantees a throw, because ThrowOsError returns on 0 and
        // position would then be used unset.
        CFileException::ThrowOsError(static_cast<LONG>(error ? error : ERROR_NEGATIVE_SEEK), m_strFileName);
    }
    return static_cast<ULONGLONG>(position.QuadPart);
}

// Moving by zero from the current position reports the offset without changing it.
ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the file pointer, so the seek has to come first. The pointer
    // stays at the new end afterwards.
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// Win32 takes each 64-bit value as two halves: position 0x100000005 is passed as low 5 and high 1.
// LockFile does not wait, so a conflicting lock throws at once.
void CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    if (!LockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32), static_cast<DWORD>(dwCount),
                  static_cast<DWORD>(dwCount >> 32)))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// The range must match one locked earlier exactly; Windows does not unlock part of a range or two
// adjoining ones in a single call.
void CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    if (!UnlockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32), static_cast<DWORD>(dwCount),
                    static_cast<DWORD>(dwCount >> 32)))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// Closing an object that has no open file does nothing harmful, so a second call is allowed.
void CFile::Close()
{
    BOOL ok = TRUE;
    DWORD error = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ok = CloseHandle(m_hFile);
        if (!ok)
            error = GetLastError();
    }
    // The state is reset before any throw, so the object counts as closed even on failure and the
    // destructor will not close the handle again. The path is copied first because the exception
    // still needs it.
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError(static_cast<LONG>(error), name);
}

void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// Takes what follows the last separator of either kind. With no separator the index is -1, so
// Mid(0) returns the whole string.
CString CFile::GetFileName() const
{
    int slash = m_strFileName.ReverseFind('\\');
    int other = m_strFileName.ReverseFind('/');
    if (other > slash)
        slash = other;
    return m_strFileName.Mid(slash + 1);
}

// Only the last extension is removed: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Changes only the stored path, which later error messages and name queries use; the file on disk
// is not renamed.
void CFile::SetFilePath(LPCSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

// The stored path is filled in even when the result is FALSE, unlike the static form, which clears
// the name on failure.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    rStatus = CFileStatus();
    lstrcpynA(rStatus.m_szFullName, m_strFileName, MAX_PATH);
    BY_HANDLE_FILE_INFORMATION info;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(m_hFile, &info))
        return FALSE;
    FillStatus(rStatus, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime, info.nFileSizeHigh,
               info.nFileSizeLow, info.dwFileAttributes);
    return TRUE;
}

BOOL PASCAL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    rStatus = CFileStatus();
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    CString full = FullPath(lpszFileName);
    lstrcpynA(rStatus.m_szFullName, full, MAX_PATH);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(full, GetFileExInfoStandard, &data)) {
        rStatus.m_szFullName[0] = 0;
        return FALSE;
    }
    FillStatus(rStatus, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime, data.nFileSizeHigh,
               data.nFileSizeLow, data.dwFileAttributes);
    return TRUE;
}

// MoveFileA fails if the new name already exists, so nothing is overwritten. The exception carries
// the old name.
void PASCAL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void PASCAL CFile::Remove(LPCSTR lpszFileName)
{
    if (!DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}
