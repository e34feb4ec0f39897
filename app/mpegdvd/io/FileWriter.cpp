/*
 * Writes files through a platform handle and remembers why a write failed. A failed open or a
 * short write goes through fail, which marks the writer and overwrites the calling thread's
 * failure record. That record outlives the writer, so a job can still read it after the file is
 * closed, and it stays until it is cleared or a later failure replaces it.
 */
#include "FileWriter.h"

#include "FileHandle.h"

#include "SystemErrorText.h"
#include "mpegcore/OutputFile.h"

#include <windows.h>

namespace qorv {

namespace {

thread_local WriteFailure t_lastFailure;

}  // namespace

std::string WriteFailure::text() const
{
    return file + ": " + SystemErrorText(error);
}

WriteFailure lastWriteFailure()
{
    return t_lastFailure;
}

void clearWriteFailure()
{
    t_lastFailure = WriteFailure();
}

void recordWriteFailure(const std::string& file, unsigned long error)
{
    t_lastFailure.file = file;
    // An error of 0 means that nothing is recorded, so a failure without a system code needs a
    // nonzero one.
    t_lastFailure.error = error != ERROR_SUCCESS ? error : ERROR_DISK_FULL;
}

FileWriter::FileWriter(const char* fileName, bool create)
    : handleCell_(new void*(INVALID_HANDLE_VALUE)), failed_(false), name_(fileName ? fileName : "")
{
    // With a null or empty name the handle stays invalid, and the check below marks the writer as
    // failed.
    if (fileName && *fileName)
        *handleCell_ = create ? mpegcore::createEmptyFile(fileName, GENERIC_WRITE, FILE_SHARE_WRITE)
                              : CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isOpen())
        fail(GetLastError());
}

void FileWriter::fail(unsigned long error)
{
    // Nothing resets this flag, so good() stays false even if later writes succeed.
    failed_ = true;
    recordWriteFailure(name_, error);
}

FileWriter::~FileWriter()
{
    close();
    delete handleCell_;
}

bool FileWriter::isOpen() const
{
    return handleCell_ && *handleCell_ != INVALID_HANDLE_VALUE;
}

int FileWriter::write(const void* data, int count)
{
    if (!isOpen())
        return 0;
    if (count <= 0)
        return 0;
    DWORD written = 0;
    DWORD error = ERROR_SUCCESS;
    if (!WriteFile(*handleCell_, data, DWORD(count), &written, nullptr)) {
        error = GetLastError();
        written = 0;
    }
    // Covers both a refused call, counted as 0 bytes, and one that succeeds but takes only part of
    // the data.
    if (int(written) != count)
        fail(error);
    return int(written);
}

int FileWriter::close()
{
    if (isOpen()) {
        // The cell is made invalid after this, so the destructor's own close does nothing after an
        // explicit one.
        CloseHandle(*handleCell_);
        *handleCell_ = INVALID_HANDLE_VALUE;
    }
    return 1;
}

int FileWriter::flush()
{
    if (!isOpen())
        return 1;
    return FlushFileBuffers(*handleCell_);
}

s64 FileWriter::seek(s64 position)
{
    if (!isOpen())
        return 1;
    filehandle::seek(*handleCell_, position);
    return 0;
}

s64 FileWriter::tell()
{
    if (!isOpen())
        return 1;
    return filehandle::tell(*handleCell_);
}

bool FileWriter::eof()
{
    if (!isOpen())
        return true;
    return tell() >= size();
}

s64 FileWriter::size()
{
    if (!isOpen())
        return 0;
    return filehandle::size(*handleCell_);
}

}  // namespace qorv
