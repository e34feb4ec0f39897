/*
 * Holds a path as text in a fixed buffer inside the object and answers questions about it through
 * the shell and file system. Changes go through SetPath or end in Recompute, which finds the name
 * and extension again as pointers into that buffer; a text longer than MaxLength leaves an empty
 * path, never a shortened one. Queries that need to cut the text work on a PathBuffer copy. The
 * free functions build folder trees, derive names from the program's location and store a path as
 * a fixed-size map key.
 */
#include "nFilePath.h"

#include <cstring>
#include <ctime>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "DebugTrace.h"
#include "nMap.h"

static_assert(sizeof(nFilePath) == 280, "the stored key image of a path is 280 bytes");

namespace {

// Platform path calls work on MAX_PATH buffers.
struct PathBuffer {
    char text[MAX_PATH] = {};
};

bool Fits(const char* text)
{
    return std::strlen(text) <= static_cast<size_t>(nFilePath::MaxLength);
}

// Searches and sizes must not treat a path as a pattern.
bool HasWildcards(const char* text)
{
    return std::strpbrk(text, "*?") != nullptr;
}

}  // namespace

// ---- construction and text ---------------------------------------------------------

nFilePath::nFilePath()
{
    m_szPath[0] = 0;
    Recompute();
}

nFilePath::nFilePath(const char* text)
{
    m_szPath[0] = 0;
    SetPath(text);
}

// Copies the text alone: m_pName and m_pExtension of other point into its buffer, so SetPath has
// to find them again in this one.
nFilePath::nFilePath(const nFilePath& other) : iArchiveItem()
{
    m_szPath[0] = 0;
    SetPath(other.m_szPath);
}

nFilePath::nFilePath(int specialFolder)
{
    m_szPath[0] = 0;
    SetSpecialFolder(specialFolder);
}

nFilePath::~nFilePath() = default;

// Must run after each change of m_szPath, or the two pointers and the cached icon would still
// describe the old text.
void nFilePath::Recompute()
{
    m_pName = PathFindFileNameA(m_szPath);
    m_pExtension = PathFindExtensionA(m_szPath);
    // Both always point into our own text (the shell returns its argument
    // or a pointer into it); guard against anything else.
    if (m_pName < m_szPath || m_pName > m_szPath + MaxLength)
        m_pName = m_szPath;
    if (m_pExtension < m_szPath || m_pExtension > m_szPath + MaxLength)
        m_pExtension = m_szPath + std::strlen(m_szPath);
    m_nIconIndex = -1;
}

nFilePath& nFilePath::SetPath(const char* text)
{
    if (text == m_szPath) {
        Recompute();
        return *this;
    }
    if (!text || !Fits(text))
        m_szPath[0] = 0;
    else
        std::memmove(m_szPath, text, std::strlen(text) + 1);
    Recompute();
    return *this;
}

int nFilePath::GetLength() const
{
    return static_cast<int>(std::strlen(m_szPath));
}

bool nFilePath::operator==(const char* text) const
{
    return std::strcmp(m_szPath, text ? text : "") == 0;
}

nFilePath& nFilePath::Append(const char* text)
{
    if (!text)
        return *this;
    size_t have = std::strlen(m_szPath), add = std::strlen(text);
    if (have + add > static_cast<size_t>(MaxLength)) {
        m_szPath[0] = 0;
    } else {
        // Appending a path to itself works because both lengths were taken first: "ab" copies 3
        // bytes to offset 2 and gives "abab".
        std::memmove(m_szPath + have, text, add + 1);
    }
    Recompute();
    return *this;
}

void nFilePath::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    if (archive->IsStoring()) {
        archive->WriteString("path", m_szPath);
        return;
    }
    CString text = m_szPath;
    archive->ReadString("path", text);
    SetPath(text);
}

// ---- queries ---------------------------------------------------------------------------

