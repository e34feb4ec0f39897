// The file the writer fills: created replacing an existing one, written at
// the current position, seeked absolutely with 64 bits. Tests replace it to
// fail a chosen write or to stand for a file larger than they write.
#pragma once

#include <windows.h>

#include <cstdint>

class Mp4OutputFile {
public:
    Mp4OutputFile() = default;
    virtual ~Mp4OutputFile();
    Mp4OutputFile(const Mp4OutputFile&) = delete;
    Mp4OutputFile& operator=(const Mp4OutputFile&) = delete;

    // E_FAIL (with the system's reason traced) when the file cannot be made.
    virtual HRESULT Create(const char* path);
    // An error when not every byte reached the file.
    virtual HRESULT Write(const void* data, uint32_t length);
    virtual HRESULT Seek(uint64_t position);
    virtual void Close();
    virtual bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};
