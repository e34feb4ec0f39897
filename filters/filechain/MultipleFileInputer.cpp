/*
 * Maps one stream position onto a row of open files. position_ counts from the start of the first
 * file, while index_, offset_, fileSize_ and current_ describe the file in use; seek sets them
 * from a position, and readBlock advances them together and moves to the next file through
 * seekFileAndPosition. The list is borrowed, and its recorded sizes, not the files' present ones,
 * decide where one file ends and the next begins.
 */
#include "MultipleFileInputer.h"

#include "SourceMessage.h"

#include <string>

HRESULT MultipleFileInputer::open(const SourceFileList* list)
{
    close();
    if (!list || list->Count() == 0)
        return E_FAIL;
    total_ = list->Total();
    list_ = list;
    try {
        // The slots start invalid so that close() after a failure part-way closes just the files
        // opened so far.
        handles_.assign(size_t(list->Count()), INVALID_HANDLE_VALUE);
    } catch (...) {
        ShowSourceMessage("Could not get memory for list of file handles.", "MultipleFileInputer::open");
        close();
        return E_FAIL;
    }
    for (int i = 0; i < list->Count(); ++i) {
        HANDLE h = CreateFileA(list->Name(i), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const std::string text = std::string("Failed to open file ") + list->Name(i);
            ShowSourceMessage(text.c_str(), "MultipleFileReader");
            close();
            return E_FAIL;
        }
        handles_[size_t(i)] = h;
    }
    open_ = true;
    index_ = 0;
    current_ = handles_[0];
    fileSize_ = list->Size(0);
    offset_ = 0;
    position_ = 0;
    return S_OK;
}

void MultipleFileInputer::close()
{
    for (HANDLE h : handles_)
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    handles_.clear();
    open_ = false;
    total_ = position_ = offset_ = fileSize_ = 0;
    index_ = 0;
    list_ = nullptr;
    current_ = INVALID_HANDLE_VALUE;
}

LONGLONG MultipleFileInputer::seek(LONGLONG pos)
{
    const char* title = "MultipleFileInputer::seek";
    if (pos < 0 || pos >= total_) {
        ShowSourceMessage("position out of bounds", title);
        return -1;
    }
    if (!open_) {
        ShowSourceMessage("file is not open", title);
        return -1;
    }
    if (pos == position_)
        return 0;
    position_ = pos;
    // With sizes 100, 0 and 50, position 120 leaves 20 after the first file, passes the empty one
    // and ends at file 2, offset 20. Position 100 gives file 2, offset 0, because >= also steps
    // over a file whose end is reached exactly.
    int i = 0;
    LONGLONG r = pos;
    while (i < list_->Count() && r >= list_->Size(i)) {
        r -= list_->Size(i);
        ++i;
    }
    if (i >= list_->Count()) {
        ShowSourceMessage("file index beyond end", title);
        return -1;
    }
    return seekFileAndPosition(i, r);
}

LONGLONG MultipleFileInputer::seekFileAndPosition(int index, LONGLONG offset)
{
    const char* title = "MultipleFileInputer::seekFileAndPosition";
    if (!list_ || index < 0 || index >= list_->Count()) {
        ShowSourceMessage("fileIndex out of bounds", title);
        return -1;
    }
    if (offset < 0 || offset >= list_->Size(index)) {
        ShowSourceMessage("position out of bounds", title);
        return -1;
    }
    current_ = handles_[size_t(index)];
    fileSize_ = list_->Size(index);
    index_ = index;
    offset_ = offset;
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    ++fileSeeks_;
    // Each handle keeps its own file pointer, so a file read earlier must be rewound before it is
    // used again.
    if (!SetFilePointerEx(current_, to, &now, FILE_BEGIN))
        return -1;
    return now.QuadPart;
}

LONGLONG MultipleFileInputer::readBlock(void* buffer, LONGLONG n)
{
    if (n > total_ - position_) {
        ShowSourceMessage("asked to read to many bytes", "MultipleFileInputer::readBlock");
        return 0;
    }
    if (!open_) {
        ShowSourceMessage("file is not open", "MultipleFileInputer - Error");
        return 0;
    }
    if (n <= 0)
        return 0;
    BYTE* out = static_cast<BYTE*>(buffer);
    LONGLONG done = 0;
    while (done < n) {
        // With 20000 bytes left in this file, a read of 40000 takes 16384 and 3616 here, then the
        // same two from the next file if that is long enough.
        LONGLONG chunk = n - done;
        if (chunk > LONGLONG(kChunk))
            chunk = kChunk;
        if (chunk > fileSize_ - offset_)
            chunk = fileSize_ - offset_;
        DWORD got = 0;
        // chunk is 0 when the first file is empty; nothing is read and the step below moves on.
        if (chunk > 0 && !ReadFile(current_, out, DWORD(chunk), &got, nullptr))
            break;
        position_ += got;
        offset_ += got;
        done += got;
        out += got;
        // Fewer bytes than the list recorded: the file has shrunk since.
        if (LONGLONG(got) < chunk)
            break;
        if (offset_ >= fileSize_) {
            int next = index_ + 1;
            // Empty files are passed over because seekFileAndPosition refuses even offset 0 in
            // them.
            while (next < list_->Count() && list_->Size(next) == 0)
                ++next;
            if (next >= list_->Count())
                break;
            if (seekFileAndPosition(next, 0) < 0)
                return 0;
        }
    }
    return done;
}
