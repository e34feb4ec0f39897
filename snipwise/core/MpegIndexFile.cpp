/*
 * Loads the text index that lies beside a source file and keeps the type and position of each
 * picture. read() checks the two fixed lines at the top before taking entries, and frameCount()
 * reports on the latest read().
 */
#include "snipwise/MpegIndexFile.h"

#include "DebugTrace.h"

#include <fstream>

// The last extension is replaced: clip.v1.mpg gives clip.v1.index.
std::string MpegIndexFile::indexName(const char* sourcePath)
{
    std::string path = sourcePath ? sourcePath : "";
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
    return path + ".index";
}

int MpegIndexFile::read(const char* sourcePath)
{
    DbgLog((LOG_TRACE, 1, "reading MPEG Index File: %s", sourcePath ? sourcePath : ""));
    // Emptied first, so that after a failed read frameCount() reports an error and not the old
    // entries.
    m_entries.clear();
    const std::string name = indexName(sourcePath);
    DbgLog((LOG_TRACE, 1, " - no: now reading MPEG Index File: %s", name.c_str()));
    std::ifstream in(name.c_str());
    if (!in) {
        DbgLog((LOG_ERROR, 1, "indexfile: cannot open"));
        return ReadError;
    }
    std::string line;
    if (!std::getline(in, line)) {
        DbgLog((LOG_ERROR, 1, "Index File wrong"));
        return ReadError;
    }
    if (line != "# Tervalis MPEG index file") {
        DbgLog((LOG_ERROR, 1, "No Tervalis MPEG Index File"));
        return ReadError;
    }
    if (!std::getline(in, line) || line != "# Version 1.2") {
        DbgLog((LOG_ERROR, 1, "wrong Tervalis MPEG Index File Version"));
        return ReadError;
    }
    for (;;) {
        while (in.peek() == '#')
            in.ignore(0x7FFFFFFF, '\n');
        int number;
        char letter;
        __int64 first, second;
        in >> number >> letter >> first >> second;
        // The end of the file and text that does not parse both end the list here, and the entries
        // so far are kept.
        if (!in)
            break;
        MpegIndexEntry entry;
        // Any letter other than P and B counts as type 1.
        entry.type = letter == 'P' ? 2 : letter == 'B' ? 3 : 1;
        entry.position = first;
        m_entries.push_back(entry);
    }
    DbgLog((LOG_TRACE, 1, "MPEG Index File ready: %d frames, last pos %I64d", (int)m_entries.size(), (__int64)0));
    return 0;
}

int MpegIndexFile::frameCount(int* count) const
{
    if (count)
        *count = (int)m_entries.size();
    return m_entries.empty() ? ReadError : 0;
}