bool nFilePath::Exists() const
{
    return m_szPath[0] && PathFileExistsA(m_szPath);
}

bool nFilePath::IsFile() const
{
    // FindFirstFile would take * or ? as a pattern and report on whichever file matched first.
    if (!m_szPath[0] || HasWildcards(m_szPath))
        return false;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(m_szPath, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return data.dwFileAttributes != INVALID_FILE_ATTRIBUTES && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

LONGLONG nFilePath::GetSize() const
{
    LONGLONG size = 0;
    if (m_szPath[0] && !HasWildcards(m_szPath)) {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(m_szPath, &data);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            // The high half is widened before the shift; a high part of 1 and a low part of 5 give
            // 4294967301. A file that is not found gives 0, the same as an empty one.
            size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) + data.nFileSizeLow;
        }
    }
    DbgLog((LOG_TRACE, 2, "nFilePath::GetSize %s, %I64d", m_szPath, size));
    return size;
}

int nFilePath::GetIconIndex()
{
    // -1 means not asked yet. A failed lookup leaves it at -1, so the next call asks the shell
    // again.
    if (m_nIconIndex == -1 && m_szPath[0]) {
        SHFILEINFOA info = {};
        if (SHGetFileInfoA(m_szPath, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
            m_nIconIndex = info.iIcon;
    }
    return m_nIconIndex;
}

bool nFilePath::GetTitle(CString& title) const
{
    PathBuffer buffer;
    std::strcpy(buffer.text, m_szPath);
    PathStripPathA(buffer.text);
    PathRemoveExtensionA(buffer.text);
    title = buffer.text;
    return true;
}

CString nFilePath::GetFolder() const
{
    PathBuffer buffer;
    std::strcpy(buffer.text, m_szPath);
    PathRemoveFileSpecA(buffer.text);
    return CString(buffer.text);
}

bool nFilePath::GetFolder(CString& folder) const
{
    folder = GetFolder();
    return true;
}

CString nFilePath::GetParentFolderName() const
{
    const char* last = std::strrchr(m_szPath, '\\');
    if (!last || last == m_szPath)
        return CString();
    // For C:\Video\clip.mpg this keeps C:\Video, and the result is Video. For C:\clip.mpg no
    // second backslash is left and the result is C:.
    std::string folder(m_szPath, last);
    size_t cut = folder.rfind('\\');
    return CString(cut == std::string::npos ? folder.c_str() : folder.c_str() + cut + 1);
}

nFilePath nFilePath::GetRoot() const
{
    PathBuffer buffer;
    std::strcpy(buffer.text, m_szPath);
    PathStripToRootA(buffer.text);
    return nFilePath(buffer.text);
}

nFilePath nFilePath::Combine(const char* part) const
{
    if (!part)
        part = "";
    // Longer parts cannot fit a platform buffer, let alone a path.
    if (std::strlen(part) >= MAX_PATH)
        return nFilePath();
    PathBuffer buffer;
    if (*part == '\\' || *part == '/') {
        // Below this path, never the root: C:\Video + \out\a.mpg = C:\Video\out\a.mpg.
        while (*part == '\\' || *part == '/')
            ++part;
        std::strcpy(buffer.text, m_szPath);
        if (!PathAppendA(buffer.text, part))
            return nFilePath();
    } else if (!PathCombineA(buffer.text, m_szPath, part)) {
        return nFilePath();
    }
    return nFilePath(buffer.text);
}

// Compares the bytes between name and extension, so case counts. When one title begins with the
// other, the shorter comes first: clip.mpg against clip2.avi compares 4 equal bytes, then 4 < 5
// gives -1.
int nFilePath::CompareTitle(const nFilePath& other) const
{
    size_t a = static_cast<size_t>(m_pExtension - m_pName);
    size_t b = static_cast<size_t>(other.m_pExtension - other.m_pName);
    if (a == 0 && b == 0)
        return 0;
    if (a == 0)
        return -1;
    if (b == 0)
        return 1;
    size_t n = a < b ? a : b;
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(m_pName[i]);
        auto y = static_cast<unsigned char>(other.m_pName[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

LONGLONG nFilePath::GetFreeDiskSpace() const
{
    CString folder = (GetRoot() == m_szPath) ? CString(m_szPath) : GetFolder();
    ULARGE_INTEGER available, total, free;
    if (GetDiskFreeSpaceExA(folder, &available, &total, &free))
        return static_cast<LONGLONG>(available.QuadPart);
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // An output folder that does not exist yet: ask about its first level
        // below the root (D:\out\dvd\new -> D:\out).
        std::string shorter;
        const char* text = folder;
        if (std::strlen(text) >= 3) {
            const char* cut = std::strchr(text + 3, '\\');
            if (cut)
                shorter.assign(text, cut);
        }
        if (GetDiskFreeSpaceExA(shorter.c_str(), &available, &total, &free))
            return static_cast<LONGLONG>(available.QuadPart);
    }
    // Failure comes back as a negative error code, so callers must test the sign before using the
    // value as a size. It is the code of the first query, even when the second one failed as well.
    return -static_cast<LONGLONG>(error);
}

// ---- changes ---------------------------------------------------------------------------

nFilePath& nFilePath::SetSpecialFolder(int id)
{
    if (id == -1) {
        SetPath(GetApplicationFolder("", false));
        return *this;
    }
    PathBuffer buffer;
    if (!SHGetSpecialFolderPathA(nullptr, buffer.text, id, TRUE)) {
        // Cleared so that nothing left by the failed call can become the path if the fallback
        // fails too.
        buffer.text[0] = 0;
        SHGetSpecialFolderPathA(nullptr, buffer.text, CSIDL_PERSONAL, TRUE);
    }
    SetPath(buffer.text);
    return *this;
}

bool nFilePath::RenameExtension(const CString& extension)
{
    CString dotted = extension;
    if (dotted.GetLength() == 0 || dotted[0] != '.')
        dotted = "." + extension;
    if (dotted.GetLength() >= MAX_PATH)
        return false;
    PathBuffer buffer;
    std::strcpy(buffer.text, m_szPath);
    if (!PathRenameExtensionA(buffer.text, dotted))
        return false;
    // Checked before SetPath, which empties a path that is too long; false here therefore means
    // the old path is gone, while the earlier failures leave it unchanged.
    bool fits = Fits(buffer.text);
    SetPath(buffer.text);
    return fits;
}

nFilePath& nFilePath::SetFolder(const char* folder)
{
    std::string name = m_pName;  // before the text changes
    nFilePath combined = nFilePath(folder).Combine(name.c_str());
    SetPath(combined);
    return *this;
}

bool nFilePath::CreateDirectory() const
{
    if (!m_szPath[0])
        return false;
    CreateDirectoryTree(m_szPath);
    return PathIsDirectoryA(m_szPath) != FALSE;
}

bool nFilePath::EnsureFolder() const
{
    // An existing folder needs nothing. Otherwise the last part counts as a file name:
    // D:\out\a.mpg creates D:\out. A bare name has no folder and gives false.
    if (m_szPath[0] && PathIsDirectoryA(m_szPath))
        return true;
    CString folder = GetFolder();
    if (folder.GetLength() == 0)
        return false;
    CreateDirectoryTree(folder);
    return PathIsDirectoryA(folder) != FALSE;
}

bool nFilePath::AddDefaultExtension(const char* extension)
{
    // Without an extension m_pExtension stands on the terminating zero. The extension is passed
    // without its dot, which is added below.
    if (!extension || !*extension || *m_pExtension)
        return true;
    size_t have = std::strlen(m_szPath), add = std::strlen(extension);
    if (have + 1 + add > static_cast<size_t>(MaxLength))
        return false;
    m_szPath[have] = '.';
    std::memcpy(m_szPath + have + 1, extension, add + 1);
    Recompute();
    return true;
}

// ---- the path as a map key -------------------------------------------------------------

unsigned int HashKey(const nFilePath& key)
{
    return HashKey(static_cast<const char*>(key));
}

void StoreKeyImage(iArchive* archive, const char* name, const nFilePath& key)
{
    // Built by hand, not copied from the object, so no pointer values reach the archive. The text
    // starts at offset 4 and the unused bytes stay zero, so equal paths give equal images.
    unsigned char image[280] = {};
    std::memcpy(image + 4, static_cast<const char*>(key), static_cast<size_t>(key.GetLength()) + 1);
    archive->WriteBinary(name, image, static_cast<int>(sizeof(image)));
}

void LoadKeyImage(iArchive* archive, const char* name, nFilePath& key)
{
    unsigned char image[280] = {};
    if (!archive->ReadBinary(name, image, static_cast<int>(sizeof(image))))
        return;
    image[4 + nFilePath::MaxLength] = 0;  // the text ends inside its 256 bytes
    key.SetPath(reinterpret_cast<const char*>(image + 4));
}

// ---- free functions --------------------------------------------------------------------

CString GetApplicationFolder(const char* suffix, bool cutAtExtension)
{
    char name[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    if (length >= MAX_PATH)
        length = MAX_PATH - 1;
    name[length] = 0;
    // For C:\app\x.exe, cutting at the dot gives C:\app\x, ready for a suffix like .ini. Cutting
    // at the backslash gives C:\app without a trailing one, so the suffix must bring its own.
    char* cut = std::strrchr(name, cutAtExtension ? '.' : '\\');
    if (cut)
        *cut = 0;
    else
        name[0] = 0;
    CString result = name;
    if (suffix)
        result += suffix;
    return result;
}

// Creates the missing parents first, then the folder itself. The result is 1 for an empty path or
// an existing folder, 0 for a path that is too long, 2 when the name is taken by something else, 3
// when there is no parent to split off, otherwise what the platform's create call returns.
// Non-zero does not prove that the folder exists, which is why the methods above test it
// afterwards.
int CreateDirectoryTree(const char* path)
{
    if (!path || !*path)
        return 1;
    if (PathIsDirectoryA(path))
        return 1;
    size_t length = std::strlen(path);
    if (length >= MAX_PATH)
        return 0;
    PathBuffer buffer;
    std::memcpy(buffer.text, path, length + 1);
    if (buffer.text[length - 1] == '\\')
        buffer.text[--length] = 0;
    if (length == 0)
        return 1;
    if (GetFileAttributesA(buffer.text) != INVALID_FILE_ATTRIBUTES)
        return 2;
    char* last = std::strrchr(buffer.text, '\\');
    if (!last)
        return 3;
    *last = 0;
    // The buffer is cut at the last backslash for the parent and restored afterwards. The parent's
    // result can be ignored, since creating the folder fails by itself when its parent is missing.
    CreateDirectoryTree(buffer.text);
    *last = '\\';
    return CreateDirectoryA(buffer.text, nullptr);
}

bool CreateDirectoryPath(const CString& path)
{
    return nFilePath(path).CreateDirectory();
}

CString GetTimestampSuffix()
{
    char text[128] = {};
    std::time_t now = std::time(nullptr);
    std::tm* local = std::localtime(&now);
    // Local time as 16 characters: underscore, eight date digits, underscore, six time digits.
    // Empty when the conversion fails.
    if (local)
        std::strftime(text, sizeof(text), "_%Y%m%d_%H%M%S", local);
    return CString(text);
}

std::string ExtractFileName(const std::string& path)
{
    size_t cut = path.rfind('\\');
    // A forward slash counts only when there is no backslash: a\b/c gives b/c. A path without
    // either gives an empty string, not the path itself.
    if (cut == std::string::npos)
        cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}
