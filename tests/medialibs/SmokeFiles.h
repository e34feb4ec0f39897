// Where the media library smoke tests find their host-made inputs and leave
// their outputs for the host checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace smoke {

inline std::string fixtureDir()
{
    // Without the variable the files are looked for in ./medialibs, relative to the working
    // directory.
    const char* d = std::getenv("MVX_FIXTURE_DIR");
    return std::string(d ? d : ".") + "/medialibs";
}
inline std::string inputPath(const std::string& name)
{
    return fixtureDir() + "/in/" + name;
}
inline std::string outputPath(const std::string& name)
{
    return fixtureDir() + "/out/" + name;
}

// When the file cannot be opened, data keeps its old contents; otherwise they are replaced, and an
// empty file gives true with an empty vector.
inline bool readFile(const std::string& path, std::vector<unsigned char>& data)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    data.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

inline bool writeText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first so that the file is closed even after a short write, and a failure to
    // flush at closing also gives false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace smoke
