/*
 * Collects the source's messages in one record shared by the whole process, and gives test cases
 * their fixture and scratch files. Constructing a MessageCapture empties the record and installs
 * Capture; destroying it removes the hook but keeps the entries. Two captures must not overlap,
 * since the end of either one unhooks both. writeList places its file through scratch, so both
 * need a running test case.
 */
#include "FileChainTestUtil.h"

#include <SourceMessage.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace fctest {

namespace {

std::vector<Message>& Record()
{
    static std::vector<Message> record;
    return record;
}

void Capture(const char* text, const char* title, UINT style)
{
    // Null text or title is stored as an empty string, since std::string cannot be built from
    // null.
    Record().push_back(Message{text ? text : "", title ? title : "", style});
}

}  // namespace

MessageCapture::MessageCapture()
{
    Record().clear();
    SetSourceMessageFn(Capture);
}

MessageCapture::~MessageCapture()
{
    SetSourceMessageFn(nullptr);
}

const std::vector<Message>& MessageCapture::messages() const
{
    return Record();
}

void MessageCapture::clear()
{
    Record().clear();
}

std::string fixture(const std::string& name)
{
    return mvxtest::fixturePath("filechain", name);
}

std::vector<std::uint8_t> fixtureBytes(const std::string& name)
{
    return mvxtest::readWholeFile(fixture(name));
}

std::string scratch()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have a slash in their names, which would split the path: Sizes/0 becomes
    // Sizes_0.
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::string root = mvxtest::fixtureDir() + "filechain_scratch";
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string dir = root + "\\" + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    // Emptied once per test case, at its first use.
    static std::string emptied;
    // Later calls in the same test must keep the files written since the first one.
    if (emptied == dir)
        return dir + "\\";
    emptied = dir;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return dir + "\\";
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string writeList(const std::vector<std::string>& files, const std::string& name)
{
    std::string text;
    for (const std::string& f : files)
        text += f + "\r\n";
    const std::string path = scratch() + name;
    writeFile(path, text);
    return path;
}

std::wstring wide(const std::string& s)
{
    // Widens byte by byte, which is right for ASCII paths only.
    return std::wstring(s.begin(), s.end());
}

void pgc1Range(int* first, int* last)
{
    *first = *last = -1;
    const std::string text = mvxtest::readWholeText(fixture("pgc1.range"));
    // A missing or unreadable number leaves its output at -1.
    std::sscanf(text.c_str(), "%d %d", first, last);
}

}  // namespace fctest
