/*
 * Builds, describes and throws the layer's exception objects. The throw helpers create one on the
 * heap, or reuse the static out-of-memory object, and throw its address; whoever catches it ends
 * its life through Delete. For file errors, ThrowOsError turns a Win32 code into a cause with
 * OsErrorToException before throwing, and that cause later selects the text. Messages come from
 * the virtual GetErrorMessage overloads, which funnel into CopyMessage, while the CString overload
 * and ReportError are built on top of them.
 */
#include "AfxException.h"

#include <string.h>

// The second argument names the direct base class and must match the C++ declaration, since
// run-time type checks walk this chain. A new exception class that uses DECLARE_DYNAMIC needs its
// own line here.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Returns TRUE only when there is real text. An empty message still writes an empty string to the
// buffer but answers FALSE, so callers can tell "no message" apart.
BOOL CopyMessage(const char* text, LPSTR out, UINT max)
{
    if (!out || max == 0)
        return FALSE;
    // lstrcpynA counts the terminator in max and cuts longer text: with max 5, "The disk is full."
    // becomes "The " plus the NUL.
    lstrcpynA(out, text, static_cast<int>(max));
    return text[0] != 0;
}

// Returns string literals, so the pointer stays valid and must not be freed. genericException has
// no case of its own and shares the default text with unknown values.
const char* FileCauseText(int cause)
{
    switch (cause) {
    case CFileException::none:
        return "No error occurred.";
    case CFileException::fileNotFound:
        return "The file could not be located.";
    case CFileException::badPath:
        return "All or part of the path is invalid.";
    case CFileException::tooManyOpenFiles:
        return "The permitted number of open files was exceeded.";
    case CFileException::accessDenied:
        return "The file could not be accessed.";
    case CFileException::invalidFile:
        return "There was an attempt to use an invalid file handle.";
    case CFileException::removeCurrentDir:
        return "The current working directory cannot be removed.";
    case CFileException::directoryFull:
        return "There are no more directory entries.";
    case CFileException::badSeek:
        return "There was an error trying to set the file pointer.";
    case CFileException::hardIO:
        return "There was a hardware error.";
    case CFileException::sharingViolation:
        return "A sharing violation occurred.";
    case CFileException::lockViolation:
        return "There was an attempt to lock a region that was already locked.";
    case CFileException::diskFull:
        return "The disk is full.";
    case CFileException::endOfFile:
        return "The end of file was reached.";
    default:
        return "An unspecified error occurred.";
    }
}

// Archive causes are numbered separately from file causes: endOfFile is 3 here but 14 in
// CFileException, so a cause must go to the table of its own class.
const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::none:
        return "No error occurred.";
    case CArchiveException::readOnly:
        return "Tried to write to an archive opened for loading.";
    case CArchiveException::endOfFile:
        return "Reached end of file while reading an object.";
    case CArchiveException::writeOnly:
        return "Tried to read from an archive opened for storing.";
    case CArchiveException::badIndex:
        return "Invalid file format.";
    case CArchiveException::badClass:
        return "Tried to read an object into an object of the wrong type.";
    case CArchiveException::badSchema:
        return "Tried to read an object with a different version of the class.";
    default:
        return "An unspecified error occurred.";
    }
}

// Allocation-free: thrown when memory is exhausted.
CMemoryException g_memoryException(FALSE);

}  // namespace

// The object may be gone on return, so the caller must not touch the pointer afterwards. An
// exception built with bAutoDelete FALSE is left alone, which is what static or stack objects
// need.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text: it yields an empty string and FALSE. The help context is set to 0
// even when the buffer turns out to be unusable.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("", lpszError, nMaxError);
}

CString CException::GetErrorMessage() const
{
    char text[512] = {};
    // This call is virtual, so the text comes from the most derived class. Messages over 511
    // characters are cut to fit the buffer.
    GetErrorMessage(text, sizeof(text));
    return CString(text);
}

// Picks the text in three steps: the exception's own message, then string resource nMessageID if
// one was given, then a fixed sentence, so the box is not left blank. The result is the id of the
// button pressed.
int CException::ReportError(UINT nType, UINT nMessageID)
{
    CString text = GetErrorMessage();
    if (text.IsEmpty() && nMessageID)
        text.LoadString(nMessageID);
    if (text.IsEmpty())
        text = "An unsupported operation was attempted.";
    // The owner is the calling thread's active window; when there is none, the box has no owner. A
    // NULL caption makes Windows show its default error title.
    return MessageBoxA(GetActiveWindow(), text, NULL, nType);
}

// m_message is a bare pointer that the exception does not own, so the text passed to the
// constructor must outlive it; the derived classes pass literals. CUserException passes "" and
// therefore gets FALSE here.
BOOL CSimpleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage(m_message ? m_message : "", lpszError, nMaxError);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text = FileCauseText(m_cause);
    // The file name is appended in brackets only when known, for example "The disk is full.
    // (C:\a.txt)".
    if (!m_strFileName.IsEmpty())
        text += " (" + m_strFileName + ")";
    return CopyMessage(text, lpszError, nMaxError);
}

// Many Win32 codes fold into one cause, so the mapping cannot be reversed; keep the original code
// in m_lOsError when the detail matters. For instance ERROR_FILE_EXISTS and ERROR_WRITE_PROTECT
// both give accessDenied. Codes not listed become genericException.
int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_UNIT:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED:
    case ERROR_NOT_LOCKED:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

// Returns normally when the code is 0, so a caller that relies on it to leave the function must
// pass a nonzero error.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName) : m_cause(cause), m_strFileName(lpszArchiveName)
{}

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text = ArchiveCauseText(m_cause);
    if (!m_strFileName.IsEmpty())
        text += " (" + m_strFileName + ")";
    return CopyMessage(text, lpszError, nMaxError);
}

// The object was built with bAutoDelete FALSE, so a handler can call Delete on it as on any other
// exception and it stays usable for the next throw.
void AfxThrowMemoryException()
{
    throw &g_memoryException;
}
// The exception is allocated here and belongs to the catcher, who calls Delete or uses the CATCH
// macros. The other helpers that use new follow the same rule.
void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}
void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}
void AfxThrowResourceException()
{
    throw new CResourceException;
}
// Carries no text. CDataExchange::Fail uses this type to abandon an exchange, and UpdateData turns
// it into FALSE.
void AfxThrowUserException()
{
    throw new CUserException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // The double parentheses pass the whole argument list as one macro argument. A NULL name is
    // replaced because %s needs a valid string.
    DbgLog((LOG_ERROR, 2, "CFileException: cause %d, error %ld, file %s", cause, lOsError,
            lpszFileName ? lpszFileName : ""));
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName)
{
    DbgLog((LOG_ERROR, 2, "CArchiveException: cause %d, archive %s", cause, lpszArchiveName ? lpszArchiveName : ""));
    throw new CArchiveException(cause, lpszArchiveName);
}
