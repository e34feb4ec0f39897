// Test streams made by make_fixtures.sh and scratch files for the cut
// library's tests.
#ifndef SNIPWISE_TEST_FIXTURES_H
#define SNIPWISE_TEST_FIXTURES_H

#include <map>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace swtest {

// Windows path of a file the fixture script made.
std::string fixture(const std::string& name);
// The key=value lines of a fixture's ffprobe output; empty when missing.
std::map<std::string, std::string> probeValues(const std::string& name);
// A whole file's bytes; empty when it cannot be read.
inline std::vector<unsigned char> readAll(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}
// A scratch file in the temporary folder, removed by the destructor.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name);
    ~ScratchFile();
    const std::string& path() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }
    void write(const std::vector<unsigned char>& bytes) const;
    void write(const unsigned char* bytes, size_t count) const;

private:
    std::string m_path;
};

}  // namespace swtest

#endif
