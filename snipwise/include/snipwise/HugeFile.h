// hugefile: the file object through which every stream class of the cut
// library reads and writes, with 64-bit positions.
//
// Reads go through a read-ahead buffer, so the byte-wise start-code scanners
// cost no system call per byte; positions, the end-of-file flag and what a
// write followed by a read sees are as if every call went to the system.
// With write-behind on, consecutive writes are gathered and go out before
// any read, size query, close, flush or non-consecutive write: other
// openers of the file see them only then.
#ifndef SNIPWISE_HUGEFILE_H
#define SNIPWISE_HUGEFILE_H

#include "snipwise/SnipwiseApi.h"

#include <windows.h>

class SNIPWISE_API hugefile {
public:
    // Open modes: bit 0 read access, bit 1 write access. Creation by value:
    // 1 open existing, 2 create or truncate, 3 open or create (read and
    // write), 6 open or create for writing and append; anything else opens
    // an existing file.
    enum { ModeRead = 1, ModeCreate = 2, ModeReadWrite = 3, ModeAppend = 6 };

    hugefile();
    ~hugefile();
    hugefile(const hugefile&) = delete;
    hugefile& operator=(const hugefile&) = delete;

    // On success the open flag is set, the end-of-file flag is set exactly
    // when the file is empty, and the position is 0 (the end for append).
    bool open(const char* path, int mode);
    bool close();

    // Reads up to count bytes; a short read sets the end-of-file flag.
    int read(void* buffer, int count);
    bool readByte(void* buffer);
    // Reads bytes until the delimiter (stored too), max bytes or the end of
    // the file; nothing when the end-of-file flag is already set.
    unsigned readUntil(char* buffer, unsigned max, char delimiter);
    // Returns the bytes written (taken into the write-behind buffer).
    int write(const void* buffer, int count);
    // Gathers consecutive writes (off by default; turning it off flushes).
    void setWriteBehind(bool on);
    // Writes out what is gathered; false when the system refused a write.
    bool flush();
    // A write, now or when it went out, failed since the file was opened.
    bool writeFailed() const { return m_writeFailed; }
    // The system's error of the first write that failed (ERROR_DISK_FULL for
    // one that stored less than it was given); 0 while none failed.
    unsigned long writeError() const { return m_writeError; }

    // Absolute move; clears the end-of-file flag. A failed move (a negative
    // position) sets the flag and returns 0xFFFFFFFF.
    __int64 seek(__int64 position);
    // Relative move; a backward move clears the end-of-file flag. A move
    // before the start of the file fails, sets the flag and leaves the
    // position. Returns the new position.
    __int64 skip(__int64 distance);
    __int64 tell() const;
    __int64 size() const;

    bool isOpen() const { return m_open; }
    bool isEOF() const { return m_eof; }
    void setEOF(bool eof) { m_eof = eof; }

private:
    void keepWriteError(unsigned long error) const;
    bool fill();
    void dropBuffer();
    bool moveTo(__int64 position) const;
    bool flushWrites() const;
    void grownTo(__int64 end) const;

    enum { BufferSize = 65536, WriteBufferSize = 65536 };
    HANDLE m_handle;
    __int64 m_pos;         // position of the next byte read
    unsigned char* m_buf;  // read-ahead: bytes from m_bufStart on
    __int64 m_bufStart;
    int m_bufLen;
    bool m_eof;
    bool m_open;
    mutable unsigned char* m_wbuf;  // write-behind: bytes for m_wstart on
    mutable __int64 m_wstart;
    mutable int m_wlen;
    mutable bool m_writeFailed;
    mutable unsigned long m_writeError = 0;
    bool m_writeBehind;
    // The file's length, read once at open and moved on by our own writes:
    // the file is opened without write sharing, so nobody else changes it,
    // and a size query costs no system call (under Wine each one is a file
    // information query with an attribute lookup, and the cut asks per packet).
    mutable __int64 m_length;
};

#endif
