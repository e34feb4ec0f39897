/*
 * Collects path, size, write, compare, delete and naming helpers over the Windows file calls. Most
 * stand alone, but some build on others: GetModuleFolder cuts its path with GetFolderPart,
 * GetFileSize64 hands over to the stream or the handle variant, and SafeFileName asks IsDeviceName
 * last. WriteFileReplacing joins several steps, writing a uniquely named neighbour file through
 * FileWrite and then moving it over the target. The one piece of lasting state is the serial
 * number in TemporaryFileSuffix, which is raised atomically.
 */
#include "FileHelpers.h"

#include <cstdio>
#include <cstring>

#include "SystemErrorText.h"

namespace {

const char* LastSeparator(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            last = p;
    return last;
}

void ReportMissingInput(const char* name)
{
    // Flushed at once so that the message also appears promptly when the standard output is
    // buffered, as in a pipe or a file.
    std::printf("Input file %s was not found.\n", name ? name : "");
    std::fflush(stdout);
}

bool IsDeviceName(const std::string& name)
{
    // The system takes the part before the first dot, without its trailing
    // spaces, for the device: "nul .txt" opens NUL as well.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    // Only a to z are raised, so the locale plays no part and bytes above 0x7F stay as they are.
    for (char& c : stem)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (stem == device)
            return true;
    // Exactly one digit from 1 to 9 may follow: "com5.log" has the stem COM5 and matches, while
    // COM0 and COM10 do not.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

}  // namespace

const char* GetFileNamePart(const char* path)
{
    // The result is never null: a null path, like one that ends in a separator, gives an empty
    // text.
    if (!path)
        return "";
    const char* last = LastSeparator(path);
    return last ? last + 1 : path;
}

int GetFolderPart(const char* path, char* out)
{
    if (!out)
        return 0;
    out[0] = 0;
    if (!path)
        return 0;
    const char* last = LastSeparator(path);
    if (!last)
        return 0;
    // The separator itself is left out, so "C:\x.txt" gives "C:" and 2. A path whose only
    // separator is its first character gives 0 and "", the same as a path without one.
    int length = static_cast<int>(last - path);
    std::memmove(out, path, static_cast<size_t>(length));
    out[length] = 0;
    return length;
}

int GetModuleFolder(HMODULE module, char* out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    out[0] = 0;
    char name[MAX_PATH + 1] = {};
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH counts as failure and out stays empty.
    DWORD length = GetModuleFileNameA(module, name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    char folder[MAX_PATH + 1];
    int folderLength = GetFolderPart(name, folder);
    // A folder that does not fit is no folder at all, rather than a cut one.
    if (static_cast<DWORD>(folderLength) < size)
        std::memcpy(out, folder, static_cast<size_t>(folderLength) + 1);
    // The result does not tell success from failure; a caller has to look at whether out is empty.
    return 0;
}

HANDLE FileCreate(const char* name)
{
    return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL FileWrite(HANDLE file, const void* buffer, DWORD count, DWORD* written)
{
    const char* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    BOOL ok = TRUE;
    while (ok && done < count) {
        DWORD step = 0;
        ok = WriteFile(file, bytes + done, count - done, &step, nullptr);
        done += step;
        // A write that succeeds without taking a byte would keep this loop running forever, so it
        // is turned into an error.
        if (ok && step == 0) {
            SetLastError(ERROR_DISK_FULL);
            ok = FALSE;
        }
    }
    if (written)
        *written = done;
    return ok;
}

BOOL FileClose(HANDLE file)
{
    return CloseHandle(file);
}

LONGLONG Seek64(HANDLE file)
{
    // Moving by zero from the current position reports the position without changing it.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT))
        return 0;
    return position.QuadPart;
}

LONGLONG GetFileSizeByHandle(HANDLE file, LONGLONG* size)
{
    if (!file)
        return 1;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info))
        return -2;
    // The high half is widened before the shift, as 32 bits could not hold the result: high 1 and
    // low 0 make 4294967296.
    LONGLONG result = (static_cast<LONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size)
        *size = result;
    return result;
}

LONGLONG GetFileSizeByStream(const char* name, LONGLONG* size)
{
    FILE* file = name ? std::fopen(name, "rb") : nullptr;
    if (!file) {
        ReportMissingInput(name);
        return -1;
    }
    LONGLONG result = -2;
    if (_fseeki64(file, 0, SEEK_END) == 0)
        result = _ftelli64(file);
    std::fclose(file);
    // A failed seek and a failed tell (-1) both end as -2, because -1 is kept for a file that
    // could not be opened. The caller's size is untouched in either case.
    if (result < 0)
        return -2;
    if (size)
        *size = result;
    return result;
}

LONGLONG GetFileSize64(const char* name, LONGLONG* size)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return GetFileSizeByStream(name, size);
    // Asking for the attributes alone is enough to learn the size and does not need the right to
    // read the data.
    HANDLE file = name ? CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        ReportMissingInput(name);
        return -1;
    }
    LONGLONG result = GetFileSizeByHandle(file, size);
    CloseHandle(file);
    return result;
}

