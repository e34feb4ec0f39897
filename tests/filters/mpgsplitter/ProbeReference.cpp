/*
 * Reads a text file of key=value lines into a map and answers typed queries from it. Load fills
 * the map; the other lookups go through Get, with stream and program queries first building a
 * dotted, indexed key. A missing key reads as an empty string, which the numeric getters and the
 * counters rely on.
 */
#include "ProbeReference.h"

#include "MemoryAsyncReader.h"

#include <cstdio>
#include <cstdlib>

bool ProbeReference::Load(const std::string& fixture)
{
    // Cleared before the file is opened, so a failed load leaves no values of an earlier fixture
    // behind.
    m_values.clear();
    FILE* f = std::fopen(FixturePath(fixture + ".probe").c_str(), "r");
    if (!f)
        return false;
    char line[4096];
    while (std::fgets(line, sizeof(line), f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const size_t eq = s.find('=');
        if (eq == std::string::npos)
            continue;
        // Only the first equals sign splits the line; later ones stay in the value.
        std::string value = s.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        m_values[s.substr(0, eq)] = value;
    }
    std::fclose(f);
    return true;
}

std::string ProbeReference::Get(const std::string& key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

long long ProbeReference::GetInt(const std::string& key, long long fallback) const
{
    const std::string v = Get(key);
    if (v.empty())
        return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 0);
    // The whole value must be a number, so "25 fps" gives the fallback. Base 0 also accepts
    // hexadecimal with a 0x prefix.
    return end && *end == '\0' ? n : fallback;
}

double ProbeReference::GetRatio(const std::string& key) const
{
    const std::string v = Get(key);
    const size_t sep = v.find_first_of("/:");
    if (sep == std::string::npos)
        return std::atof(v.c_str());
    const double den = std::atof(v.c_str() + sep + 1);
    // "30000/1001" gives about 29.97, and "0/0" gives 0 instead of dividing by zero.
    return den ? std::atof(v.substr(0, sep).c_str()) / den : 0;
}

int ProbeReference::StreamCount() const
{
    int n = 0;
    // Indices are probed from 0 up, so counting stops at the first gap.
    while (!Stream(n, "index").empty())
        ++n;
    return n;
}

std::string ProbeReference::Stream(int index, const std::string& field) const
{
    return Get("streams.stream." + std::to_string(index) + "." + field);
}

long long ProbeReference::StreamInt(int index, const std::string& field) const
{
    return GetInt("streams.stream." + std::to_string(index) + "." + field);
}

int ProbeReference::ProgramCount() const
{
    int n = 0;
    while (!Program(n, "program_id").empty())
        ++n;
    return n;
}

std::string ProbeReference::Program(int index, const std::string& field) const
{
    return Get("programs.program." + std::to_string(index) + "." + field);
}
