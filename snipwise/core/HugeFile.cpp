/*
 * Puts a logical position, a read-ahead buffer and a collecting write buffer on top of a Win32
 * file handle. The system's file pointer is set anew before each transfer, so seek() and skip()
 * only change m_pos. Collected writes go out before the system is asked to read, and a write drops
 * what was read ahead, so the two buffers never hold rival versions of the same bytes. The first
 * write error is kept until the next open().
 */
#include "snipwise/HugeFile.h"

#include "mpegcore/OutputFile.h"

#include <string.h>

hugefile::hugefile()
    : m_handle(INVALID_HANDLE_VALUE), m_pos(0), m_buf(nullptr), m_bufStart(0), m_bufLen(0), m_eof(false), m_open(false),
      m_wbuf(nullptr), m_wstart(0), m_wlen(0), m_writeFailed(false), m_writeBehind(false), m_length(0)
{}

hugefile::~hugefile()
{
    close();
    delete[] m_buf;
    delete[] m_wbuf;
}

// Writes out the collected bytes and empties the buffer even when that fails. The failure is
// remembered, so a later flush() still reports it.
bool hugefile::flushWrites() const
{
    if (m_wlen <= 0)
        return true;
    DWORD put = 0;
    const bool written = moveTo(m_wstart) && WriteFile(m_handle, m_wbuf, (DWORD)m_wlen, &put, nullptr);
    const bool ok = written && put == (DWORD)m_wlen;
    // A call that succeeds but writes too few bytes is recorded as a full disk, since the system
    // then reports no error of its own.
    if (!ok)
        keepWriteError(written ? ERROR_DISK_FULL : GetLastError());
    if (put > 0)
        grownTo(m_wstart + put);
    m_wlen = 0;
    return ok;
}

void hugefile::keepWriteError(unsigned long error) const
{
    // The first error wins, as later ones may only follow from it. A code of 0 is replaced, so a
    // failure is never stored as success.
    if (!m_writeFailed)
        m_writeError = error ? error : ERROR_WRITE_FAULT;
    m_writeFailed = true;
}

bool hugefile::flush()
{
    return flushWrites() && !m_writeFailed;
}

void hugefile::setWriteBehind(bool on)
{
    if (!on)
        flushWrites();
    m_writeBehind = on;
}

bool hugefile::open(const char* path, int mode)
{
    close();
    if (!path)
        return false;
    DWORD access = 0;
    if (mode & 1)
        access |= GENERIC_READ;
    if (mode & 2)
        access |= GENERIC_WRITE;
    DWORD creation;
    switch (mode) {
    case ModeCreate:
        creation = CREATE_ALWAYS;
        break;
    case ModeReadWrite:
    case ModeAppend:
        creation = OPEN_ALWAYS;
        break;
    default:
        creation = OPEN_EXISTING;
        break;
    }
    if (!access)
        access = GENERIC_READ;
    m_handle = creation == CREATE_ALWAYS
                   ? mpegcore::createEmptyFile(path, access, FILE_SHARE_READ)
                   : CreateFileA(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    m_open = true;
    m_bufLen = 0;
    m_wlen = 0;
    m_writeFailed = false;
    m_writeError = 0;
    LARGE_INTEGER systemLength;
    m_length = GetFileSizeEx(m_handle, &systemLength) ? systemLength.QuadPart : 0;
    __int64 length = m_length;
    m_pos = mode == ModeAppend ? length : 0;
    // An empty file counts as ended from the start, so readUntil() returns 0 without trying.
    m_eof = length == 0;
    return true;
}

bool hugefile::close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    // This must come before the handle is closed, or the collected bytes would be lost.
    flushWrites();
    if (!CloseHandle(m_handle))
        return false;
    m_handle = INVALID_HANDLE_VALUE;
    m_open = false;
    m_bufLen = 0;
    return true;
}

bool hugefile::moveTo(__int64 position) const
{
    LARGE_INTEGER to, now;
    to.QuadPart = position;
    return SetFilePointerEx(m_handle, to, &now, FILE_BEGIN) != 0;
}

void hugefile::dropBuffer()
{
    m_bufLen = 0;
}

bool hugefile::fill()
{
    // Bytes still waiting in the write buffer must reach the file first, or the read would return
    // the old contents.
    flushWrites();
    if (!m_buf)
        m_buf = new unsigned char[BufferSize];
    m_bufLen = 0;
    if (!moveTo(m_pos))
        return false;
    DWORD got = 0;
    if (!ReadFile(m_handle, m_buf, BufferSize, &got, nullptr))
        return false;
    m_bufStart = m_pos;
    m_bufLen = (int)got;
    return got > 0;
}

