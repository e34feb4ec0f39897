/*
 * Gives libavformat an AVIOContext whose callbacks write and seek on a Win32 file handle. open
 * creates the file and the context, libavformat then calls write and seek with this object as
 * opaque, and close flushes, frees and reports. Failures pass through keep, so m_error holds the
 * first system error and stays readable after close until the next open.
 */
#include "AvFileOutput.h"

#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

const int kBufferSize = 1 << 16;

}  // namespace

AvFileOutput::~AvFileOutput()
{
    // Closes only the handle. The context belongs to the caller, who frees it by passing it to
    // close.
    close(nullptr);
}

int AvFileOutput::open(const std::string& path, AVIOContext** pb)
{
    close(nullptr);
    m_error = 0;
    // UTF-8, as libavformat's own file protocol takes it.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    // The count from -1 includes the terminating null. A failed conversion gives 0, and one
    // character keeps &wide[0] valid.
    std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
    m_file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        keep(GetLastError());
        return AVERROR(EIO);
    }
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    *pb = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &AvFileOutput::write, &AvFileOutput::seek)
                 : nullptr;
    if (!*pb) {
        // The buffer passes to the context only on success, so it is freed here; the handle stays
        // open until close or the destructor.
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    return 0;
}

int AvFileOutput::close(AVIOContext** pb)
{
    int rc = 0;
    if (pb && *pb) {
        // The flush may still call write, so it has to come before the handle is closed.
        avio_flush(*pb);
        rc = (*pb)->error;
        // avio_context_free leaves the buffer alone. It is taken from the context because
        // libavformat may have replaced the one allocated in open.
        av_freep(&(*pb)->buffer);
        avio_context_free(pb);
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        if (!CloseHandle(m_file))
            keep(GetLastError());
        m_file = INVALID_HANDLE_VALUE;
    }
    return rc < 0 ? rc : m_error ? AVERROR(EIO) : 0;
}

void AvFileOutput::keep(DWORD error)
{
    // Later errors are often consequences of the first, so they are dropped. A zero code is
    // replaced, or the failure would look like none.
    if (!m_error)
        m_error = error ? error : ERROR_WRITE_FAULT;
}

int AvFileOutput::write(void* opaque, uint8_t* data, int size)
{
    AvFileOutput* self = static_cast<AvFileOutput*>(opaque);
    int done = 0;
    // If 65536 bytes are asked for and 40000 taken, the next turn writes the remaining 25536.
    while (done < size) {
        DWORD step = 0;
        if (!WriteFile(self->m_file, data + done, DWORD(size - done), &step, nullptr)) {
            self->keep(GetLastError());
            return AVERROR(EIO);
        }
        if (step == 0) {
            self->keep(ERROR_DISK_FULL);
            return AVERROR(ENOSPC);
        }
        done += int(step);
    }
    return done;
}

int64_t AvFileOutput::seek(void* opaque, int64_t offset, int whence)
{
    AvFileOutput* self = static_cast<AvFileOutput*>(opaque);
    // A query for the file size, which must not move the file position.
    if (whence & AVSEEK_SIZE) {
        LARGE_INTEGER size = {};
        return GetFileSizeEx(self->m_file, &size) ? size.QuadPart : AVERROR(EIO);
    }
    LARGE_INTEGER to, at;
    to.QuadPart = offset;
    // Keeps the origin and drops flag bits such as AVSEEK_FORCE.
    const int from = whence & 3;
    const DWORD method = from == SEEK_CUR ? FILE_CURRENT : from == SEEK_END ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(self->m_file, to, &at, method)) {
        self->keep(GetLastError());
        return AVERROR(EIO);
    }
    return at.QuadPart;
}
