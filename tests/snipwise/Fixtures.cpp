/*
 * Supplies the tests with inputs and with somewhere to put outputs: paths of prepared streams, the
 * parsed lines of a probe text, and temporary files that last as long as their object. Failures to
 * open a file are not reported here, so a missing probe text shows up as an empty map.
 */
#include "Fixtures.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace swtest {

std::string fixture(const std::string& name)
{
    return mvxtest::fixturePath("snipwise", name);
}

std::map<std::string, std::string> probeValues(const std::string& name)
{
    std::map<std::string, std::string> values;
    FILE* f = fopen(fixture(name).c_str(), "r");
    if (!f)
        return values;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        size_t eq = s.find('=');
        // Splits at the first '=', so a value may itself contain one. emplace keeps the first
        // value when a key comes twice.
        if (eq != std::string::npos)
            values.emplace(s.substr(0, eq), s.substr(eq + 1));
        else if (!s.empty())
            values.emplace("value", s);
    }
    fclose(f);
    return values;
}

ScratchFile::ScratchFile(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    char unique[32];
    // The process id keeps test programs running side by side out of each other's files.
    snprintf(unique, sizeof unique, "sw%lu_", GetCurrentProcessId());
    m_path = std::string(dir) + unique + name;
    // Removes a leftover of the same name, since some tests rely on the file not existing until
    // they create it.
    DeleteFileA(m_path.c_str());
}

ScratchFile::~ScratchFile()
{
    DeleteFileA(m_path.c_str());
}

void ScratchFile::write(const std::vector<unsigned char>& bytes) const
{
    write(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void ScratchFile::write(const unsigned char* bytes, size_t count) const
{
    FILE* f = fopen(m_path.c_str(), "wb");
    if (!f)
        return;
    if (count)
        fwrite(bytes, 1, count, f);
    fclose(f);
}

}  // namespace swtest