// Serves what it can from the buffer, refills it for small requests and bypasses it for large
// ones. It returns fewer bytes than asked for only at the end of the file or on a failure.
int hugefile::read(void* buffer, int count)
{
    if (!m_open || count <= 0 || !buffer)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
        if (m_bufLen > 0 && m_pos >= m_bufStart && m_pos < m_bufStart + m_bufLen) {
            int offset = (int)(m_pos - m_bufStart);
            int n = m_bufLen - offset;
            if (n > count - done)
                n = count - done;
            memcpy(out + done, m_buf + offset, n);
            done += n;
            m_pos += n;
            continue;
        }
        if (count - done >= BufferSize) {
            // Large reads go straight into the caller's buffer.
            dropBuffer();
            flushWrites();
            DWORD got = 0;
            if (!moveTo(m_pos) || !ReadFile(m_handle, out + done, count - done, &got, nullptr) || got == 0)
                break;
            done += (int)got;
            m_pos += got;
            continue;
        }
        if (!fill())
            break;
    }
    // Only a short read sets the flag. Reading 10 bytes from a 10-byte file leaves it clear, and
    // the next read sets it.
    if (done < count)
        m_eof = true;
    return done;
}

bool hugefile::readByte(void* buffer)
{
    if (m_bufLen > 0 && m_pos >= m_bufStart && m_pos < m_bufStart + m_bufLen && buffer) {
        *static_cast<unsigned char*>(buffer) = m_buf[m_pos - m_bufStart];
        ++m_pos;
        return true;
    }
    return read(buffer, 1) == 1;
}

unsigned hugefile::readUntil(char* buffer, unsigned max, char delimiter)
{
    unsigned n = 0;
    if (m_eof || !buffer)
        return 0;
    while (n < max) {
        if (!readByte(buffer + n))
            break;
        if (buffer[n++] == delimiter)
            break;
    }
    return n;
}

int hugefile::write(const void* buffer, int count)
{
    if (!m_open || count <= 0 || !buffer)
        return 0;
    // What was read ahead may be overwritten now.
    dropBuffer();
    // The buffer holds a single unbroken run, so a write at another place, or one that would not
    // fit, sends out the old run first.
    if (m_wlen > 0 && (m_wstart + m_wlen != m_pos || m_wlen + count > WriteBufferSize))
        flushWrites();
    // Large writes, and all writes while write-behind is off, go straight to the file. The flush
    // comes first so that bytes arrive in the order they were written.
    if (count >= WriteBufferSize || !m_writeBehind) {
        flushWrites();
        DWORD put = 0;
        if (!moveTo(m_pos) || !WriteFile(m_handle, buffer, (DWORD)count, &put, nullptr)) {
            keepWriteError(GetLastError());
            return 0;
        }
        if (put < (DWORD)count)
            keepWriteError(ERROR_DISK_FULL);
        m_pos += put;
        grownTo(m_pos);
        return (int)put;
    }
    if (!m_wbuf)
        m_wbuf = new unsigned char[WriteBufferSize];
    if (m_wlen == 0)
        m_wstart = m_pos;
    memcpy(m_wbuf + m_wlen, buffer, count);
    m_wlen += count;
    m_pos += count;
    return count;
}

// Positions past the end are accepted, while a negative one sets the end flag and leaves m_pos
// alone.
__int64 hugefile::seek(__int64 position)
{
    if (!m_open || position < 0) {
        m_eof = true;
        return 0xFFFFFFFF;
    }
    m_pos = position;
    m_eof = false;
    return m_pos;
}

__int64 hugefile::skip(__int64 distance)
{
    if (!m_open || m_pos + distance < 0) {
        m_eof = true;
        return m_pos;
    }
    // Only a step back clears the end flag. A forward skip leaves it as it was.
    if (distance < 0)
        m_eof = false;
    m_pos += distance;
    return m_pos;
}

__int64 hugefile::tell() const
{
    return m_open ? m_pos : 0;
}

__int64 hugefile::size() const
{
    if (!m_open)
        return 0;
    // Collected bytes enter m_length only when they are written, so they must go out before the
    // length is given.
    flushWrites();
    return m_length;
}

void hugefile::grownTo(__int64 end) const
{
    // Overwriting inside the file does not change its length, so only a write past the old end
    // counts.
    if (end > m_length)
        m_length = end;
}
