/*
 * Builds the fixture paths of the mux tests, answers simple questions about files, clears old
 * outputs and captures mux error messages. While a RecordedMuxBoxes lives, recordBox is the
 * installed error box and appends to the global g_boxes. The destructor puts the previous box back
 * but leaves the messages readable until the next recorder empties them.
 */
#include "ConvertTestFiles.h"

#include "MplexFrontEnd.h"

#include <cstdio>

#include <windows.h>

#include "TestFiles.h"

namespace cvtest {

std::vector<std::string> g_boxes;

std::string in(const std::string& name)
{
    return mvxtest::fixturePath("convert", "mux/in/" + name);
}
std::string out(const std::string& name)
{
    return mvxtest::fixturePath("convert", "mux/out/" + name);
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long fileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
    // undefined.
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

void removeParts(const std::string& path)
{
    DeleteFileA(path.c_str());
    // The first part has the plain name, so numbering starts at 2, as in "out.mpg.2.mpg", and
    // stops at 63. Deleting a part that is not there simply fails.
    for (int i = 2; i < 64; ++i)
        DeleteFileA((path + "." + std::to_string(i) + ".mpg").c_str());
}

void recordBox(const char* message)
{
    g_boxes.push_back(message ? message : "");
}

RecordedMuxBoxes::RecordedMuxBoxes() : previous_(SetMuxErrorBox(recordBox))
{
    g_boxes.clear();
}

RecordedMuxBoxes::~RecordedMuxBoxes()
{
    SetMuxErrorBox(previous_);
}

}  // namespace cvtest
