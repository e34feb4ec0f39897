// Where the stream file writer puts its bytes: a file by default; tests
// give their own target to make writes fail.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class CByteTarget {
public:
    virtual ~CByteTarget() = default;
    // Creates (truncates) the output; an error code when it cannot.
    virtual HRESULT Open(const std::wstring& name) = 0;
    // Stores all of data; an error code on any shortfall.
    virtual HRESULT Write(const BYTE* data, DWORD length) = 0;
    // Moves where the next write goes; an error code when it cannot.
    virtual HRESULT Seek(LONGLONG position)
    {
        (void)position;
        return E_NOTIMPL;
    }
    virtual void Close() = 0;
};

// A file opened for writing with readers allowed (a growing output can be
// watched), created anew at each open.
class CFileByteTarget : public CByteTarget {
public:
    ~CFileByteTarget() override;
    HRESULT Open(const std::wstring& name) override;
    HRESULT Write(const BYTE* data, DWORD length) override;
    HRESULT Seek(LONGLONG position) override;
    void Close() override;

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

using ByteTargetFactory = std::unique_ptr<CByteTarget> (*)();
