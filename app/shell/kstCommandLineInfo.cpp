/*
 * Turns command-line arguments into a file, a format command and the help and validity flags, one
 * ParseParam call per argument, with the results gathering in the members.
 */
#include "kstCommandLineInfo.h"

#include <cstring>

#include "ShellResource.h"

namespace {

struct FormatFlag {
    const char* flag;
    UINT command;
};

const FormatFlag kFlags[] = {
    {"VCD", ID_FORMAT_VCD},   {"SVCD", ID_FORMAT_SVCD}, {"DVD", ID_FORMAT_DVD}, {"AVI", ID_FORMAT_AVI},
    {"WMV", ID_FORMAT_WMV},   {"REAL", ID_FORMAT_REAL}, {"3GP", ID_FORMAT_3GP}, {"MP4", ID_FORMAT_MP4},
};

}  // namespace

kstCommandLineInfo::kstCommandLineInfo() : m_bHelp(0), m_bValid(1), m_nCommand(0) {}

UINT kstCommandLineInfo::FormatCommand(const char* flag)
{
    for (const FormatFlag& f : kFlags)
        if (std::strcmp(flag, f.flag) == 0)
            return f.command;
    return 0;
}

void kstCommandLineInfo::ParseParam(LPCSTR param, BOOL isFlag, BOOL)
{
    if (!param)
        return;
    if (!isFlag) {
        // With two files given, m_strFileName keeps the first and m_strFile the last.
        m_strFile = param;
        if (m_strFileName.IsEmpty())
            m_strFileName = param;
        return;
    }
    if (lstrcmpiA(param, "help") == 0) {
        m_bHelp = 1;
        return;
    }
    if (UINT command = FormatCommand(param)) {
        m_nCommand = command;
        return;
    }
    // Lower-case "dvd" gets here too, since format names match by exact case: its d clears
    // m_bValid and ends the loop.
    for (const char* c = param; *c && m_bValid; ++c) {
        if (*c == '?' || *c == 'H' || *c == 'h')
            m_bHelp = 1;
        else
            m_bValid = 0;
    }
}
