// Where the conversion engine's tests find their host-made inputs and leave
// their outputs, and small file helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

std::string in(const std::string& name);
std::string out(const std::string& name);
bool exists(const std::string& path);
long long fileSize(const std::string& path);
// Removes the file and its numbered parts ("<name>.N.mpg").
void removeParts(const std::string& path);
// A mux error box that records instead of showing.
extern std::vector<std::string> g_boxes;
void recordBox(const char* message);
// While it lives, the mux error boxes are recorded in g_boxes (emptied first).
class RecordedMuxBoxes {
public:
    RecordedMuxBoxes();
    ~RecordedMuxBoxes();

private:
    void (*previous_)(const char*);
};

}  // namespace cvtest
