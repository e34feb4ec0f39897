#include "nFileFilter.h"

#include <cstring>
#include <string>

#include <windows.h>
#include <shlwapi.h>

namespace {

bool IsCatchAll(const std::string& pattern)
{
    return pattern == "*" || pattern == "*.*" || pattern == "*." || pattern == ".*";
}

}  // namespace

nFileFilter::nFileFilter(const char* filterText)
{
    if (!filterText)
        return;
    // Parts between bars; only parts followed by a bar count, the odd ones
    // are pattern lists.
    const char* part = filterText;
    int number = 0;
    for (const char* bar = std::strchr(part, '|'); bar; part = bar + 1, bar = std::strchr(part, '|'), ++number) {
        if (number % 2 == 0)
            continue;
        std::string list(part, bar);
        size_t start = 0;
        for (;;) {
            size_t end = list.find(';', start);
            std::string pattern = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!IsCatchAll(pattern))
                Add(CString(pattern.c_str()));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
}

bool nFileFilter::Matches(const char* path) const
{
    if (!path || GetSize() == 0)
        return false;
    // Patterns name files ("av*.dat"), so they are matched against the name,
    // not the whole path of a dropped file.
    const char* name = PathFindFileNameA(path);
    for (int i = 0; i < GetSize(); ++i)
        if (PathMatchSpecA(name, (*this)[i]))
            return true;
    return false;
}
