/*
 * Prepares inputs, output places and expected values for tests that run against disc folders on a
 * real file system. Expected values come from a text report parsed into cell sector ranges and
 * from title files joined into one byte array, so a sector number times 2048 is an offset into it.
 * Log is static state shared by all tests: what record appends stays until a test clears lines
 * itself. outputFolder removes earlier results and returns a path it does not create.
 */
#include "CopyTestUtil.h"

#include <TestFiles.h>

#include "../MpegDvdTestUtil.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

namespace copytest {

std::vector<std::pair<int, std::string>> Log::lines;

int Log::record(int type, const char* text)
{
    // Building a std::string from a null pointer is undefined, so a null text is kept as an empty
    // line.
    lines.emplace_back(type, text ? text : "");
    return 0;
}

bool Log::has(int type, const std::string& text)
{
    for (const auto& l : lines)
        if (l.first == type && l.second.find(text) != std::string::npos)
            return true;
    return false;
}

std::string Log::errors()
{
    std::string text;
    for (const auto& l : lines)
        if (l.first == 0)
            text += l.second + "\n";
    return text;
}

std::string folder(const std::string& name)
{
    return mvxtest::fixturePath("mpegdvd_copy", name + "/VIDEO_TS");
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeTree(const std::string& path)
{
    mpegdvdtest::removeTree(path);
}

void copyTree(const std::string& from, const std::string& to)
{
    // Makes just the last folder level, so the parent must exist; the recursion keeps to this by
    // creating each folder before its children.
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((from + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string n = d.cFileName;
        // Following these two entries would make the recursion copy the folder into itself or
        // climb out of it.
        if (n == "." || n == "..")
            continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            copyTree(from + "\\" + n, to + "\\" + n);
        else
            CopyFileA((from + "\\" + n).c_str(), (to + "\\" + n).c_str(), FALSE);
    } while (FindNextFileA(h, &d));
    FindClose(h);
}

std::string outputFolder(const std::string& name)
{
    const std::string base = mvxtest::fixturePath("mpegdvd_copy", "out");
    CreateDirectoryA(base.c_str(), nullptr);
    const std::string path = base + "\\" + name;
    removeTree(path);
    return path;
}

std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> checkerCells(const std::string& report)
{
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> cells;
    std::istringstream in(mvxtest::readWholeText(mvxtest::fixturePath("mpegdvd_copy", report)));
    std::string line;
    while (std::getline(in, line)) {
        int v = 0, p = 0, c = 0, first = 0, ilvu = 0, lastStart = 0, last = 0;
        // Seven converted fields mark a full cell record, so other report lines are skipped. Both
        // sectors are inclusive, and cells keep the report's order.
        if (std::sscanf(line.c_str(), "cell %d %d %d first=%d first_ilvu_end=%d last_vobu_start=%d last=%d", &v, &p, &c,
                        &first, &ilvu, &lastStart, &last) == 7)
            cells[{v, p}].emplace_back(first, last);
    }
    return cells;
}

std::vector<qorv::u8> titleVobs(const std::string& videoTs, int vts)
{
    std::vector<qorv::u8> all;
    // Number 0 holds the menus on a DVD, and cell sectors count from the start of file 1.
    for (int k = 1; k <= 9; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "\\VTS_%02d_%d.VOB", vts, k);
        const std::vector<std::uint8_t> part = mvxtest::readWholeFile(videoTs + name);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace copytest