bool FileCanRead(const char* name)
{
    // Sharing is limited to reading, so a file that another handle holds open for writing gives
    // false. The answer holds only for the moment of the call.
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

namespace {

bool FileIdentity(const char* name, BY_HANDLE_FILE_INFORMATION& info)
{
    // No access rights are requested and all sharing is allowed, so files in use can be identified
    // too. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder.
    HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool known = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    return known;
}

}  // namespace

bool SameFile(const char* first, const char* second)
{
    if (!first || !second || !*first || !*second)
        return false;
    char one[MAX_PATH * 2], other[MAX_PATH * 2];
    // GetFullPathName returns 0 on failure and the needed size when the buffer is too small; the
    // range checks below rule out both. It works on the text alone, so files that do not exist can
    // match.
    DWORD a = GetFullPathNameA(first, sizeof one, one, nullptr),
          b = GetFullPathNameA(second, sizeof other, other, nullptr);
    if (a && b && a < sizeof one && b < sizeof other && lstrcmpiA(one, other) == 0)
        return true;
    BY_HANDLE_FILE_INFORMATION x = {}, y = {};
    return FileIdentity(first, x) && FileIdentity(second, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool DeleteFolderTree(const char* folder)
{
    // An empty name must stop here: the pattern below would become "\*" and list the root of the
    // current drive.
    if (!folder || !*folder)
        return false;
    const std::string root = folder;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((root + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following these two entries would lead back into this folder or up into its parent.
            if (name == "." || name == "..")
                continue;
            const std::string child = root + "\\" + name;
            // A linked folder goes as a link: what it points at stays.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ::RemoveDirectoryA(child.c_str());
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteFolderTree(child.c_str());
            else
                ::DeleteFileA(child.c_str());
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    // Failures on children need no tracking, since anything left inside makes this removal fail.
    // The search is closed first because its open handle would keep the folder in use.
    return ::RemoveDirectoryA(root.c_str()) || ::GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string TemporaryFileSuffix()
{
    static volatile LONG serial = 0;
    char suffix[48];
    // The first call in process 4120 gives ".4120-1.tmp". The process id separates programs and
    // the serial separates calls within one; the longest result takes 28 characters with its
    // terminator.
    std::snprintf(suffix, sizeof suffix, ".%lu-%ld.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<long>(InterlockedIncrement(&serial)));
    return suffix;
}

bool WriteFileReplacing(const char* fileName, const std::string& text)
{
    // The temporary file lies in the target's folder, so the final move is a rename on the same
    // volume. fileName must not be null.
    std::string temporary = std::string(fileName) + TemporaryFileSuffix();
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        // Pieces of at most 1 MiB keep the count within a DWORD whatever the text's size; 2.5 MiB
        // goes out as 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(text.size() - done > 0x100000 ? 0x100000 : text.size() - done);
        DWORD written = 0;
        ok = FileWrite(file, text.data() + done, chunk, &written) != FALSE;
        done += written;
    }
    // The file was opened without sharing, so it must be closed before it can be moved. A failed
    // close counts as a failed write, and the old target then stays.
    if (!CloseHandle(file))
        ok = false;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) {
        // The error is saved first because DeleteFileA may overwrite it, and callers read it with
        // GetLastError.
        DWORD error = GetLastError();
        if (error == ERROR_SUCCESS)
            error = ERROR_WRITE_FAULT;  // a short write that set no error
        DeleteFileA(temporary.c_str());
        SetLastError(error);
    }
    return ok;
}

std::string SafeFileName(const char* name)
{
    std::string safe;
    bool onlyDots = true;
    for (const char* p = name ? name : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // In some code pages a trail byte has the value of a backslash, so the pair is copied
        // whole. The test of p[1] keeps a lone lead byte at the end from carrying p past the
        // terminator.
        if (IsDBCSLeadByte(c) && p[1]) {
            safe += *p++;
            safe += *p;
            onlyDots = false;
            continue;
        }
        safe += c < 0x20 || std::strchr("\\/:*?\"<>|", c) ? '_' : *p;
        onlyDots = onlyDots && (c == '.' || c == ' ');
    }
    // An empty name also arrives here with onlyDots still true and comes back empty, as zero
    // underscores are made.
    if (onlyDots)
        return std::string(safe.size(), '_');
    // Checked after the replacement, on the name as it will be used: "nul:" is "nul_" by now and
    // needs no prefix.
    if (IsDeviceName(safe))
        safe.insert(0, "_");
    return safe;
}

bool GetSystemErrorText(DWORD code, CString& text)
{
    text = SystemErrorText(code).c_str();
    return !text.IsEmpty();
}
