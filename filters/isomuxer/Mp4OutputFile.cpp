/*
 * Wraps a Win32 file handle for sequential writing with absolute seeks, reporting failures as
 * HRESULTs. INVALID_HANDLE_VALUE means closed, so Close may be called repeatedly and Create can
 * reuse the object.
 */
#include "Mp4OutputFile.h"

#include <DebugTrace.h>

namespace {

HRESULT LastError()
{
    const DWORD e = GetLastError();
    // HRESULT_FROM_WIN32(0) is S_OK, so a failed call without an error code must become E_FAIL.
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

}  // namespace

Mp4OutputFile::~Mp4OutputFile()
{
    Close();
}

HRESULT Mp4OutputFile::Create(const char* path)
{
    Close();
    m_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        DbgLog((LOG_ERROR, 1, "cannot create %s (error %lu)", path, GetLastError()));
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Mp4OutputFile::Write(const void* data, uint32_t length)
{
    if (!IsOpen())
        return E_UNEXPECTED;
    DWORD written = 0;
    if (!WriteFile(m_file, data, length, &written, nullptr))
        return LastError();
    // A short write can still count as success for WriteFile, hence the comparison.
    return written == length ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT Mp4OutputFile::Seek(uint64_t position)
{
    if (!IsOpen())
        return E_UNEXPECTED;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(position);
    return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) ? S_OK : LastError();
}

void Mp4OutputFile::Close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}
