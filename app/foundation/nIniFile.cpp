/*
 * Settles an INI file's name from the running program's path and reads single values from it
 * through the Windows profile functions, falling back to the default carried by the entry.
 */
#include "nIniFile.h"

#include <windows.h>

namespace {
// 511 characters including the terminator.
const DWORD kStringBuffer = 511;
}  // namespace

CString nIniFile::ResolveName(const char* programPath, const char* name)
{
    CString program(programPath ? programPath : "");
    if (!name) {
        int dot = program.ReverseFind('.');
        if (dot >= 0)
            program = program.Left(dot);
        return program + ".ini";
    }
    if (strchr(name, '\\'))
        return CString(name);
    int slash = program.ReverseFind('\\');
    // The backslash is kept: C:\App\p.exe and skin.ini give C:\App\skin.ini. With no backslash,
    // slash is -1, Left(0) is empty and the name stays bare.
    return program.Left(slash + 1) + name;
}

nIniFile::nIniFile(const char* name)
{
    char program[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // A path cut at MAX_PATH characters may come back without a terminator, so the buffer has one
    // byte more and the end is set here.
    program[length < MAX_PATH ? length : MAX_PATH] = 0;
    m_fileName = ResolveName(program, name);
}

nIniFile::~nIniFile() {}

nIniFile::Entry::Entry(const char* fileName, const char* section, const char* key, const char* defaultText,
                       int defaultNumber)
    : m_fileName(fileName ? fileName : ""), m_section(section ? section : ""),
      m_defaultText(defaultText ? defaultText : ""), m_defaultNumber(defaultNumber), m_key(key ? key : "")
{}

int nIniFile::Entry::GetInt() const
{
    if (m_fileName.IsEmpty())
        return m_defaultNumber;
    return (int)GetPrivateProfileIntA(m_section, m_key, m_defaultNumber, m_fileName);
}

CString nIniFile::Entry::GetString() const
{
    if (m_fileName.IsEmpty())
        return m_defaultText;
    char buffer[kStringBuffer] = {};
    GetPrivateProfileStringA(m_section, m_key, m_defaultText, buffer, kStringBuffer, m_fileName);
    buffer[kStringBuffer - 1] = 0;
    return CString(buffer);
}
