// Writes the burned discs that the host check judges: a DVD project and an
// SVCD project made and burned in one request each (mode 2) through the
// burn library on the virtual recorder, each into a disc folder of its own.
// result.txt holds one "name result" line a project.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DiscTestSupport.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

const char kKey[] = "SOFTWARE\\Tervalis\\vexaBurn";

void SetText(const std::string& sub, const char* name, const std::string& text)
{
    std::string path = sub.empty() ? std::string(kKey) : std::string(kKey) + "\\" + sub;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}

void SetNumber(const std::string& sub, const char* name, DWORD number)
{
    std::string path = std::string(kKey) + "\\" + sub;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

bool Burned(FILE* results, const char* name, int type, std::vector<TestTrack*> tracks, const char* imageName)
{
    TestHost host(name);
    SetText("", "DiscFolder", Out(std::string(name) + "\\disc"));
    ProjectRequest project(host, tracks, type, 2, imageName);
    bool result = DoArchive(&project.request);
    std::fprintf(results, "%s %d\n", name, result ? 1 : 0);
    return result;
}

}  // namespace

int main()
{
    nLogger::SetErrorPresenter(PrintError);
    nLogger log;
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    SetText("Devices\\0", "Name", "WRITER");
    SetNumber("Devices\\0", "WriteCDR", 1);
    SetNumber("Devices\\0", "WriteDVDR", 1);

    int failures = 0;
    FILE* results = std::fopen(Out("burn_result.txt").c_str(), "wb");
    if (!results)
        return 1;
    TestTrack title(In("title2.mpg"));
    title.m_Title = "Burned title";
    failures += !Burned(results, "burn_dvd", 2, {&title}, "dvd.iso");
    TestTrack svcd(In("svcd1.mpg"));
    // Named otherwise than .bin: written and burned as svcd.img.cue and .bin.
    failures += !Burned(results, "burn_svcd", 1, {&svcd}, "svcd.img");
    std::fclose(results);
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    for (int i = 0; i < log.GetCount(); ++i)
        std::fprintf(stderr, "log: %s\n", log.GetItem(i)->GetText(0));
    return failures == 0 ? 0 : 1;
}
