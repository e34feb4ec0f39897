/*
 * Fills drive S: with ballast until a chosen amount of space is left, and clears away the ballast
 * and the folders made for a test. Unavailable() is to be asked first, as the other calls take a
 * mapped drive for granted. An object remembers the ballast files and folders it made, and its
 * destructor removes both. Free space is asked from the system anew each time, not calculated.
 */
#include "SmallDrive.h"

#include "TestFiles.h"

#include <windows.h>

namespace mvxtest {

namespace {

// Larger than this is no small drive: a link left to a roomy folder.
const std::uint64_t kLargestSmallDrive = 256ull << 20;
const DWORD kChunk = 1 << 20;

// Keeps the text up to its first line break; without one, find_first_of gives npos and the whole
// text stays.
std::string TrimmedLine(const std::string& text)
{
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    return line;
}

}  // namespace

std::string SmallDrive::Root()
{
    return "S:\\";
}

std::string SmallDrive::Unavailable()
{
    std::string reason = TrimmedLine(readWholeText(fixturePath("", "smalldrive.reason")));
    if (!reason.empty())
        return reason;
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(Root().c_str(), &available, &total, &free))
        return "drive S: (the small drive) is not mapped: its set-up step small_drive_mount did not run";
    if (total.QuadPart > kLargestSmallDrive)
        return "drive S: is no small drive (" + std::to_string(total.QuadPart >> 20) + " MB)";
    return "";
}

// The system ends its messages with a line break, which is cut off here. The buffer starts empty,
// so a failed lookup gives an empty text.
std::string SmallDrive::DiskFullText()
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_DISK_FULL, 0, text,
                   sizeof(text), nullptr);
    return TrimmedLine(text);
}

SmallDrive::SmallDrive() = default;

SmallDrive::~SmallDrive()
{
    RemoveBallast();
    for (const std::string& folder : m_Folders)
        RemoveTree(folder);
}

std::string SmallDrive::Folder(const std::string& name)
{
    std::string folder = Root() + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    m_Folders.push_back(folder);
    return folder;
}

// What the caller may use, which a quota can make less than what is free. 0 when the drive cannot
// be asked.
std::uint64_t SmallDrive::FreeBytes() const
{
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(Root().c_str(), &available, &total, &free))
        return 0;
    return available.QuadPart;
}

bool SmallDrive::LeaveFree(std::uint64_t bytes)
{
    std::uint64_t free = FreeBytes();
    if (free < bytes)
        return false;
    std::string name = Root() + "ballast" + std::to_string(m_Ballast.size()) + ".bin";
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Noted before the first write, so a file left half written is removed too.
    m_Ballast.push_back(name);
    // Real bytes, not a length: a sparse file would take no room.
    std::vector<char> zeros(kChunk, '\x5a');
    bool ok = true;
    // Space is measured after each flushed write, because a file can take more room than its
    // bytes. From 10 MB down to 2 MB takes about eight chunks; the last is cut to what remains.
    while (ok && free > bytes) {
        DWORD chunk = static_cast<DWORD>(free - bytes < kChunk ? free - bytes : kChunk);
        DWORD written = 0;
        ok = WriteFile(file, zeros.data(), chunk, &written, nullptr) && written == chunk;
        FlushFileBuffers(file);
        free = FreeBytes();
    }
    CloseHandle(file);
    free = FreeBytes();
    // For 2097152 bytes, 2093056 to 2097152 left free count as success.
    return ok && free <= bytes && free + 4096 >= bytes;
}

void SmallDrive::RemoveBallast()
{
    for (const std::string& name : m_Ballast)
        DeleteFileA(name.c_str());
    m_Ballast.clear();
}

std::vector<std::string> SmallDrive::FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        // Folders are not listed themselves, only the files in them, so a tree of empty folders
        // gives an empty list.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& inner : FilesUnder(folder + "\\" + name))
                files.push_back(name + "\\" + inner);
        } else {
            files.push_back(name);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

void SmallDrive::RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            // A read-only file or folder would refuse to be deleted.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &found));
        // The search handle must be closed first, as an open one keeps the folder from being
        // removed.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace mvxtest
