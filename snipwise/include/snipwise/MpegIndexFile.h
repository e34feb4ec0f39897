// MpegIndexFile: the text side file beside a video elementary stream that
// gives the cut editor its picture count (elementary streams carry no time
// stamps). The library only reads it.
//
//   # Tervalis MPEG index file
//   # Version 1.2
//   # comment lines right after the header
//   <int> <I|P|B> <int64> <int64>        one line per picture
//
// Its name is the source path up to its last "." (the whole path without
// one; folders count too) followed by ".index".
#ifndef SNIPWISE_MPEGINDEXFILE_H
#define SNIPWISE_MPEGINDEXFILE_H

#include "snipwise/SnipwiseApi.h"

#include <string>
#include <vector>

struct SNIPWISE_API MpegIndexEntry {
    int type;          // 1 I (and any other letter), 2 P, 3 B
    __int64 position;  // the first 64-bit value of the line
};

class SNIPWISE_API MpegIndexFile {
public:
    enum { ReadError = 21 };

    // The index file's name for a source path.
    static std::string indexName(const char* sourcePath);
    // Reads the index of the source; 0, or 21 when the file cannot be opened
    // or is not an index file of version 1.2. A file that ends early or a
    // malformed line keeps the entries read so far.
    int read(const char* sourcePath);
    // Stores the number of entries: 0 when there is at least one, else 21.
    int frameCount(int* count) const;
    const std::vector<MpegIndexEntry>& entries() const { return m_entries; }

private:
    std::vector<MpegIndexEntry> m_entries;
};

#endif
