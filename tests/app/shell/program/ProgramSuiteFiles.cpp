/*
 * Builds paths under the suite's "program" fixture, appends lines to its results file, and locates
 * and clears the folder of converted videos.
 */
#include "ProgramSuiteFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <fstream>

#include "TestFiles.h"

namespace programfiles {

std::string In(const std::string& name)
{
    return mvxtest::fixturePath("program", "in\\" + name);
}

std::string Out(const std::string& name)
{
    return mvxtest::fixturePath("program", "out\\" + name);
}

bool Exists(const std::string& path)
{
    // True for a folder as well as a file.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Record(const std::string& line)
{
    // Appending keeps the lines that earlier cases recorded.
    std::ofstream results(Out("results.txt"), std::ios::app);
    results << line << "\n";
}

std::string OutputFolder()
{
    char videos[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_MYVIDEO, nullptr, 0, videos);
    return std::string(videos) + "\\My Converted Videos";
}

void DeleteTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            // Following "." would recurse without end, and ".." would delete the parent's
            // contents.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // Removes only an empty folder, so the contents go first; a missing folder just makes the call
    // fail.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace programfiles
