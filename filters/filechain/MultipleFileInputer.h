// Reads the files of a SourceFileList as one stream: every file is opened
// at open(), a stream position maps to a file and an offset in it, and reads
// run on across file ends (empty files are passed over). Failures show a
// message (SourceMessage.h) and return the values below.
#pragma once

#include "SourceFileList.h"

#include <vector>

class MultipleFileInputer {
public:
    static constexpr DWORD kChunk = 16384;

    MultipleFileInputer() = default;
    ~MultipleFileInputer() { close(); }
    MultipleFileInputer(const MultipleFileInputer&) = delete;
    MultipleFileInputer& operator=(const MultipleFileInputer&) = delete;

    // S_OK with every file open at position 0, or E_FAIL (closed). The list
    // must outlive the open state.
    HRESULT open(const SourceFileList* list);
    // The offset in the file that now holds pos, 0 when pos is already the
    // position, -1 on failure.
    LONGLONG seek(LONGLONG pos);
    // Makes file `index` current at `offset`: the new file offset or -1.
    // The stream position is not changed.
    LONGLONG seekFileAndPosition(int index, LONGLONG offset);
    // The bytes read, 0 on refusal. A file that has shrunk since the list
    // was parsed ends the read with the bytes read so far.
    LONGLONG readBlock(void* buffer, LONGLONG n);
    void close();

    bool isOpen() const { return open_; }
    LONGLONG total() const { return total_; }
    LONGLONG position() const { return position_; }
    int fileIndex() const { return index_; }
    const SourceFileList* list() const { return list_; }
    // Moves of a file pointer so far (sequential reads make none).
    int fileSeeks() const { return fileSeeks_; }

private:
    bool open_ = false;
    LONGLONG total_ = 0;
    LONGLONG position_ = 0;
    int index_ = 0;
    const SourceFileList* list_ = nullptr;
    std::vector<HANDLE> handles_;
    LONGLONG offset_ = 0;
    LONGLONG fileSize_ = 0;
    HANDLE current_ = INVALID_HANDLE_VALUE;
    int fileSeeks_ = 0;
};
