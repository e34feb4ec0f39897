// Helpers of the title reader and quick copy tests: the fixture folders,
// the libdvdread checker's cell records, the joined title VOBs of a title
// set and a log that records what the library reports.
#pragma once

#include <DvdTypes.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace copytest {

std::string folder(const std::string& name);        // a VIDEO_TS folder of mpegdvd_copy
std::string outputFolder(const std::string& name);  // a fresh folder under mpegdvd_copy/out

// cell sectors (first, last) of the checker's report, by (vts, pgc), 1-based.
std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> checkerCells(const std::string& report);

// VTS_nn_1.VOB to VTS_nn_9.VOB of a folder, joined.
std::vector<qorv::u8> titleVobs(const std::string& videoTs, int vts);

struct Log {
    static std::vector<std::pair<int, std::string>> lines;
    static int record(int type, const char* text);
    static bool has(int type, const std::string& text);
    // The error lines (type 0), each ended by a line break.
    static std::string errors();
};

bool fileExists(const std::string& path);
void removeTree(const std::string& path);
void copyTree(const std::string& from, const std::string& to);

}  // namespace copytest
