/*
 * Writes bytes to a Win32 file and reports failures as HRESULTs. Open comes first: until it
 * succeeds, and again after Close, the handle is INVALID_HANDLE_VALUE and Write and Seek return
 * E_UNEXPECTED. Both move the same file pointer, so a Write goes on where the last Write or Seek
 * left it.
 */
#include "ByteTarget.h"

CFileByteTarget::~CFileByteTarget()
{
    Close();
}

HRESULT CFileByteTarget::Open(const std::wstring& name)
{
    Close();
    m_file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        // HRESULT_FROM_WIN32(0) is S_OK, so an error code of 0 is replaced to keep the failure a
        // failure.
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_CANNOT_MAKE);
    }
    return S_OK;
}

HRESULT CFileByteTarget::Write(const BYTE* data, DWORD length)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return E_UNEXPECTED;
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(m_file, data, length, &written, nullptr)) {
            const DWORD error = GetLastError();
            return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
        }
        // A call that stores nothing would otherwise repeat this loop forever.
        if (written == 0)
            return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
        data += written;
        length -= written;
    }
    return S_OK;
}

HRESULT CFileByteTarget::Seek(LONGLONG position)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return E_UNEXPECTED;
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (position < 0 || !SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_SEEK);
    }
    return S_OK;
}

void CFileByteTarget::Close()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
}
