// What a test of the burning stand-ins needs: the stand-ins' registry key
// scripted (devices, the disc folder, further values) and a scratch folder
// with image files, removed with everything in it when the test ends.
//
//   PrivateHive hive(HKEY_CURRENT_USER);   // or the real key, for a child
//   ScratchFolder scratch;
//   RecorderScript script;
//   script.Device(0, "WRITER", {"WriteCDR"});
//   script.Text("", "DiscFolder", scratch.Path("disc"));
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "TestFiles.h"

// Holds no state: each call opens the key under HKEY_CURRENT_USER, writes and closes it. The
// values therefore land wherever that root points at the time, so a PrivateHive must be made
// before the first call. Nothing is removed when the object goes; that is left to the hive or to
// Clear().
class RecorderScript {
public:
    static constexpr const char* kKey = "SOFTWARE\\Tervalis\\vexaBurn";

    // Removes the key, for tests that script the real one.
    static void Clear() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

    // Each flag becomes a DWORD of 1 under Devices\<index>. With sectors at 0 no MediumSectors
    // value is written, and one from an earlier call stays.
    void Device(int index, const std::string& name, std::initializer_list<const char*> flags, DWORD sectors = 0)
    {
        std::string sub = "Devices\\" + std::to_string(index);
        Text(sub, "Name", name);
        for (const char* flag : flags)
            Number(sub, flag, 1);
        if (sectors)
            Number(sub, "MediumSectors", sectors);
    }
    void Number(const std::string& sub, const char* value, DWORD number)
    {
        HKEY key = Open(sub);
        RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(key);
    }
    // The size counts the terminating NUL, which belongs to the data of a REG_SZ value.
    void Text(const std::string& sub, const char* value, const std::string& text)
    {
        HKEY key = Open(sub);
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
        RegCloseKey(key);
    }
    // A REG_MULTI_SZ is a run of NUL-ended strings closed by one more NUL: {"a", "bc"} is stored
    // as a, NUL, b, c, NUL, NUL, six bytes. An empty item would look like the end of the list to a
    // reader.
    void List(const std::string& sub, const char* value, const std::vector<std::string>& items)
    {
        std::string data;
        for (const std::string& item : items)
            data += item + '\0';
        data += '\0';
        HKEY key = Open(sub);
        RegSetValueExA(key, value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
        RegCloseKey(key);
    }
    // Goes past Open() so that reading does not create the key. A missing value leaves the zeroed
    // buffer as it is and gives an empty string.
    std::string ReadText(const std::string& sub, const char* value)
    {
        char text[1024] = {};
        DWORD size = sizeof text;
        std::string path = sub.empty() ? std::string(kKey) : std::string(kKey) + "\\" + sub;
        RegGetValueA(HKEY_CURRENT_USER, path.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size);
        return text;
    }

private:
    // Creates the key with any missing levels above it; an empty sub is the script's own key. The
    // caller closes the handle. A failure is recorded in the test, which then goes on with a null
    // handle.
    HKEY Open(const std::string& sub)
    {
        std::string path = sub.empty() ? std::string(kKey) : std::string(kKey) + "\\" + sub;
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        return key;
    }
};

// Owns one folder below the temp directory, from construction to destruction. It needs a running
// test, whose name goes into the path.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterized tests contain slashes, which would be taken as path separators.
        std::replace(name.begin(), name.end(), '/', '_');
        m_root = std::string(temp) + "mvxburn_" + name + "_" + std::to_string(GetCurrentProcessId());
        // Clears what an earlier run with the same process ID left. A second ScratchFolder in the
        // same test has the same path and would empty the first.
        Remove(m_root);
        CreateDirectoryA(m_root.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(m_root); }

    std::string Path(const std::string& name) const { return m_root + "\\" + name; }

    // A file of pseudo-random bytes (a different run for each seed).
    std::string File(const std::string& name, size_t size, uint32_t seed = 1)
    {
        std::vector<char> bytes(size);
        // A linear congruential generator that wraps at 32 bits, so equal seeds give equal files.
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        for (char& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<char>(seed >> 24);
        }
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned. Binary mode keeps line feeds as they are.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    static std::string Read(const std::string& path) { return mvxtest::readWholeText(path); }
    // The names in a folder; none when it does not exist.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            std::string name = data.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        // The system's order depends on the file system; sorted names can be compared with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // Works from the inside out, because RemoveDirectoryA takes only empty folders. Names() has
    // closed its search before the first deletion, and gives nothing for a folder that does not
    // exist.
    static void Remove(const std::string& folder)
    {
        for (const std::string& name : Names(folder)) {
            std::string path = folder + "\\" + name;
            if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                Remove(path);
            else
                DeleteFileA(path.c_str());
        }
        RemoveDirectoryA(folder.c_str());
    }
    std::string m_root;
};
