// What the burn tests share: a host with the burn options, the stand-ins'
// key scripted anew for each case (the real key: VexaBurn.exe is a process
// of its own and cannot see a private hive), and the log's texts.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiscTestSupport.h"
#include "RecorderScript.h"
#include "nLogger.h"

namespace burntest {

class BurnHost : public disctest::TestHost {
public:
    explicit BurnHost(const std::string& folder) : TestHost(folder), m_Log(disctest::Out(folder + "/log")) {}
    int GetBurnEngine() override { return m_Engine; }
    bool GetDeleteTempImages() override { return m_DeleteTempImages; }
    CString GetBurner() override { return m_Burner.c_str(); }
    void SetBurner(const char* name) override { m_Burner = name ? name : ""; }
    int GetUseInternalASPI() override { return m_UseInternalASPI; }
    CString GetNeroBurner() override { return m_NeroBurner.c_str(); }
    CString GetLogFolder() override { return m_Log.c_str(); }

    int m_Engine = 0;
    bool m_DeleteTempImages = false;
    std::string m_Burner, m_NeroBurner, m_Log;
    int m_UseInternalASPI = 1;
};

// The stand-ins' key, empty when a case starts and ends.
class CleanKey {
public:
    CleanKey() { RecorderScript::Clear(); }
    ~CleanKey() { RecorderScript::Clear(); }
};

inline std::vector<std::string> LogTexts(nLogger& log, int from = 0)
{
    std::vector<std::string> texts;
    for (int i = from; i < log.GetCount(); ++i)
        texts.push_back(log.GetItem(i)->GetText(0));
    return texts;
}

// The texts one a line, for a failure's message.
inline std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += "[" + t + "]\n";
    return all;
}

inline bool HasText(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

inline bool HasPart(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// An entry that holds both parts, the first at its start.
inline bool HasEntry(const std::vector<std::string>& texts, const std::string& start, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.rfind(start, 0) == 0 && t.find(part, start.size()) != std::string::npos)
            return true;
    return false;
}

// The folder of the running exe, where the programs of the build lie.
inline std::string ExeFolder()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string folder = self;
    return folder.substr(0, folder.find_last_of('\\'));
}

}  // namespace burntest
