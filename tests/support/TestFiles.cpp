/*
 * Builds backslash paths below the folder named in the environment and loads whole files, with one
 * template serving both the byte and the text reader. Failure comes back as an empty result, so
 * callers cannot tell an unreadable file from an empty one.
 */
#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>

namespace mvxtest {

namespace {

// Appends the file's bytes; false when it cannot be opened or a read fails.
template <class Container> bool appendWholeFile(const std::string& path, Container& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 at the end and on an error alike; only the stream's error flag, read before
    // closing, separates them.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

std::string fixtureDir()
{
    const char* dir = std::getenv("MVX_FIXTURE_DIR");
    if (!dir || !*dir)
        return std::string();
    // A Unix path reaches Windows code through drive Z:.
    std::string s(dir);
    // "/srv/fx" ends up as "Z:\srv\fx\".
    if (s[0] == '/')
        s = "Z:" + s;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    if (s.back() != '\\')
        s += '\\';
    return s;
}

std::string fixturePath(const std::string& area, const std::string& name)
{
    // With no fixture folder set, the result is a relative path such as "mpgsplitter\ps.mpg".
    std::string path = fixtureDir();
    if (!area.empty())
        path += area + "\\";
    path += name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::vector<std::uint8_t> readWholeFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // A read that fails midway leaves earlier chunks behind, hence the clear.
    if (!appendWholeFile(path, bytes))
        bytes.clear();
    return bytes;
}

std::string readWholeText(const std::string& path)
{
    std::string text;
    if (!appendWholeFile(path, text))
        text.clear();
    return text;
}

}  // namespace mvxtest
