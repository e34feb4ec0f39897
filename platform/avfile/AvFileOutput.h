// A libavformat output file written through the system's own calls. The C
// library's write, which libavformat's file protocol uses, drops the bytes
// of a short write and loses the system's reason, so a full disk would come
// back as a failed seek at the end; this one goes on after short writes,
// counts a write that takes nothing as a full disk and keeps the first
// error the system gave.
//
//   AvFileOutput output;
//   if (output.open(path, &format->pb) < 0) ...   // format->pb is the file
//   ... avformat_write_header, packets, av_write_trailer ...
//   if (output.close(&format->pb) < 0) SetLastError(output.error());
#pragma once

#include <windows.h>

#include <string>

struct AVIOContext;

class AvFileOutput {
public:
    AvFileOutput() = default;
    ~AvFileOutput();
    AvFileOutput(const AvFileOutput&) = delete;
    AvFileOutput& operator=(const AvFileOutput&) = delete;

    // Creates (truncates) the file (a UTF-8 path, as libavformat takes it)
    // and an I/O context over it; below 0 (an AVERROR) when it cannot.
    int open(const std::string& path, AVIOContext** pb);
    // Flushes, frees the context and closes the file; below 0 when the file
    // did not take every byte.
    int close(AVIOContext** pb);
    // The system's first error on the file; 0 while there is none.
    DWORD error() const { return m_error; }

private:
    void keep(DWORD error);
    static int write(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_error = 0;
};
