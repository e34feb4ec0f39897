// Helpers of the multiple-file source's tests: the messages the source
// showed (captured instead of message boxes), a scratch folder of the
// running test case, fixture paths and whole-file bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fctest {

struct Message {
    std::string text;
    std::string title;
    UINT style;
};

// Installs the capture for the life of the object and empties the record.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<Message>& messages() const;
    void clear();
};

// build/fixtures/filechain/<name> as a Windows path.
std::string fixture(const std::string& name);
std::vector<std::uint8_t> fixtureBytes(const std::string& name);
// A folder of its own for the running test case (emptied at its first use).
std::string scratch();
void writeFile(const std::string& path, const std::string& bytes);
std::vector<std::uint8_t> fileBytes(const std::string& path);
bool fileExists(const std::string& path);
// A ".lst" in the scratch folder naming the files, one a line (CR LF).
std::string writeList(const std::vector<std::string>& files, const std::string& name = "title.lst");
std::wstring wide(const std::string& s);
// Sectors [first, last] of PGC 1 of the fixture's title set.
void pgc1Range(int* first, int* last);

}  // namespace fctest
