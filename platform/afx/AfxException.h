// Exceptions of the layer.  They are thrown as pointers, as the class
// library always did:
//
//   try { f.Open...; } catch (CFileException* e) { ... e->m_cause ...; e->Delete(); }
//
// Delete() frees a heap exception and leaves the shared static ones (the
// out-of-memory exception) alone; TRY/CATCH/END_CATCH delete it themselves
// unless THROW_LAST() passes it on.
#pragma once

#include "AfxObject.h"
#include "AfxString.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;
    // Frees the exception when it lives on the heap.
    void Delete();
    // The message, copied into lpszError (at most nMaxError chars, NUL included).
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
    // A message box with the message (or string nMessageID when there is none).
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
    // The message as a string ("" when there is none).
    CString GetErrorMessage() const;

protected:
    BOOL m_bAutoDelete;
};

// Exceptions that carry no data beyond a fixed message.
class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    explicit CSimpleException(BOOL bAutoDelete = TRUE, LPCSTR message = "")
        : CException(bAutoDelete), m_message(message)
    {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
    using CException::GetErrorMessage;

private:
    LPCSTR m_message;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete, "Out of memory.") {}
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE)
        : CSimpleException(bAutoDelete, "An unsupported operation was attempted.")
    {}
};

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete, "Invalid argument.") {}
};

class CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
public:
    explicit CResourceException(BOOL bAutoDelete = TRUE)
        : CSimpleException(bAutoDelete, "A required resource was unavailable.")
    {}
};

// Thrown to end an operation that has already told the user why.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete, "") {}
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = NULL);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
    using CException::GetErrorMessage;

    // The cause that a Win32 error code stands for.
    static int PASCAL OsErrorToException(LONG lOsError);
    static void PASCAL ThrowOsError(LONG lOsError, LPCSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError;  // GetLastError() of the failed call, -1 when none
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };
    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = NULL);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
    using CException::GetErrorMessage;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();  // throws a shared static object
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = NULL);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = NULL);

// Deletes a caught exception at the end of a CATCH block.
class AfxExceptionAutoDelete {
public:
    explicit AfxExceptionAutoDelete(CException* e) : m_e(e) {}
    ~AfxExceptionAutoDelete()
    {
        if (m_e)
            m_e->Delete();
    }
    void Release() { m_e = NULL; }
    AfxExceptionAutoDelete(const AfxExceptionAutoDelete&) = delete;
    AfxExceptionAutoDelete& operator=(const AfxExceptionAutoDelete&) = delete;

private:
    CException* m_e;
};

#define TRY try
#define CATCH(class_name, e)                                                                                           \
    catch (class_name * e)                                                                                             \
    {                                                                                                                  \
        AfxExceptionAutoDelete afxExceptionLink_(e);
#define AND_CATCH(class_name, e)                                                                                       \
    }                                                                                                                  \
    catch (class_name * e)                                                                                             \
    {                                                                                                                  \
        AfxExceptionAutoDelete afxExceptionLink_(e);
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST()                                                                                                   \
    do {                                                                                                               \
        afxExceptionLink_.Release();                                                                                   \
        throw;                                                                                                         \
    } while (0)
