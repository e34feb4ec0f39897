// Shared helpers of the DVD library's tests.
#pragma once

#include "support/GuardedBuffer.h"

#include "BufferStream.h"
#include "ReadAheadBuffer.h"

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

namespace mpegdvdtest {

// Path of a fixture made by fixtures/make_fixtures.sh.
inline std::string fixture(const std::string& name)
{
    return mvxtest::fixtureDir() + "mpegdvd\\" + name;
}

// The fixture's bytes; fails the calling test when it is missing.
std::vector<std::uint8_t> loadFixture(const std::string& name);

// Reads "key=value" from a line of a checker report.
long reportValue(const std::string& line, const std::string& key);

// Removes a folder with everything in it.
void removeTree(const std::string& dir);

// A fresh empty folder under the temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// A memory input of a packet stream: the bytes, their stream, and new
// read-ahead buffers over it (the packet stream takes the buffer).
struct MemorySource {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<qorv::BufferStream> stream;
    explicit MemorySource(std::vector<std::uint8_t> b)
        : bytes(std::move(b)), stream(new qorv::BufferStream(bytes.data(), int(bytes.size())))
    {}
    qorv::ReadAheadBuffer* buffer()
    {
        return new qorv::ReadAheadBuffer(stream.get(), qorv::ReadAheadBuffer::kDefaultCapacity);
    }
};

// n bytes of a pattern that does not repeat within a pack.
std::vector<std::uint8_t> pattern(size_t n);

bool fileExists(const std::string& path);
long long fileSize(const std::string& path);

}  // namespace mpegdvdtest
