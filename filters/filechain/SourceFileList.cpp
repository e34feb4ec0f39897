/*
 * Turns a path into an ordered set of file names with their byte sizes and the sum of those sizes.
 * Parse clears the old list, gets the text through ReadListText, cuts it with SplitText and then
 * opens each name briefly to take its size. Names and sizes grow in step, so one index serves
 * both.
 */
#include "SourceFileList.h"

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

HANDLE OpenShared(const char* path, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The list text, or false when the file cannot serve as one.
bool ReadListText(const char* path, std::string* text)
{
    HANDLE h = OpenShared(path);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(h, &size) != 0 && size.QuadPart >= SourceFileList::kMinListSize;
    // Exactly 1024 bytes still make a list; from 1025 on the path itself becomes the text, which
    // SplitText turns into one entry.
    if (ok && size.QuadPart > SourceFileList::kMaxListSize) {
        *text = std::string(path) + "\n";
    } else if (ok) {
        std::string bytes(size_t(size.QuadPart), '\0');
        DWORD got = 0;
        // A short read counts as a failure, so a name cut off in the middle never enters the list.
        ok = ReadFile(h, &bytes[0], DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
        if (ok)
            *text = bytes;
    }
    CloseHandle(h);
    return ok;
}

}  // namespace

std::vector<std::string> SourceFileList::SplitText(const char* text)
{
    std::vector<std::string> out;
    const char* p = text;
    for (;;) {
        // Skipping the whole run drops blank lines: "a\r\n\r\nb" gives just "a" and "b".
        while (IsLineEnd(*p))
            ++p;
        if (*p == 0)
            break;
        const char* start = p;
        while (*p && !IsLineEnd(*p))
            ++p;
        out.emplace_back(start, size_t(p - start));
    }
    return out;
}

void SourceFileList::Clear()
{
    names_.clear();
    sizes_.clear();
    total_ = 0;
}

void SourceFileList::Parse(const char* path)
{
    Clear();
    std::string text;
    if (!path || !ReadListText(path, &text))
        return;
    // A zero byte ends the text like the end of the file.
    names_ = SplitText(text.c_str());
    for (const std::string& name : names_) {
        LONGLONG size = 0;
        HANDLE h = OpenShared(name.c_str());
        if (h != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER li = {};
            if (GetFileSizeEx(h, &li))
                size = li.QuadPart;
            CloseHandle(h);
        }
        // Added even when the open failed, as 0, to keep the indexes of names and sizes aligned.
        sizes_.push_back(size);
        total_ += size;
    }
}
