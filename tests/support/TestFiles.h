// Fixture paths and whole-file reads for the tests of every folder.
//
//   std::string path = mvxtest::fixturePath("mpgsplitter", "ps.mpg");
//   std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(path);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvxtest {

// The fixture folder from MVX_FIXTURE_DIR as a Windows path ("Z:\\..."),
// with a trailing backslash; empty when the variable is not set.
std::string fixtureDir();

// A file of an area's fixtures (build/fixtures/<area>/<name>) as a Windows
// path; '/' in the name become '\'. An empty area names the fixture folder
// itself.
std::string fixturePath(const std::string& area, const std::string& name);

// The bytes of a whole file; empty when it cannot be opened or read.
std::vector<std::uint8_t> readWholeFile(const std::string& path);
// The same as text (bytes as they are, no line-end conversion).
std::string readWholeText(const std::string& path);

}  // namespace mvxtest
