// ffprobe's view of a fixture: the key=value lines of its "flat" writer,
// written by the host-side fixture script next to the fixture.
#pragma once

#include <map>
#include <string>

class ProbeReference {
public:
    // Loads "<fixture>.probe"; false when it is missing.
    bool Load(const std::string& fixture);

    // The value of a key with its quotes taken off, or "" when absent.
    std::string Get(const std::string& key) const;
    long long GetInt(const std::string& key, long long fallback = -1) const;
    // A fraction such as "30000/1001" or a ratio such as "16:9".
    double GetRatio(const std::string& key) const;

    int StreamCount() const;
    std::string Stream(int index, const std::string& field) const;
    long long StreamInt(int index, const std::string& field) const;
    int ProgramCount() const;
    std::string Program(int index, const std::string& field) const;

private:
    std::map<std::string, std::string> m_values;
};
