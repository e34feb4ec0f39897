/*
 * Works on whole files and folders by name, holding no state between calls. The folder helpers ask
 * the platform directly, while writing, copying and reading go through FileWriter and IFileStream,
 * so a write that fails there is also recorded as the thread's last write failure. Appending uses
 * the standard file streams and leaves no such record.
 */
#include "FileUtil.h"

#include "FileWriter.h"
#include "IFileStream.h"

#include <windows.h>

#include <direct.h>
#include <fstream>
#include <memory>

namespace qorv {

bool removeFile(const std::string& path)
{
    // Deleting a missing file fails, so the attribute query decides whether the name is really
    // gone.
    return DeleteFileA(path.c_str()) != 0 || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool removeDir(const std::string& path)
{
    return RemoveDirectoryA(path.c_str()) != 0 || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

int makeDir(std::string path)
{
    return _mkdir(path.c_str()) == 0 ? 0 : -1;
}

bool fileOrFolderExists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const std::string& path)
{
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out first or a missing path would pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::map<std::string, u64> filesWithWriteTimes(const std::string& folder)
{
    std::map<std::string, u64> files;
    if (folder.empty())
        return files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        // The directory bit also filters out the "." and ".." entries; the keys are bare names
        // without the folder.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[found.cFileName] =
                u64(found.ftLastWriteTime.dwHighDateTime) << 32 | found.ftLastWriteTime.dwLowDateTime;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

int writeFile(std::string fileName, const void* data, int size)
{
    if (!data)
        return 0;
    // A size of 0 or less still creates or empties the file, since only the write itself is
    // skipped.
    FileWriter out(fileName.c_str(), true);
    const int n = out.write(data, size);
    out.close();
    return n;
}

s64 copyFile(std::string sourceName, std::string destinationName, u8* buffer, int bufferSize)
{
    if (!buffer || bufferSize < 1)
        return 0;
    IFileStream in(sourceName.c_str());
    // Tested before the writer exists, because opening it would already empty an existing
    // destination.
    if (in.size() <= 0)
        return 0;
    FileWriter out(destinationName.c_str(), true);
    s64 total = 0;
    while (!in.eof()) {
        const int got = in.read(buffer, bufferSize);
        if (got <= 0)
            break;
        const int put = out.write(buffer, got);
        total += put;
        if (put != got)
            break;
    }
    out.close();
    in.close();
    return total;
}

int readFile(std::string fileName, u8** data)
{
    if (fileName.empty())
        return 0;
    IFileStream in(fileName.c_str());
    const s64 size = in.size();
    if (data && size > 0 && size < kReadFileLimit) {
        // Owned here until the whole file is in, so the early return below frees it and leaves the
        // caller's pointer untouched.
        std::unique_ptr<u8[]> block(new u8[size_t(size)]);
        int have = 0;
        while (have < int(size)) {
            const int got = in.read(block.get() + have, int(size) - have);
            if (got <= 0)
                break;
            have += got;
        }
        if (have != int(size))
            return -1;
        *data = block.release();
    }
    // A size that could not be read, -1, passes through the cast as -1.
    return int(u32(size));
}

int appendFile(std::string sourceName, std::string destinationName)
{
    std::ifstream in(sourceName, std::ios::binary);
    std::ofstream out(destinationName, std::ios::binary | std::ios::app);
    if (!in.is_open() || !out.is_open())
        return -1;
    char buffer[4096];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last piece is usually short and puts the stream in a failed state, yet its bytes
        // still count: 5000 bytes come as 4096 and then 904, and the loop ends only after the 904
        // are written.
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        if (!out.write(buffer, got))
            return -1;
    }
    // Buffered bytes may fail to reach the file only now, so the state is tested after the flush.
    out.flush();
    return out ? 0 : -1;
}

}  // namespace qorv
